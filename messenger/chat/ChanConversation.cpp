#include "messenger/chat/ChanConversation.h"

#include "messenger/chat/AddonMessage.h"
#include "messenger/chat/PMConversation.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/core/UserListControl.h"
#include "messenger/core/modBasicIO.h"

namespace telvora {

namespace {

// An add-on's "MSG" or "IRC" message without "|" and text.
constexpr qint32 ErrMalformedAddonMessage = 5;
constexpr qint32 ErrOptionNotStored = 75;

const QString ActionPrefix = QStringLiteral("$ACTION ");

bool isOn(const QString& value) {
    return value == QLatin1String("T");
}

} // namespace

ChanConversation::ChanConversation(ErrorTrap& trap, SettingsStore& settings, Window& window,
                                   UserListControl* users, Links links)
    : m_trap(trap), m_settings(settings), m_window(window), m_users(users),
      m_links(std::move(links)) {
    m_chain.showAddonLine = [this](const QString& text) { addonLine(text); };
    m_chain.sendAsTyped = [this](const QString& text) { SendData(text); };
    m_chain.malformed = [](const QString&) {
        throw MessengerError(ErrMalformedAddonMessage,
                             QStringLiteral("Invalid procedure call or argument"));
    };
}

QString ChanConversation::myNick() const {
    return m_links.MyNick ? m_links.MyNick() : QString();
}

ChanConversation::Colours ChanConversation::colours() const {
    return m_links.colours ? m_links.colours() : Colours{};
}

void ChanConversation::print(const QString& text, quint8 fore, quint8 back) {
    m_window.AddIRCLine(text, fore, back);
}

void ChanConversation::refreshWindows() {
    if (m_links.RefreshWindows)
        m_links.RefreshWindows();
}

void ChanConversation::markUnread() {
    m_changed = true;
    refreshWindows();
}

QString ChanConversation::readSwitch(const char* prefix, const char* fallback) const {
    return m_settings.ReadSetting(optionsSection(), optionKey(prefix, m_channelName),
                                  QLatin1String(fallback));
}

void ChanConversation::Start(const QString& ChannelName) {
    TrapScope trap(m_trap, QStringLiteral("Start"));
    trap.step([&] { m_channelName = modBasicIO::ProperCaseAscii(ChannelName); });
    trap.step([&] { m_window.setCaption(QStringLiteral("Talking in ") + m_channelName); });
    // Printed before the time-stamp option applies: the opening line never has a time.
    trap.step([&] {
        print(QStringLiteral("*** You are now talking in ") + m_channelName +
                  QStringLiteral(" ***"),
              StatusFore, StatusBack);
    });
    trap.step([&] { m_chain.notify(QStringLiteral("CON|") + m_channelName); });
    bool registered = false;
    trap.step([&] { registered = m_window.RegisterChan(); });
    if (!registered) {
        // Refused by a full table (or left on an error before it got a slot): never shown.
        m_window.unloadWindow();
        return;
    }
    trap.step([&] { m_window.showWindow(); });
    trap.step([&] {
        m_options.show = isOn(readSwitch("Show_", "T"));
        m_options.beep = isOn(readSwitch("Beep_", "F"));
        m_options.flash = isOn(readSwitch("Flash_", "T"));
        m_options.noFocus = isOn(readSwitch("NoFocus_", "T"));
        m_options.popup = isOn(readSwitch("Popup_", "T"));
        m_options.timeStamp = isOn(readSwitch("TimeStamp_", "T"));
        m_window.tickOptions(m_options);
        m_window.setTimeStamp(m_options.timeStamp);
    });
    trap.step([&] {
        if (m_links.SendIRC)
            m_links.SendIRC(QStringLiteral("NAMES ") + m_channelName);
    });
}

void ChanConversation::Broadcast(QString& data) {
    TrapScope trap(m_trap, QStringLiteral("Broadcast"));
    trap.step([&] { m_chain.broadcast(data); });
}

void ChanConversation::PMArrived(const QString& Nick, const QString& Text, const QString& Cmd) {
    TrapScope trap(m_trap, QStringLiteral("PMArrived"));
    trap.step([&] { m_chain.notify(QStringLiteral("USR|") + Nick); });
    if (!Cmd.isEmpty() && Cmd != QLatin1String("ACTION")) {
        // Other CTCP requests are for the add-ons only.
        trap.step([&] { m_chain.notify(QStringLiteral("IRC|$") + Cmd + QLatin1Char(' ') + Text); });
        return;
    }
    QString data = Cmd.isEmpty() ? QStringLiteral("IRC|") + Text
                                 : QStringLiteral("IRC|") + ActionPrefix + Text;
    trap.step([&] { Broadcast(data); });
    trap.step([&] { DisplayIRCCommand(data, Nick); });
}

void ChanConversation::DisplayIRCCommand(const QString& data, const QString& nick) {
    TrapScope trap(m_trap, QStringLiteral("DisplayIRCCommand"));
    QString s;
    trap.step([&] { s = AddonMessage::text(data); });
    if (!s.isEmpty()) {
        trap.step([&] {
            const Colours c = colours();
            if (s.startsWith(ActionPrefix)) {
                const QString rest = s.mid(ActionPrefix.size());
                print(QStringLiteral("* ") + nick + QLatin1Char(' ') + rest, c.ActionForeColor,
                      c.ActionBackColor);
                m_lastRcv = nick + QStringLiteral(": ") + rest;
            } else {
                print(QLatin1Char('<') + nick + QStringLiteral("> ") + s, c.TextForeColor,
                      c.TextBackColor);
                m_lastRcv = nick + QStringLiteral(": ") + s;
            }
        });
        trap.step([&] { unreadNotice(m_channelName + QStringLiteral(": ") + m_lastRcv); });
        trap.step([&] {
            if (!m_options.noFocus)
                m_window.bringToFront();
        });
    }
    // Also when an add-on swallowed the text: somebody wrote in the channel.
    trap.step([&] { arrivalAlerts(); });
}

void ChanConversation::unreadNotice(const QString& popupText) {
    if (m_inFront)
        return;
    markUnread();
    if (m_options.popup && m_links.ShowPopup)
        m_links.ShowPopup(QStringLiteral("Chat"), popupText);
}

void ChanConversation::arrivalAlerts() {
    // Each switch as stored at this moment, not as the menu shows it.
    if (isOn(readSwitch("Show_", "T")))
        m_window.showWindow();
    if (isOn(readSwitch("Beep_", "F")) && !m_inFront)
        m_window.beep();
    if (isOn(readSwitch("Flash_", "T")) && m_window.isShown() && !m_inFront)
        Flash();
    if (readSwitch("NoFocus_", "T") == QLatin1String("F")) {
        m_window.showWindow();
        m_window.bringToFront();
    }
}

void ChanConversation::Flash() {
    TrapScope trap(m_trap, QStringLiteral("Flash"));
    trap.step([&] { m_window.setFlashTimer(true); });
    trap.step([&] {
        if (!m_inFront)
            markUnread();
    });
}

void ChanConversation::StopFlash() {
    TrapScope trap(m_trap, QStringLiteral("StopFlash"));
    trap.step([&] { m_window.setFlashTimer(false); });
    trap.step([&] { m_window.FlashWindow(false); });
    trap.step([&] { m_changed = false; });
}

void ChanConversation::Timer1_Timer() {
    TrapScope trap(m_trap, QStringLiteral("Timer1_Timer"));
    trap.step([&] { m_window.FlashWindow(true); });
}

void ChanConversation::tmrFocus_Timer() {
    TrapScope trap(m_trap, QStringLiteral("tmrFocus_Timer"));
    trap.step([&] { m_inFront = m_window.isForeground(); });
    if (m_inFront && m_changed) {
        trap.step([&] { StopFlash(); });
        trap.step([&] { m_changed = false; });
        trap.step([&] { refreshWindows(); });
    }
}

void ChanConversation::addonLine(const QString& text) {
    arrivalAlerts();
    const Colours c = colours();
    print(text, c.PluginForeColor, c.PluginBackColor);
    m_lastRcv = text;
    unreadNotice(m_channelName + QStringLiteral(": ") + text);
}

void ChanConversation::plugins_DataBroadcast(int index, const QString& Data) {
    TrapScope trap(m_trap, QStringLiteral("IRC"));
    trap.step([&] { m_chain.fromAddon(index, Data); });
}

void ChanConversation::membership(const char* procedure, const std::function<void()>& listChange,
                                  const QString& line, quint8 fore, const QString& lastRcv) {
    TrapScope trap(m_trap, QLatin1String(procedure));
    trap.step([&] {
        if (m_users)
            listChange();
    });
    trap.step([&] { print(line, fore, StatusBack); });
    trap.step([&] { m_lastRcv = lastRcv; });
    trap.step([&] {
        if (!m_inFront)
            markUnread();
    });
}

void ChanConversation::UserJoin(const QString& Nick) {
    membership(
        "UserJoin", [&] { m_users->Add(Nick, m_channelName); },
        QStringLiteral("*** User ") + Nick + QStringLiteral(" has joined this channel ***"),
        StatusFore, QStringLiteral("Join::") + Nick);
}

void ChanConversation::UserLeft(const QString& Nick) {
    membership(
        "UserLeft", [&] { m_users->Remove(Nick); },
        QStringLiteral("*** User ") + Nick + QStringLiteral(" has left this channel ***"),
        StatusFore, QStringLiteral("Part::") + Nick);
}

void ChanConversation::UserQuit(const QString& Nick) {
    membership(
        "UserQuit", [&] { m_users->Remove(Nick); },
        QStringLiteral("*** User ") + Nick + QStringLiteral(" has quited IRC ***"), QuitFore,
        QStringLiteral("Quit::") + Nick);
}

void ChanConversation::UserRename(const QString& OldNick, const QString& NewNick) {
    membership(
        "UserRename", [&] { m_users->Rename(OldNick, NewNick); },
        QStringLiteral("*** User ") + OldNick + QStringLiteral(" has changed to ") + NewNick +
            QStringLiteral(" ***"),
        StatusFore, QStringLiteral("Rename::") + OldNick + QStringLiteral(" -> ") + NewNick);
}

void ChanConversation::NamesRespond(const QStringList& Names) {
    TrapScope trap(m_trap, QStringLiteral("NamesRespond"));
    if (!m_users)
        return;
    trap.step([&] { m_users->Clear(); });
    trap.step([&] { m_users->ListNames(Names, m_channelName); });
}

void ChanConversation::lineRefused(const QString& ServerText) {
    TrapScope trap(m_trap, QStringLiteral("lineRefused"));
    trap.step([&] {
        const QString text =
            ServerText.isEmpty() ? QStringLiteral("Cannot send to channel") : ServerText;
        print(QStringLiteral("*** ") + m_channelName + QStringLiteral(": ") + text, QuitFore,
              QuitBack);
    });
    trap.step([&] {
        if (!m_inFront)
            markUnread();
    });
}

void ChanConversation::SendText(const QString& text, bool action) {
    TrapScope trap(m_trap, QStringLiteral("SendText"));
    QString data = QStringLiteral("MSG|") + (action ? ActionPrefix : QString()) + text;
    trap.step([&] { Broadcast(data); });
    QString r;
    trap.step([&] { r = AddonMessage::text(data); });
    if (!r.isEmpty())
        trap.step([&] { SendData(r); });
}

void ChanConversation::SendData(const QString& text) {
    TrapScope trap(m_trap, QStringLiteral("SendData"));
    const Colours c = colours();
    if (text.startsWith(QLatin1Char('$'))) {
        if (text.startsWith(ActionPrefix)) {
            trap.step([&] {
                print(QStringLiteral("* ") + myNick() + QLatin1Char(' ') +
                          text.mid(ActionPrefix.size()),
                      c.OwnForeColor, c.OwnBackColor);
            });
        }
        trap.step([&] {
            if (m_links.SendPM)
                m_links.SendPM(m_channelName, text.mid(1), true);
        });
        return;
    }
    // The echo comes before the send.
    trap.step([&] {
        print(QLatin1Char('<') + myNick() + QStringLiteral("> ") + text, c.OwnForeColor,
              c.OwnBackColor);
    });
    trap.step([&] {
        if (m_links.SendPM)
            m_links.SendPM(m_channelName, text, false);
    });
}

void ChanConversation::Text1_KeyPress(const QString& text, bool action) {
    TrapScope trap(m_trap, QStringLiteral("Text1_KeyPress"));
    trap.step([&] { SendText(text, action); });
}

bool ChanConversation::Text1_Change(const QString& text) {
    if (!PMConversation::holdsLineBreak(text))
        return false;
    TrapScope trap(m_trap, QStringLiteral("Text1_Change"));
    QStringList lines;
    trap.step([&] { lines = PMConversation::pastedLines(text); });
    for (const QString& line : lines) {
        if (!trap.step([&] { SendText(line, false); }))
            break;
    }
    return true;
}

void ChanConversation::Image2_Click(const QString& text) {
    TrapScope trap(m_trap, QStringLiteral("Image2_Click"));
    trap.step([&] { SendText(text, false); });
}

void ChanConversation::Image3_Click(const QString& text) {
    TrapScope trap(m_trap, QStringLiteral("Image3_Click"));
    trap.step([&] { SendText(text, true); });
}

void ChanConversation::toggle(const char* procedure, const char* prefix, bool Options::*item) {
    TrapScope trap(m_trap, QLatin1String(procedure));
    trap.step([&] {
        m_options.*item = !(m_options.*item);
        m_window.tickOptions(m_options);
    });
    // Lines printed already keep their form; the view stamps the next ones.
    if (item == &Options::timeStamp)
        trap.step([&] { m_window.setTimeStamp(m_options.timeStamp); });
    trap.step([&] {
        if (!m_settings.WriteSetting(optionsSection(), optionKey(prefix, m_channelName),
                                     SettingsStore::switchText(m_options.*item)))
            throw MessengerError(ErrOptionNotStored,
                                 QStringLiteral("The option could not be stored"));
    });
}

void ChanConversation::mnuChkBeep_Click() {
    toggle("mnuChkBeep_Click", "Beep_", &Options::beep);
}
void ChanConversation::mnuChkFlash_Click() {
    toggle("mnuChkFlash_Click", "Flash_", &Options::flash);
}
void ChanConversation::mnuChkshow_Click() {
    toggle("mnuChkshow_Click", "Show_", &Options::show);
}
void ChanConversation::mnuNoFocus_Click() {
    toggle("mnuNoFocus_Click", "NoFocus_", &Options::noFocus);
}
void ChanConversation::mnuPopup_Click() {
    toggle("mnuPopup_Click", "Popup_", &Options::popup);
}
void ChanConversation::mnuTimeStamp_Click() {
    toggle("mnuTimeStamp_Click", "TimeStamp_", &Options::timeStamp);
}

void ChanConversation::UserList1_DblClick(const QString& Nickname) {
    TrapScope trap(m_trap, QStringLiteral("UserList1_DblClick"));
    trap.step([&] {
        if (m_links.StartPM)
            m_links.StartPM(Nickname);
    });
}

bool ChanConversation::UserList1_MouseUp(const QString& Nickname, Qt::MouseButton Button) {
    TrapScope trap(m_trap, QStringLiteral("UserList1_MouseUp"));
    trap.step([&] { m_selectedNick = Nickname; });
    return !trap.aborted() && Button == Qt::RightButton;
}

void ChanConversation::mnuPM_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuPM_Click"));
    trap.step([&] {
        if (m_links.StartPM)
            m_links.StartPM(m_selectedNick);
    });
}

