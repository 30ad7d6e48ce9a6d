#include "messenger/chat/PMConversation.h"

#include <QRegularExpression>

#include "messenger/chat/AddonMessage.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/core/modBasicIO.h"
#include "platform/ui/Prompts.h"

namespace telvora {

namespace {

// An add-on's "MSG" or "IRC" message without "|" and text.
constexpr qint32 ErrMalformedAddonMessage = 5;
constexpr qint32 ErrOptionNotStored = 75;

const QString ActionPrefix = QStringLiteral("$ACTION ");

bool isOn(const QString& value) {
    return value == QLatin1String("T");
}

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

PMConversation::PMConversation(ErrorTrap& trap, SettingsStore& settings, Window& window,
                               Links links)
    : m_trap(trap), m_settings(settings), m_window(window), m_links(std::move(links)) {
    m_chain.showAddonLine = [this](const QString& text) { addonLine(text); };
    m_chain.sendAsTyped = [this](const QString& text) { SendData(text); };
    m_chain.malformed = [](const QString&) {
        throw MessengerError(ErrMalformedAddonMessage,
                             QStringLiteral("Invalid procedure call or argument"));
    };
}

QString PMConversation::properCase(const QString& text) {
    return modBasicIO::ProperCase(text);
}

QStringList PMConversation::pastedLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    QStringList lines = text.split(breaks);
    for (QString& line : lines)
        line = trimBlanks(line);
    return lines;
}

bool PMConversation::holdsLineBreak(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

QString PMConversation::GetPayload(const QString& data) {
    return AddonMessage::text(data);
}

QString PMConversation::myNick() const {
    return m_links.MyNick ? m_links.MyNick() : QString();
}

PMConversation::Colours PMConversation::colours() const {
    return m_links.colours ? m_links.colours() : Colours{};
}

void PMConversation::print(const QString& text, quint8 fore, quint8 back) {
    m_window.AddIRCLine(text, fore, back);
}

void PMConversation::refreshWindows() {
    if (m_links.RefreshWindows)
        m_links.RefreshWindows();
}

void PMConversation::markUnread() {
    m_changed = true;
    refreshWindows();
}

void PMConversation::Start(const QString& Nick) {
    TrapScope trap(m_trap, QStringLiteral("Start"));
    bool registered = false;
    trap.step([&] {
        m_nickname = properCase(Nick);
        m_window.setCaption(QStringLiteral("Private chat with ") + m_nickname);
    });
    trap.step([&] {
        print(QStringLiteral("*** You are now talking in private with user ") + Nick +
                  QStringLiteral(" ***"),
              StatusFore, StatusBack);
    });
    trap.step([&] {
        QString data = QStringLiteral("CON|") + Nick;
        Broadcast(data);
    });
    trap.step([&] { registered = m_window.RegisterPM(); });
    if (!registered) {
        // Refused by a full table (or left on an error before it got a slot): never shown.
        m_window.unloadWindow();
        return;
    }
    trap.step([&] { m_window.showWindow(); });
    trap.step([&] {
        // Each item follows its stored value, so an option switched off stays off.
        m_noFocus = isOn(
            m_settings.ReadSetting(optionsSection(), noFocusKey(m_nickname), QStringLiteral("T")));
        m_popup = isOn(
            m_settings.ReadSetting(optionsSection(), popupKey(m_nickname), QStringLiteral("T")));
        m_timeStamp = isOn(m_settings.ReadSetting(
            optionsSection(), QStringLiteral("Timestamp_") + m_nickname, QStringLiteral("T")));
        m_window.tickOptions(m_noFocus, m_popup, m_timeStamp);
        m_window.setTimeStamp(m_timeStamp);
    });
}

void PMConversation::PMArrived(const QString& Text, const QString& Cmd) {
    TrapScope trap = TrapScope::silent(QStringLiteral("PMArrived"));
    if (Cmd.isEmpty() || Cmd == QLatin1String("ACTION")) {
        QString data = Cmd.isEmpty() ? QStringLiteral("IRC|") + Text
                                     : QStringLiteral("IRC|") + ActionPrefix + Text;
        trap.step([&] { Broadcast(data); });
        trap.step([&] { DisplayIRCCommand(data, m_nickname); });
    } else {
        QString data = QStringLiteral("IRC|$") + Cmd + QLatin1Char(' ') + Text;
        trap.step([&] { Broadcast(data); });
    }
    trap.step([&] {
        if (!m_inFront)
            markUnread();
    });
}

void PMConversation::DisplayIRCCommand(const QString& data, const QString& nick) {
    TrapScope trap(m_trap, QStringLiteral("DisplayIRCCommand"));
    QString payload;
    trap.step([&] { payload = GetPayload(data); });
    if (!payload.isEmpty()) {
        trap.step([&] {
            const Colours c = colours();
            if (payload.startsWith(ActionPrefix)) {
                m_lastRcv = payload.mid(ActionPrefix.size());
                print(QStringLiteral("* ") + nick + QLatin1Char(' ') + m_lastRcv, c.ActionTextColor,
                      c.ActionBackColor);
            } else {
                m_lastRcv = payload;
                print(QLatin1Char('<') + nick + QStringLiteral("> ") + payload, c.PMTextColor,
                      c.PMBackColor);
            }
        });
        trap.step([&] { arrivalNotice(); });
    }
    // Also when an add-on swallowed the text: the partner wrote something.
    trap.step([&] {
        if (!m_noFocus)
            m_window.bringToFront();
    });
}

void PMConversation::arrivalNotice() {
    if (m_inFront)
        return;
    markUnread();
    if (m_popup && m_links.ShowPopup)
        m_links.ShowPopup(QStringLiteral("Chat"), m_nickname + QStringLiteral(": ") + m_lastRcv);
}

void PMConversation::addonLine(const QString& text) {
    const Colours c = colours();
    print(text, c.AddonTextColor, c.AddonBackColor);
    m_lastRcv = text;
    arrivalNotice();
    if (!m_noFocus)
        m_window.bringToFront();
}

void PMConversation::Broadcast(QString& data) {
    TrapScope trap(m_trap, QStringLiteral("Broadcast"));
    trap.step([&] { m_chain.broadcast(data); });
}

void PMConversation::plugins_DataBroadcast(int index, const QString& Data) {
    TrapScope trap(m_trap, QStringLiteral("plugins_DataBroadcast"));
    trap.step([&] { m_chain.fromAddon(index, Data); });
}

void PMConversation::SendText(const QString& text, bool action) {
    TrapScope trap(m_trap, QStringLiteral("SendText"));
    QString data = QStringLiteral("MSG|") + (action ? ActionPrefix : QString()) + text;
    trap.step([&] { Broadcast(data); });
    QString payload;
    trap.step([&] { payload = GetPayload(data); });
    // An empty plain line sends nothing; an empty action still goes out.
    if (!payload.isEmpty())
        trap.step([&] { SendData(payload); });
}

void PMConversation::SendData(const QString& text) {
    TrapScope trap(m_trap, QStringLiteral("SendData"));
    if (text.startsWith(QLatin1Char('\\'))) {
        trap.step([&] {
            if (m_links.RunCommand)
                m_links.RunCommand(text.mid(1), m_nickname);
        });
        return;
    }
    const Colours c = colours();
    if (text.startsWith(QLatin1Char('$'))) {
        if (text.startsWith(ActionPrefix)) {
            trap.step([&] {
                print(QStringLiteral("* ") + myNick() + QLatin1Char(' ') +
                          text.mid(ActionPrefix.size()),
                      c.OwnTextColor, c.OwnBackColor);
            });
        }
        trap.step([&] {
            if (m_links.SendPM)
                m_links.SendPM(m_nickname, text.mid(1), true);
        });
        return;
    }
    // The echo comes before the send.
    trap.step([&] {
        print(QLatin1Char('<') + myNick() + QStringLiteral("> ") + text, c.OwnTextColor,
              c.OwnBackColor);
    });
    trap.step([&] {
        if (m_links.SendPM)
            m_links.SendPM(m_nickname, text, false);
    });
}

void PMConversation::Text1_KeyPress(const QString& text, bool action) {
    TrapScope trap(m_trap, QStringLiteral("Text1_KeyPress"));
    trap.step([&] { SendText(text, action); });
}

void PMConversation::Image2_Click(const QString& text) {
    TrapScope trap(m_trap, QStringLiteral("Image2_Click"));
    trap.step([&] { SendText(text, false); });
}

void PMConversation::Image3_Click(const QString& text) {
    TrapScope trap(m_trap, QStringLiteral("Image3_Click"));
    trap.step([&] { SendText(text, true); });
}

bool PMConversation::Text1_Change(const QString& text) {
    if (!holdsLineBreak(text))
        return false;
    TrapScope trap(m_trap, QStringLiteral("Text1_Change"));
    QStringList lines;
    trap.step([&] { lines = pastedLines(text); });
    for (const QString& line : lines) {
        if (!trap.step([&] { SendText(line, false); }))
            break;
    }
    return true;
}

void PMConversation::Rename(const QString& NewNick) {
    TrapScope trap(m_trap, QStringLiteral("Rename"));
    trap.step([&] {
        print(QStringLiteral("*** User ") + m_nickname + QStringLiteral(" changed to ") +
                  properCase(NewNick) + QStringLiteral(" ***"),
              StatusFore, StatusBack);
    });
    trap.step([&] {
        if (!m_inFront)
            markUnread();
    });
    trap.step([&] {
        m_nickname = properCase(NewNick);
        m_window.setCaption(QStringLiteral("Private chat with ") + m_nickname);
    });
    trap.step([&] {
        QString data = QStringLiteral("CON|") + NewNick;
        Broadcast(data);
    });
}

void PMConversation::UserQuit() {
    TrapScope trap(m_trap, QStringLiteral("UserQuit"));
    trap.step([&] {
        print(QStringLiteral("*** User ") + m_nickname + QStringLiteral(" has quit IRC!"), QuitFore,
              QuitBack);
    });
    trap.step([&] {
        if (!m_inFront)
            markUnread();
    });
    trap.step([&] {
        QString data = QStringLiteral("QIT");
        Broadcast(data);
    });
    trap.step([&] { m_inQuit = true; });
}

void PMConversation::UserEnter() {
    TrapScope trap(m_trap, QStringLiteral("UserEnter"));
    trap.step([&] {
        print(QStringLiteral("*** User ") + m_nickname + QStringLiteral(" has entered again IRC!"),
              StatusFore, StatusBack);
    });
    trap.step([&] {
        if (!m_inFront)
            markUnread();
    });
    trap.step([&] {
        QString data = QStringLiteral("CON|") + m_nickname;
        Broadcast(data);
    });
    trap.step([&] { m_inQuit = false; });
}

void PMConversation::noSuchNick(const QString& ServerText) {
    TrapScope trap(m_trap, QStringLiteral("noSuchNick"));
    trap.step([&] {
        const QString text = ServerText.isEmpty() ? QStringLiteral("No such nick") : ServerText;
        print(QStringLiteral("*** ") + m_nickname + QStringLiteral(": ") + text, QuitFore,
              QuitBack);
    });
    trap.step([&] {
        if (!m_inFront)
            markUnread();
    });
}

void PMConversation::Timer1_Timer() {
    TrapScope trap(m_trap, QStringLiteral("Timer1_Timer"));
    trap.step([&] { m_inFront = m_window.isForeground(); });
    trap.step([&] {
        if (m_inFront)
            unNotice();
    });
}

void PMConversation::unNotice() {
    TrapScope trap(m_trap, QStringLiteral("unNotice"));
    trap.step([&] {
        if (!m_changed)
            return;
        m_changed = false;
        refreshWindows();
    });
}

void PMConversation::writeOption(const QString& key, bool on) {
    if (!m_settings.WriteSetting(optionsSection(), key, SettingsStore::switchText(on)))
        throw MessengerError(ErrOptionNotStored, QStringLiteral("The option could not be stored"));
}

void PMConversation::mnuNoFocus_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuNoFocus_Click"));
    trap.step([&] {
        m_noFocus = !m_noFocus;
        m_window.tickOptions(m_noFocus, m_popup, m_timeStamp);
    });
    trap.step([&] { writeOption(noFocusKey(m_nickname), m_noFocus); });
}

void PMConversation::mnuPopup_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuPopup_Click"));
    trap.step([&] {
        m_popup = !m_popup;
        m_window.tickOptions(m_noFocus, m_popup, m_timeStamp);
    });
    trap.step([&] { writeOption(popupKey(m_nickname), m_popup); });
}

