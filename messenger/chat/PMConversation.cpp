/*
 * Runs one private chat window. Start sets up the partner's nickname and the stored options, and
 * incoming lines are shown and passed on. The class also reports renames, quits and returns, and
 * handles the window's menus and its close request. Each event is printed, the window is marked
 * unread behind, and a CON|, QIT or IRC| record is passed to Broadcast.
 */
#include "messenger/chat/PMConversation.h"

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/core/modBasicIO.h"
#include "platform/ui/Prompts.h"

namespace telvora {

PMConversation::PMConversation(ErrorTrap& trap, SettingsStore& settings, Window& window,
                               Links links)
    : ChatConversation(trap, settings, window, QStringLiteral("plugins_DataBroadcast")),
      m_window(window), m_links(std::move(links)) {}

QString PMConversation::properCase(const QString& text) {
    return modBasicIO::ProperCase(text);
}

void PMConversation::Start(const QString& Nick) {
    TrapScope trap(m_trap, QStringLiteral("Start"));
    trap.step([&] {
        // The caption and m_nickname take the proper-case form, while the printed line and the
        // CON| record use Nick as it was given.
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
    // If registering or showing the window fails, Start stops before the stored options are read.
    if (!registerAndShow(trap, [&] { return m_window.RegisterPM(); }))
        return;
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
    // Plain and ACTION messages are shown and broadcast. Any other command is only broadcast; for
    // example, Cmd "VERSION" with empty Text gives "IRC|$VERSION ".
    if (Cmd.isEmpty() || Cmd == QLatin1String("ACTION")) {
        QString data = Cmd.isEmpty() ? QStringLiteral("IRC|") + Text
                                     : QStringLiteral("IRC|") + ActionPrefix + Text;
        trap.step([&] { Broadcast(data); });
        trap.step([&] { DisplayIRCCommand(data, m_nickname); });
    } else {
        QString data = QStringLiteral("IRC|$") + Cmd + QLatin1Char(' ') + Text;
        trap.step([&] { Broadcast(data); });
    }
    trap.step([&] { markUnreadBehind(); });
}

void PMConversation::showReceived(TrapScope& trap, const QString& nick, const QString& payload) {
    // An empty payload skips printing and the notice, but the window may still come to the front.
    if (!payload.isEmpty()) {
        trap.step([&] {
            m_lastRcv = receivedText(payload);
            printReceived(nick, payload);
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
    unreadNotice(m_popup, m_nickname + QStringLiteral(": ") + m_lastRcv);
}

void PMConversation::addonLine(const QString& text) {
    const Colours c = colours();
    print(text, c.AddonTextColor, c.AddonBackColor);
    // m_lastRcv is set first because the notice text is built from it.
    m_lastRcv = text;
    arrivalNotice();
    if (!m_noFocus)
        m_window.bringToFront();
}

bool PMConversation::runTypedCommand(const QString& text, TrapScope& trap) {
    // For example, "\help x" runs "help x" for this nickname. The text counts as handled even when
    // no RunCommand hook is set.
    if (!text.startsWith(QLatin1Char('\\')))
        return false;
    trap.step([&] {
        if (m_links.RunCommand)
            m_links.RunCommand(text.mid(1), m_nickname);
    });
    return true;
}

void PMConversation::Rename(const QString& NewNick) {
    TrapScope trap(m_trap, QStringLiteral("Rename"));
    trap.step([&] {
        print(QStringLiteral("*** User ") + m_nickname + QStringLiteral(" changed to ") +
                  properCase(NewNick) + QStringLiteral(" ***"),
              StatusFore, StatusBack);
    });
    trap.step([&] { markUnreadBehind(); });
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
    trap.step([&] { markUnreadBehind(); });
    trap.step([&] {
        QString data = QStringLiteral("QIT");
        Broadcast(data);
    });
    // m_inQuit is set last, after the line is shown and the QIT record has gone out.
    trap.step([&] { m_inQuit = true; });
}

void PMConversation::UserEnter() {
    TrapScope trap(m_trap, QStringLiteral("UserEnter"));
    trap.step([&] {
        print(QStringLiteral("*** User ") + m_nickname + QStringLiteral(" has entered again IRC!"),
              StatusFore, StatusBack);
    });
    trap.step([&] { markUnreadBehind(); });
    trap.step([&] {
        QString data = QStringLiteral("CON|") + m_nickname;
        Broadcast(data);
    });
    trap.step([&] { m_inQuit = false; });
}

void PMConversation::noSuchNick(const QString& ServerText) {
    refusedLine("noSuchNick", ServerText, QStringLiteral("No such nick"));
}

void PMConversation::Timer1_Timer() {
    TrapScope trap(m_trap, QStringLiteral("Timer1_Timer"));
    // The notice is cleared only while the window is in front.
    trap.step([&] { m_inFront = m_window.isForeground(); });
    trap.step([&] {
        if (m_inFront)
            unNotice();
    });
}

void PMConversation::unNotice() {
    TrapScope trap(m_trap, QStringLiteral("unNotice"));
    trap.step([&] {
        // m_changed limits the window refresh to ticks that follow a change, instead of every
        // tick.
        if (!m_changed)
            return;
        m_changed = false;
        refreshWindows();
    });
}

void PMConversation::writeOption(const QString& key, bool on) {
    storeSwitch(optionsSection(), key, on);
}

void PMConversation::toggle(const char* procedure, bool PMConversation::*option,
                            const QString& key) {
    TrapScope trap(m_trap, QLatin1String(procedure));
    trap.step([&] {
        // The pointer to member flips any one of the three switches. tickOptions always gets all
        // three, so the menu matches the fields.
        this->*option = !(this->*option);
        m_window.tickOptions(m_noFocus, m_popup, m_timeStamp);
    });
    trap.step([&] { writeOption(key, this->*option); });
    // Only the timestamp switch is also pushed to the window's view.
    if (option == &PMConversation::m_timeStamp)
        trap.step([&] { m_window.setTimeStamp(m_timeStamp); });
}

void PMConversation::mnuNoFocus_Click() {
    toggle("mnuNoFocus_Click", &PMConversation::m_noFocus, noFocusKey(m_nickname));
}

void PMConversation::mnuPopup_Click() {
    toggle("mnuPopup_Click", &PMConversation::m_popup, popupKey(m_nickname));
}

void PMConversation::mnuSendFile_Click() {
    // The dialog waits for an address only the partner's messenger can give: ask for it.
    sendFileAskingAddress(m_nickname);
}

void PMConversation::mnuTimeStamp_Click() {
    toggle("mnuTimeStamp_Click", &PMConversation::m_timeStamp, timeStampKey(m_nickname));
}

void PMConversation::Form_QueryUnload() {
    TrapScope trap(m_trap, QStringLiteral("Form_QueryUnload"));
    bool hide = false;
    // With no HideInactive hook, hide stays false and the question is asked.
    trap.step([&] { hide = m_links.HideInactive && m_links.HideInactive(); });
    if (trap.aborted())
        return;
    if (hide) {
        trap.step([&] { m_window.hideWindow(); });
        return;
    }
    namespace ui = platform::ui;
    // Cancel is the starting value, so an aborted prompt or a Cancel answer leaves the window as
    // it is.
    ui::PromptAnswer answer = ui::PromptAnswer::Cancel;
    trap.step([&] {
        answer = ui::Prompts::message(closeQuestion(), QStringLiteral("Close"),
                                      ui::PromptIcon::Question, ui::PromptButtons::YesNoCancel);
    });
    if (trap.aborted())
        return;
    // No unregisters the chat before unloading the window, and Yes only minimizes it.
    if (answer == ui::PromptAnswer::No) {
        trap.step([&] { m_window.UnregisterPM(); });
        trap.step([&] { m_window.unloadWindow(); });
    } else if (answer == ui::PromptAnswer::Yes) {
        trap.step([&] { m_window.minimizeWindow(); });
    }
}

} // namespace telvora