void ChanConversation::mnuSendFile_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuSendFile_Click"));
    // The peer answers with its address, which the dialog waits for.
    trap.step([&] {
        if (m_links.SendPM)
            m_links.SendPM(m_selectedNick, QStringLiteral("WIP"), true);
    });
    trap.step([&] {
        if (m_links.SendFile)
            m_links.SendFile(m_selectedNick, QString(), false, true);
    });
}

void ChanConversation::mnuInfo_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuInfo_Click"));
    trap.step([&] {
        if (m_links.SendIRC)
            m_links.SendIRC(QStringLiteral("WHOIS ") + m_selectedNick);
    });
}

void ChanConversation::mnuSendFileUser_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuSendFileUser_Click"));
    trap.step([&] {
        if (m_links.SendFile)
            m_links.SendFile(QString(), QString(), false, false);
    });
}

void ChanConversation::unload(const char* procedure, bool part) {
    TrapScope trap(m_trap, QLatin1String(procedure));
    trap.step([&] { m_window.UnregisterChan(); });
    if (part) {
        trap.step([&] {
            if (m_links.SendIRC)
                m_links.SendIRC(QStringLiteral("PART ") + m_channelName);
        });
    }
    trap.step([&] { m_window.unloadWindow(); });
}

void ChanConversation::mnuPart_Click() {
    unload("mnuPart_Click", true);
}

void ChanConversation::mnuClose_Click() {
    unload("mnuClose_Click", false);
}

void ChanConversation::Remove() {
    unload("Remove", false);
}

void ChanConversation::mnuHide_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuHide_Click"));
    trap.step([&] { m_window.hideWindow(); });
}

void ChanConversation::Form_QueryUnload() {
    TrapScope trap(m_trap, QStringLiteral("Form_QueryUnload"));
    // The window stays in the table and keeps receiving while hidden.
    trap.step([&] { m_window.hideWindow(); });
}

} // namespace telvora
