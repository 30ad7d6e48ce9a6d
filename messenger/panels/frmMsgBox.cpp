/*
 * Queues messages and shows them one at a time in a small top-most window. Display appends a
 * record. When nothing is on screen, ShowNextMessage takes the first record, sets picture, text
 * and title, and shows the window without taking the keyboard. OK or the close box calls
 * ShowNextMessage again, until the empty queue unloads the window. A timer re-shows the window
 * each tick until it is visible, then sets it top-most and stops.
 */
#include "messenger/panels/frmMsgBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modTopMost.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

frmMsgBox::frmMsgBox(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_context(context), m_label1(new QLabel(this)),
      m_image2(new QLabel(this)), m_label2(new QLabel(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("frmMsgBox"));
    // Closing never deletes this window; only unload frees it, once the queue is done.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setWordWrap(true);
    m_label1->setMinimumWidth(260);
    m_image2->setObjectName(QStringLiteral("Image2"));
    m_image2->setFixedSize(36, 36);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setAlignment(Qt::AlignCenter);
    m_label2->setFixedSize(80, 24);
    m_label2->setCursor(Qt::PointingHandCursor);
    m_label2->setStyleSheet(QStringLiteral(
        "background: rgb(102, 131, 230); color: white; border: 1px solid rgb(60, 90, 190);"));
    m_label2->installEventFilter(this);

    auto* body = new QHBoxLayout;
    body->addWidget(m_image2, 0, Qt::AlignTop);
    body->addWidget(m_label1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(m_label2, 0, Qt::AlignRight);

    // Every load shows the first message once more a second later, on top.
    m_timer1.setInterval(qMax(1, qRound(RetryInterval * context.timerScale())));
    connect(&m_timer1, &QTimer::timeout, this, &frmMsgBox::Timer1_Timer);
    m_timer1.start();
}

// Maps 1 to 4 onto the style's standard message icons at 32 by 32. Any other number, 0 included,
// gives an empty picture.
QPixmap frmMsgBox::picture(int index) {
    QStyle* style = QApplication::style();
    switch (index) {
    case 1:
        return style->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32);
    case 2:
        return style->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32);
    case 3:
        return style->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32);
    case 4:
        return style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32);
    default:
        return QPixmap();
    }
}

void frmMsgBox::Display(const QString& Text, const QString& Title, qint32 Icon) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Display"));
    trap.step([&] { m_queue.append({Text, Title, Icon}); });
    trap.step([&] {
        // While a message is on screen, a new one only waits in the queue, so messages appear in
        // arrival order.
        if (!m_showing)
            ShowNextMessage();
    });
}

void frmMsgBox::ShowNextMessage() {
    if (m_queue.isEmpty()) {
        m_showing = false;
        unload();
        return;
    }
    const Message message = m_queue.takeFirst();
    m_iconShown = message.icon;
    m_image2->setPixmap(picture(message.icon));
    m_label1->setText(message.text);
    setWindowTitle(message.title);
    m_showing = true;
    showOnTop();
    // If the background show left the window hidden, the timer tries again.
    if (isHidden())
        m_timer1.start();
}

void frmMsgBox::showOnTop() {
    // Top-most first: a window whose flags change while shown is shown anew, and would take the
    // keyboard then. A server's answer must not take the keys of a member typing elsewhere.
    modTopMost::SetTopMost(this, true);
    platform::ui::WindowFront::showOnTopInBackground(this);
}

void frmMsgBox::Timer1_Timer() {
    runSilently(QStringLiteral("Timer1_Timer"), [&] {
        // Once the window is unloading, a tick only stops the timer and never shows the window
        // again.
        if (m_unloading) {
            m_timer1.stop();
            return;
        }
        platform::ui::WindowFront::showOnTopInBackground(this);
        if (isHidden())
            return; // tried again at the next tick
        m_timer1.stop();
        // Top-most is set once more, now that the window is finally visible.
        modTopMost::SetTopMost(this, true);
    });
}

void frmMsgBox::Picture1_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Picture1_Click"));
    trap.step([&] { ShowNextMessage(); });
}

QString frmMsgBox::text() const {
    return m_label1->text();
}

void frmMsgBox::unload() {
    m_unloading = true;
    // The timer stops before hiding, so no later tick brings the window back.
    m_timer1.stop();
    hide();
    deleteLater();
}

bool frmMsgBox::eventFilter(QObject* watched, QEvent* event) {
    // The OK label acts on mouse release and consumes the event.
    if (watched == m_label2 && event->type() == QEvent::MouseButtonRelease) {
        Label2_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMsgBox::closeEvent(QCloseEvent* event) {
    // The close box steps on like "OK", so no message is lost unseen.
    if (m_unloading) {
        event->accept();
        return;
    }
    event->ignore();
    Picture1_Click();
}

} // namespace telvora
