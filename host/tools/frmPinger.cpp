/*
 * Runs the "Connection Quality" window. Check is enabled only while the address text passes
 * isDottedText. Pressing it starts a LinkCheck with the slider's value and a timer, and each tick
 * sends one echo, records its status and time, refreshes the minimum, maximum and average labels,
 * and narrows the black cover so more of the gradient shows. A failed step ends the check with an
 * error box, and a completed one ends it with the rating. Whether a check runs is read from the
 * Check/Stop caption, not from a separate flag.
 */
#include "host/tools/frmPinger.h"

#include "host/core/EchoService.h"
#include "host/core/ToolCaption.h"
#include "host/tools/ToolPictures.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace ardovan {

using platform::ui::PromptIcon;
using platform::ui::Prompts;

namespace {

// The gradient, the cover and the picture holding them all share this size, so the cover can hide
// the gradient exactly.
constexpr int PictureWidth = 240;
constexpr int PictureHeight = 18;

// Plain text, so no caption or value is ever read as rich text.
QLabel* plain(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// With CustomizeWindowHint only the listed hints apply: a title bar and a close button, with no
// minimise or maximise.
frmPinger::frmPinger(EchoService& echo, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_echo(echo) {
    setWindowTitle(toolCaption(QStringLiteral("Connection Quality")));

    auto* top = new QGroupBox(this);
    // A single space has no dots, so isDottedText rejects it, which matches the Check button being
    // created disabled below.
    m_text1 = new QLineEdit(QStringLiteral(" "), top);
    auto* tl = new QHBoxLayout(top);
    tl->addWidget(plain(QStringLiteral("IP to check connection:"), top));
    tl->addWidget(m_text1, 1);

    auto* detail = new QGroupBox(QStringLiteral("Check Detail"), this);
    m_slider = new QSlider(Qt::Horizontal, detail);
    // The chosen value, 100 at first, is handed to LinkCheck::start when a check begins.
    m_slider->setRange(50, 200);
    m_slider->setValue(100);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(25);
    auto* dl = new QHBoxLayout(detail);
    dl->addWidget(plain(QStringLiteral("Low"), detail));
    dl->addWidget(m_slider, 1);
    dl->addWidget(plain(QStringLiteral("High"), detail));

    auto* result = new QGroupBox(QStringLiteral("Result Monitor"), this);
    m_picture = new QWidget(result);
    m_picture->setFixedSize(PictureWidth, PictureHeight);
    m_gradient = new QLabel(m_picture);
    m_gradient->setGeometry(0, 0, PictureWidth, PictureHeight);
    m_gradient->setPixmap(ToolPictures::qualityGradient(PictureWidth, PictureHeight));
    // The cover is created after the gradient, so it draws above it. At full width it hides the
    // whole gradient until the first average places it.
    m_cover = new QLabel(m_picture);
    m_cover->setStyleSheet(QStringLiteral("background: black"));
    m_cover->setGeometry(0, 0, PictureWidth, PictureHeight);
    m_rating = plain(QStringLiteral("---"), result);
    QFont bold = m_rating->font();
    bold.setBold(true);
    m_rating->setFont(bold);
    // Room for the longest rating, so the fixed-size window never cuts one.
    m_rating->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("Moderate")) + 8);
    m_min = plain(QStringLiteral("0 msec"), result);
    m_max = plain(QStringLiteral("0 msec"), result);
    m_avg = plain(QStringLiteral("0 msec"), result);
    auto* rl = new QGridLayout(result);
    rl->addWidget(plain(QStringLiteral("Link quality:"), result), 0, 0);
    rl->addWidget(m_picture, 0, 1);
    rl->addWidget(m_rating, 0, 2);
    rl->addWidget(plain(QStringLiteral("Minimum Respond:"), result), 1, 0);
    rl->addWidget(m_min, 1, 1, 1, 2);
    rl->addWidget(plain(QStringLiteral("Maximum Respond:"), result), 2, 0);
    rl->addWidget(m_max, 2, 1, 1, 2);
    rl->addWidget(plain(QStringLiteral("Average Respond:"), result), 3, 0);
    rl->addWidget(m_avg, 3, 1, 1, 2);
    rl->setColumnStretch(2, 1);

    // Disabled until the address text first passes isDottedText through Text1_Change.
    m_command1 = new QPushButton(QStringLiteral("Check"), this);
    m_command1->setEnabled(false);
    m_command1->setDefault(true);
    m_command2 = new QPushButton(QStringLiteral("Close"), this);
    m_command2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_command1);
    buttons->addWidget(m_command2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(detail);
    layout->addWidget(result);
    layout->addLayout(buttons);

    // While a check runs, Esc stops it as the cancel button would.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, m_command1, &QPushButton::click);

    m_timer = new QTimer(this);
    // A 1 ms interval makes checks run back to back. Each tick waits on its own echo call, so the
    // echo's return sets the real pace.
    m_timer->setInterval(1);
    connect(m_timer, &QTimer::timeout, this, &frmPinger::Timer1_Timer);
    connect(m_text1, &QLineEdit::textChanged, this, &frmPinger::Text1_Change);
    connect(m_command1, &QPushButton::clicked, this, &frmPinger::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &frmPinger::Command2_Click);

    // Fixed at the laid-out size, which already includes the room reserved for the longest rating.
    setFixedSize(sizeHint());
    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);
}

