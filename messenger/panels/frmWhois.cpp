/*
 * Builds a fixed-size information window about one nick and fills it from a WHOIS result through
 * WhoisView::fromFields. Value labels are created from the Rows table and found again by object
 * name with label(); the five buttons are found the same way with button(). Ping, Version, Time
 * and Finger send a CTCP request to the nick through the SendPM service and show a waiting text.
 * Notice puts the matching reply into the red CTCP line, and for PING shows the seconds counted by
 * tmrPing. The window deletes itself on close.
 */
#include "messenger/panels/frmWhois.h"

#include <QFont>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/panels/WhoisView.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

namespace {

// Positions are laid out in twips at 15 to the pixel (96 dpi).
int px(int twips) {
    // Example: 720 twips give 48 pixels, and 5415 give 361.
    return qRound(twips / 15.0);
}

// One caption and value label per field. The label name is what Display and Notice look up, and
// top is given in twips.
struct Row {
    const char* caption;
    const char* label;
    int top;
};

const Row Rows[] = {
    {"Nickname :", "lblNick", 720},    {"Location :", "lblLocation", 1080},
    {"Access point :", "lblAP", 1320}, {"Address :", "lblAddr", 1680},
    {"Channels :", "lblChans", 1920},  {"Server :", "lblServer", 2160},
    {"Idle time :", "lblIdle", 2520},  {"Signon time :", "lblSignon", 2760},
    {"User type :", "lblType", 3120},  {"User Away :", "lblAway", 3360},
    {"Ctcp reply:", "lblCtcp", 3720},
};

QWidget* band(QWidget* parent, int top) {
    auto* w = new QWidget(parent);
    // A full-width coloured strip, 615 twips (41 pixels) tall at `top`. It is placed behind the
    // intro text and behind the buttons.
    w->setGeometry(0, px(top), px(5415), px(615));
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(0xEA, 0xF2, 0xF9)); // 0xF9F2EA
    w->setPalette(p);
    return w;
}

} // namespace

frmWhois::frmWhois(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context) {
    setObjectName(QStringLiteral("frmWhois"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Information"));
    setFixedSize(px(5400), px(5115));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);

    QWidget* top = band(this, 0);
    auto* intro = new QLabel(QStringLiteral("Theese information are obdained from IRC server. If "
                                            "you want more specific details, click on th CTCP "
                                            "buttons below :"),
                             top);
    intro->setWordWrap(true);
    intro->setGeometry(px(120), px(60), px(5175), px(495));

    // Only value labels get an object name, so label() finds those and never a caption.
    for (const Row& row : Rows) {
        auto* caption = new QLabel(QLatin1String(row.caption), this);
        caption->setGeometry(px(120), px(row.top), px(1215), px(240));
        auto* value = new QLabel(this);
        value->setObjectName(QLatin1String(row.label));
        // Plain text, so values from the server are never rendered as rich text.
        value->setTextFormat(Qt::PlainText);
        value->setGeometry(px(1200), px(row.top), px(4080), px(240));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // This must follow the loop, since lblCtcp only exists after it.
    QLabel* ctcp = label("lblCtcp");
    QPalette red = ctcp->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0, 0)); // 0x0000FF
    ctcp->setPalette(red);

    QWidget* bottom = band(this, 4560);
    const char* captions[] = {"Close", "Ping", "Version", "Time", "Finger"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(QLatin1String(captions[i]), bottom);
        b->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        // Buttons start 120 twips in and step 1050 twips apart, so button i sits at 8 + 70·i
        // pixels.
        b->setGeometry(px(120) + i * px(1050), px(135), px(975), px(345));
    }
    // button() finds the names Command1 to Command5 set in the loop above, so these connects must
    // come after it.
    connect(button(1), &QPushButton::clicked, this, &frmWhois::Command1_Click);
    connect(button(2), &QPushButton::clicked, this, &frmWhois::Command2_Click);
    connect(button(3), &QPushButton::clicked, this,
            [this] { commandClick("Command3_Click", QStringLiteral("VERSION")); });
    connect(button(4), &QPushButton::clicked, this,
            [this] { commandClick("Command4_Click", QStringLiteral("TIME")); });
    connect(button(5), &QPushButton::clicked, this,
            [this] { commandClick("Command5_Click", QStringLiteral("FINGER")); });

    // The ping timer runs from construction, so seconds count before any Ping click;
    // Command2_Click resets the count to 0.
    setTimerScale(context.timerScale());
    connect(&m_tmrPing, &QTimer::timeout, this, &frmWhois::tmrPing_Timer);
    m_tmrPing.start();
}