void PMConversation::mnuSendFile_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuSendFile_Click"));
    // The dialog waits for an address only the partner's messenger can give: ask for it.
    trap.step([&] {
        if (m_links.SendPM)
            m_links.SendPM(m_nickname, QStringLiteral("WIP"), true);
    });
    trap.step([&] {
        if (m_links.SendFile)
            m_links.SendFile(m_nickname, QString(), false, true);
    });
}

void PMConversation::mnuTimeStamp_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuTimeStamp_Click"));
    trap.step([&] {
        m_timeStamp = !m_timeStamp;
        m_window.tickOptions(m_noFocus, m_popup, m_timeStamp);
    });
    trap.step([&] { writeOption(timeStampKey(m_nickname), m_timeStamp); });
    trap.step([&] { m_window.setTimeStamp(m_timeStamp); });
}

void PMConversation::Form_QueryUnload() {
    TrapScope trap(m_trap, QStringLiteral("Form_QueryUnload"));
    bool hide = false;
    trap.step([&] { hide = m_links.HideInactive && m_links.HideInactive(); });
    if (trap.aborted())
        return;
    if (hide) {
        trap.step([&] { m_window.hideWindow(); });
        return;
    }
    namespace ui = platform::ui;
    ui::PromptAnswer answer = ui::PromptAnswer::Cancel;
    trap.step([&] {
        answer = ui::Prompts::message(closeQuestion(), QStringLiteral("Close"),
                                      ui::PromptIcon::Question, ui::PromptButtons::YesNoCancel);
    });
    if (trap.aborted())
        return;
    if (answer == ui::PromptAnswer::No) {
        trap.step([&] { m_window.UnregisterPM(); });
        trap.step([&] { m_window.unloadWindow(); });
    } else if (answer == ui::PromptAnswer::Yes) {
        trap.step([&] { m_window.minimizeWindow(); });
    }
}

} // namespace telvora