bool frmPinger::isDottedText(const QString& text) {
    if (text.isEmpty() || text.count(QLatin1Char('.')) != 3)
        return false;
    for (const QChar c : text)
        if (c != QLatin1Char('.') && c.unicode() > '9')
            return false;
    return true;
}

// Command1_Click sets "Stop" and stopCheck restores "Check", so the caption is the single record
// of a running check.
bool frmPinger::checking() const {
    return m_command1->text() == QLatin1String("Stop");
}

void frmPinger::Text1_Change() {
    m_command1->setEnabled(isDottedText(m_text1->text()));
}

// One button both starts and stops. While it reads Stop the default marking moves off it and Esc
// is armed, and stopCheck reverses both.
void frmPinger::Command1_Click() {
    if (checking()) {
        stopCheck();
        return;
    }
    // The check is started before the timer, so the first tick records into a fresh LinkCheck.
    m_check.start(m_slider->value());
    m_timer->start();
    m_command1->setDefault(false);
    m_escape->setEnabled(true);
    m_command1->setText(QStringLiteral("Stop"));
}

// Neither the LinkCheck nor the labels are reset here, so the last figures stay on show after a
// stop.
void frmPinger::stopCheck() {
    m_timer->stop();
    m_command1->setText(QStringLiteral("Check"));
    m_command1->setDefault(true);
    m_escape->setEnabled(false);
}

void frmPinger::Command2_Click() {
    close();
}

// Example: width 240 and coverLeft 90 put the cover at x 90, 150 wide, leaving gradient pixels 0
// to 89 visible.
void frmPinger::placeCover(float averageMs) {
    const int left = LinkCheck::coverLeft(m_picture->width(), averageMs);
    m_cover->setGeometry(left, 0, m_picture->width() - left, m_picture->height());
}

void frmPinger::Timer1_Timer() {
    // A timeout already queued when the check stopped must not send another echo.
    if (!checking())
        return;
    platform::net::EchoReply reply;
    const qint32 status = m_echo.PingAddress(m_text1->text(), QByteArrayLiteral("LIVE"), reply,
                                             EchoService::EchoTimeoutMs);
    // The step decides the outcome: Failed ends at once, Completed ends after the labels are
    // updated, and any other step just continues.
    const LinkCheck::Step step = m_check.record(status, reply.roundTripMs);
    if (step == LinkCheck::Step::Failed) {
        // Stop first: the box's own event loop must not run further checks.
        stopCheck();
        Prompts::message(
            QStringLiteral("Unable to detect destination!\n") + EchoService::PingStatusText(status),
            QStringLiteral("Error"), PromptIcon::Critical, platform::ui::PromptButtons::Ok, this);
        return;
    }
    // Updated before the Completed test, so the box is shown over the final figures.
    m_min->setText(LinkCheck::msecText(m_check.minimum()));
    m_max->setText(LinkCheck::msecText(m_check.maximum()));
    m_avg->setText(LinkCheck::msecText(m_check.average()));
    placeCover(m_check.average());
    // The rating label changes only after the box is dismissed. Until then it keeps its earlier
    // text, "---" at first.
    if (step == LinkCheck::Step::Completed) {
        stopCheck();
        // The message box runs its own event loop, during which this window may be deleted; the
        // guarded pointer shows whether it still exists.
        const QPointer<frmPinger> self(this);
        Prompts::message(QStringLiteral("Check completed, Result: ") + m_check.rating() +
                             QStringLiteral(" connection quality"),
                         QStringLiteral("Ardovan"), PromptIcon::Information,
                         platform::ui::PromptButtons::Ok, this);
        if (self) // the host may have closed its windows while the box was open
            m_rating->setText(m_check.rating());
    }
}

} // namespace ardovan
