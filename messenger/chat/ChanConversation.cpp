/*
 * Runs one IRC channel window on top of ChatConversation, which handles typing, sending and the
 * add-on chain. Start fixes the channel name, prints the opening line, registers the window in the
 * channel table and loads the six per-channel switches from settings. Incoming text goes through
 * PMArrived, then the add-ons, then DisplayIRCCommand and finally showReceived, which prints it,
 * records it as the last received text and raises the alerts. Join, part, quit and rename events
 * update the optional member list through membership. Each entry point runs its work as steps of a
 * TrapScope named after the procedure.
 */
#include "messenger/chat/ChanConversation.h"

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/core/UserListControl.h"
#include "messenger/core/modBasicIO.h"

namespace telvora {

ChanConversation::ChanConversation(ErrorTrap& trap, SettingsStore& settings, Window& window,
                                   UserListControl* users, Links links)
    : ChatConversation(trap, settings, window, QStringLiteral("IRC")), m_window(window),
      m_users(users), m_links(std::move(links)) {}

// Reads one switch from the "ChanSettings" section under the prefix followed by the stored channel
// name, so "Beep_" gives "Beep_" + m_channelName; a missing key yields the fallback text.
QString ChanConversation::readSwitch(const char* prefix, const char* fallback) const {
    return m_settings.ReadSetting(optionsSection(), optionKey(prefix, m_channelName),
                                  QLatin1String(fallback));
}

void ChanConversation::Start(const QString& ChannelName) {
    TrapScope trap(m_trap, QStringLiteral("Start"));
    // The name is set first because the caption, the add-on notice, the settings keys and target()
    // all read it.
    trap.step([&] { m_channelName = modBasicIO::ProperCaseAscii(ChannelName); });
    trap.step([&] { m_window.setCaption(QStringLiteral("Talking in ") + m_channelName); });
    // Printed before the time-stamp option applies: the opening line never has a time.
    trap.step([&] {
        print(QStringLiteral("*** You are now talking in ") + m_channelName +
                  QStringLiteral(" ***"),
              StatusFore, StatusBack);
    });
    // Tells the add-ons which channel the window now shows.
    trap.step([&] { m_chain.notify(QStringLiteral("CON|") + m_channelName); });
    // When the table refuses the window, it is unloaded and nothing below runs: no switches are
    // read and no NAMES is sent.
    if (!registerAndShow(trap, [&] { return m_window.RegisterChan(); }))
        return;
    trap.step([&] {
        // The fallbacks agree with the Options defaults (only beep is "F"), and isOn treats any
        // stored text other than "T" as off.
        m_options.show = isOn(readSwitch("Show_", "T"));
        m_options.beep = isOn(readSwitch("Beep_", "F"));
        m_options.flash = isOn(readSwitch("Flash_", "T"));
        m_options.noFocus = isOn(readSwitch("NoFocus_", "T"));
        m_options.popup = isOn(readSwitch("Popup_", "T"));
        m_options.timeStamp = isOn(readSwitch("TimeStamp_", "T"));
        m_window.tickOptions(m_options);
        m_window.setTimeStamp(m_options.timeStamp);
    });
    // Asks the server for the channel's members once the window is registered and its options are
    // set.
    trap.step([&] {
        if (m_links.SendIRC)
            m_links.SendIRC(QStringLiteral("NAMES ") + m_channelName);
    });
}

// The add-ons always learn the sender first. A CTCP other than ACTION is only passed on: Cmd
// "VERSION" with empty Text sends "IRC|$VERSION " and nothing is printed.
void ChanConversation::PMArrived(const QString& Nick, const QString& Text, const QString& Cmd) {
    TrapScope trap(m_trap, QStringLiteral("PMArrived"));
    trap.step([&] { m_chain.notify(QStringLiteral("USR|") + Nick); });
    if (!Cmd.isEmpty() && Cmd != QLatin1String("ACTION")) {
        // Other CTCP requests are for the add-ons only.
        trap.step([&] { m_chain.notify(QStringLiteral("IRC|$") + Cmd + QLatin1Char(' ') + Text); });
        return;
    }
    // Broadcast takes data by reference, so DisplayIRCCommand sees what the add-ons left of it,
    // for example "IRC|$ACTION waves" for an action.
    QString data = Cmd.isEmpty() ? QStringLiteral("IRC|") + Text
                                 : QStringLiteral("IRC|") + ActionPrefix + Text;
    trap.step([&] { Broadcast(data); });
    trap.step([&] { DisplayIRCCommand(data, Nick); });
}

// For nick "ann" and payload "$ACTION waves", this prints "* ann waves", sets m_lastRcv to "ann:
// waves" and hands the popup "channel: ann: waves". unreadNotice does nothing while the window is
// in front.
void ChanConversation::showReceived(TrapScope& trap, const QString& nick, const QString& payload) {
    if (!payload.isEmpty()) {
        trap.step([&] {
            printReceived(nick, payload);
            m_lastRcv = nick + QStringLiteral(": ") + receivedText(payload);
        });
        trap.step([&] {
            unreadNotice(m_options.popup, m_channelName + QStringLiteral(": ") + m_lastRcv);
        });
        // With NoFocus off, every received line pulls the window to the front.
        trap.step([&] {
            if (!m_options.noFocus)
                m_window.bringToFront();
        });
    }
    // Also when an add-on swallowed the text: somebody wrote in the channel.
    trap.step([&] { arrivalAlerts(); });
}

// Plays the show, beep, flash and focus alerts. Beep and flash are skipped while the window is in
// front, and flash also needs the window to be shown.
void ChanConversation::arrivalAlerts() {
    // Each switch as stored at this moment, not as the menu shows it.
    if (isOn(readSwitch("Show_", "T")))
        m_window.showInBackground();
    if (isOn(readSwitch("Beep_", "F")) && !m_inFront)
        m_window.beep();
    if (isOn(readSwitch("Flash_", "T")) && m_window.isShown() && !m_inFront)
        Flash();
    // Only the exact stored text "F" counts here, unlike the isOn checks above, and it both shows
    // the window and brings it to the front.
    if (readSwitch("NoFocus_", "T") == QLatin1String("F")) {
        m_window.showInBackground();
        m_window.bringToFront();
    }
}

// Starts the timer whose ticks (Timer1_Timer) invert the caption, and marks the window unread if
// it is behind.
void ChanConversation::Flash() {
    TrapScope trap(m_trap, QStringLiteral("Flash"));
    trap.step([&] { m_window.setFlashTimer(true); });
    trap.step([&] { markUnreadBehind(); });
}

// Stops the ticks before restoring the caption, so no later tick inverts it again. It also clears
// the unread flag, but refreshing the lists is left to the caller.
void ChanConversation::StopFlash() {
    TrapScope trap(m_trap, QStringLiteral("StopFlash"));
    trap.step([&] { m_window.setFlashTimer(false); });
    trap.step([&] { m_window.FlashWindow(false); });
    trap.step([&] { m_changed = false; });
}

// Each tick inverts the caption while the flash timer runs.
void ChanConversation::Timer1_Timer() {
    TrapScope trap(m_trap, QStringLiteral("Timer1_Timer"));
    trap.step([&] { m_window.FlashWindow(true); });
}

// The foreground state polled here is the m_inFront that markUnreadBehind, unreadNotice and
// arrivalAlerts read until the next poll. Flashing stops only when the window is in front and
// holds unread text, and the lists are then rebuilt so the unread mark goes.
void ChanConversation::tmrFocus_Timer() {
    TrapScope trap(m_trap, QStringLiteral("tmrFocus_Timer"));
    trap.step([&] { m_inFront = m_window.isForeground(); });
    if (m_inFront && m_changed) {
        trap.step([&] { StopFlash(); });
        trap.step([&] { m_changed = false; });
        trap.step([&] { refreshWindows(); });
    }
}

// A line an add-on hands back as received. The alerts run first, then the line is printed in the
// add-on colours and stored without a nick as the last received text.
void ChanConversation::addonLine(const QString& text) {
    arrivalAlerts();
    const Colours c = colours();
    print(text, c.AddonTextColor, c.AddonBackColor);
    m_lastRcv = text;
    unreadNotice(m_options.popup, m_channelName + QStringLiteral(": ") + text);
}

// Shared path for membership events. The list changes only when the window has a member list, and
// the line is always printed. m_lastRcv gets a tag such as "Join::bob", and the window is marked
// unread only when behind, with no popup or alerts.
void ChanConversation::membership(const char* procedure, const std::function<void()>& listChange,
                                  const QString& line, quint8 fore, const QString& lastRcv) {
    TrapScope trap(m_trap, QLatin1String(procedure));
    trap.step([&] {
        if (m_users)
            listChange();
    });
    trap.step([&] { print(line, fore, StatusBack); });
    trap.step([&] { m_lastRcv = lastRcv; });
    trap.step([&] { markUnreadBehind(); });
}

// For "bob" this prints "*** User bob has joined this channel ***" and records "Join::bob".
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

// A quit is printed in QuitFore, unlike the other membership events.
void ChanConversation::UserQuit(const QString& Nick) {
    membership(
        "UserQuit", [&] { m_users->Remove(Nick); },
        QStringLiteral("*** User ") + Nick + QStringLiteral(" has quited IRC ***"), QuitFore,
        QStringLiteral("Quit::") + Nick);
}

// For "ann" renamed to "bea" this records "Rename::ann -> bea".
void ChanConversation::UserRename(const QString& OldNick, const QString& NewNick) {
    membership(
        "UserRename", [&] { m_users->Rename(OldNick, NewNick); },
        QStringLiteral("*** User ") + OldNick + QStringLiteral(" has changed to ") + NewNick +
            QStringLiteral(" ***"),
        StatusFore, QStringLiteral("Rename::") + OldNick + QStringLiteral(" -> ") + NewNick);
}

// Clearing first makes the reply replace the list instead of adding to it. Without a member list
// nothing happens at all.
void ChanConversation::NamesRespond(const QStringList& Names) {
    TrapScope trap(m_trap, QStringLiteral("NamesRespond"));
    if (!m_users)
        return;
    trap.step([&] { m_users->Clear(); });
    trap.step([&] { m_users->ListNames(Names, m_channelName); });
}

// An empty server text falls back to "Cannot send to channel".
void ChanConversation::lineRefused(const QString& ServerText) {
    refusedLine("lineRefused", ServerText, QStringLiteral("Cannot send to channel"));
}

// Flips the chosen Options member through the pointer-to-member, updates the menu ticks and stores
// the new value for this channel. If the store refuses, storeSwitch raises an error in the last
// step, after the tick has already changed.
void ChanConversation::toggle(const char* procedure, const char* prefix, bool Options::*item) {
    TrapScope trap(m_trap, QLatin1String(procedure));
    trap.step([&] {
        m_options.*item = !(m_options.*item);
        m_window.tickOptions(m_options);
    });
    // Lines printed already keep their form; the view stamps the next ones.
    if (item == &Options::timeStamp)
        trap.step([&] { m_window.setTimeStamp(m_options.timeStamp); });
    trap.step(
        [&] { storeSwitch(optionsSection(), optionKey(prefix, m_channelName), m_options.*item); });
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

// Any button selects the nick. The result is true only for the right button, and only when
// selecting did not abort.
bool ChanConversation::UserList1_MouseUp(const QString& Nickname, Qt::MouseButton Button) {
    TrapScope trap(m_trap, QStringLiteral("UserList1_MouseUp"));
    trap.step([&] { m_selectedNick = Nickname; });
    return !trap.aborted() && Button == Qt::RightButton;
}

// Uses the nick chosen by the last button release on the member list; it is empty if none was
// chosen yet.
void ChanConversation::mnuPM_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuPM_Click"));
    trap.step([&] {
        if (m_links.StartPM)
            m_links.StartPM(m_selectedNick);
    });
}

void ChanConversation::mnuSendFile_Click() {
    // The peer answers with its address, which the dialog waits for.
    sendFileAskingAddress(m_selectedNick);
}

// Asks the server about the selected nick.
void ChanConversation::mnuInfo_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuInfo_Click"));
    trap.step([&] {
        if (m_links.SendIRC)
            m_links.SendIRC(QStringLiteral("WHOIS ") + m_selectedNick);
    });
}

// Opens the send dialog with no target, no file and both switches off.
void ChanConversation::mnuSendFileUser_Click() {
    TrapScope trap(m_trap, QStringLiteral("mnuSendFileUser_Click"));
    trap.step([&] {
        if (m_links.SendFile)
            m_links.SendFile(QString(), QString(), false, false);
    });
}

// The window leaves the table before it is unloaded. PART goes out only when `part` is set, which
// is mnuPart_Click's case, so Close and Remove do not tell the server.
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

// Only hides the window; it stays registered and keeps receiving.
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