void frmWhois::setTimerScale(double scale) {
    m_tmrPing.setInterval(qMax(1, qRound(PingInterval * scale)));
}

QLabel* frmWhois::label(const char* name) const {
    return findChild<QLabel*>(QLatin1String(name));
}

QPushButton* frmWhois::button(int index) const {
    return findChild<QPushButton*>(QStringLiteral("Command%1").arg(index));
}

void frmWhois::Display(const QString& Nick, const QStringList& Info) {
    // An empty nick leaves both the window and m_nick unchanged.
    if (Nick.isEmpty())
        return;
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Display"));
    trap.step([&] {
        // The nick asked about is kept as the target of CTCP requests and as the sender Notice
        // accepts.
        m_nick = Nick;
        const WhoisView v = WhoisView::fromFields(Nick, Info);
        label("lblAddr")->setText(v.address);
        label("lblNick")->setText(v.nick);
        label("lblLocation")->setText(v.location);
        label("lblAP")->setText(v.accessPoint);
        label("lblChans")->setText(v.channels);
        label("lblServer")->setText(v.server);
        label("lblAway")->setText(v.away);
        label("lblIdle")->setText(v.idle);
        label("lblSignon")->setText(v.signon);
        label("lblType")->setText(v.type);
    });
    // The member asked for it: a window he minimised comes back, in front.
    trap.step([&] { platform::ui::WindowFront::bringToFront(this); });
}

void frmWhois::Notice(const QString& Nickname, const QString& Command, const QString& Text) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Notice"));
    trap.step([&] {
        // Replies from anybody else (a third nick answering, or one we never asked) are not
        // this user's.
        if (m_nick.isEmpty() || Nickname.compare(m_nick, Qt::CaseInsensitive) != 0)
            return;
        // Any other command from this nick is ignored.
        if (Command == QLatin1String("TIME") || Command == QLatin1String("FINGER") ||
            Command == QLatin1String("VERSION")) {
            label("lblCtcp")->setText(Text);
        } else if (Command == QLatin1String("PING")) {
            // Example: a reply arriving three ticks after Ping shows "3 sec", and counting stops.
            label("lblCtcp")->setText(QString::number(m_pingSeconds) + QStringLiteral(" sec"));
            m_tmrPing.stop();
        }
    });
}

void frmWhois::sendCtcp(const QString& request) {
    // The request goes to the nick of the last Display.
    MessengerServices::run(m_context.services().SendPM, m_nick, request, true);
    label("lblCtcp")->setText(QStringLiteral("Waitting for respond ..."));
}

void frmWhois::Command1_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Command1_Click"));
    // close() also deletes the window, because WA_DeleteOnClose is set.
    trap.step([&] { close(); });
}

void frmWhois::Command2_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Command2_Click"));
    // The count restarts before the request goes out, so the shown seconds cover the whole round
    // trip.
    trap.step([&] { m_pingSeconds = 0; });
    trap.step([&] { m_tmrPing.start(); });
    trap.step([&] { sendCtcp(QStringLiteral("PING 1234567890")); });
}

void frmWhois::commandClick(const char* procedure, const QString& request) {
    TrapScope trap(m_context.errorTrap(), QLatin1String(procedure));
    trap.step([&] { sendCtcp(request); });
}

void frmWhois::tmrPing_Timer() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("tmrPing_Timer"));
    trap.step([&] {
        // Nine hours without a reply: the count stays at its top instead of wrapping.
        if (m_pingSeconds < PingLimit)
            ++m_pingSeconds;
        else
            m_tmrPing.stop();
    });
}

} // namespace telvora
