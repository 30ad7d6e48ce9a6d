#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "messenger/chat/ChatConversation.h"

namespace telvora {

class ErrorTrap;
class SettingsStore;
class UserListControl;

// What one channel window decides beyond every chat window's part (ChatConversation): the lines
// of the channel's members and the member list it keeps, its alerts, the six per-channel options
// and the menu commands. The window (frmChanChat) provides the widgets through Window; the
// messenger around it comes in through Links.
class ChanConversation : public ChatConversation {
public:
    // The ticks of the options menu, in the menu's order.
    struct Options {
        bool beep = false;
        bool flash = true;
        bool show = true;
        bool noFocus = true;
        bool popup = true;
        bool timeStamp = true;
        bool operator==(const Options&) const = default;
    };

    // What the conversation needs of its window.
    class Window : public ChatConversation::Window {
    public:
        virtual void tickOptions(const Options& options) = 0;
        // Enters the channel window table; false when the table is full.
        virtual bool RegisterChan() = 0;
        virtual void UnregisterChan() = 0;
        virtual bool isShown() const = 0;
        virtual void beep() = 0;
        // The one-second flash timer, and one flash of the caption (`invert` false restores it).
        virtual void setFlashTimer(bool on) = 0;
        virtual void FlashWindow(bool invert) = 0;
    };

    // What the conversation uses of the messenger. An empty entry does nothing (an empty
    // MyNick, the default colours).
    struct Links : ChatConversation::Links {
        // One raw IRC line (the IRC control's SendIRC).
        std::function<void(const QString& Line)> SendIRC;
        // Opens (or shows) the private window of a nick.
        std::function<void(const QString& Nick)> StartPM;
    };

    // `users` is the window's member list, null when it has none.
    ChanConversation(ErrorTrap& trap, SettingsStore& settings, Window& window,
                     UserListControl* users, Links links);

    // Public state read by the window table, the open-windows list and the window bar.
    const QString& ChannelName() const { return m_channelName; }
    const QString& SelectedNick() const { return m_selectedNick; }
    const Options& options() const { return m_options; }

    // The table's calls.
    void Start(const QString& ChannelName);
    void PMArrived(const QString& Nick, const QString& Text, const QString& Cmd);
    void UserJoin(const QString& Nick);
    void UserLeft(const QString& Nick);
    void UserQuit(const QString& Nick);
    void UserRename(const QString& OldNick, const QString& NewNick);
    void NamesRespond(const QStringList& Names);
    void lineRefused(const QString& ServerText);
    void Remove();

    // The foreground check (every 500 ms) and the caption flash (every second while on).
    void tmrFocus_Timer();
    void Timer1_Timer();

    // The options menu items: each reverses its tick and stores it for the channel.
    void mnuChkBeep_Click();
    void mnuChkFlash_Click();
    void mnuChkshow_Click();
    void mnuNoFocus_Click();
    void mnuPopup_Click();
    void mnuTimeStamp_Click();

    // The member list: a double-click opens a private chat; a released button selects the
    // user, and true means the user menu opens (right button).
    void UserList1_DblClick(const QString& Nickname);
    bool UserList1_MouseUp(const QString& Nickname, Qt::MouseButton Button);

    // The user menu and the window's "Chat" menu.
    void mnuPM_Click();
    void mnuSendFile_Click();
    void mnuInfo_Click();
    void mnuSendFileUser_Click();
    void mnuPart_Click();
    void mnuClose_Click();
    void mnuHide_Click();

    // A close asked for from the close box or the system menu: the window only hides.
    void Form_QueryUnload() override;

    // The section and key prefixes of the per-channel options.
    static QString optionsSection() { return QStringLiteral("ChanSettings"); }
    static QString optionKey(const char* prefix, const QString& channel) {
        return QLatin1String(prefix) + channel;
    }

private:
    const ChatConversation::Links& links() const override { return m_links; }
    const QString& target() const override { return m_channelName; }
    void addonLine(const QString& text) override;
    void showReceived(TrapScope& trap, const QString& nick, const QString& payload) override;
    void arrivalAlerts();
    void Flash();
    void StopFlash();
    void membership(const char* procedure, const std::function<void()>& listChange,
                    const QString& line, quint8 fore, const QString& lastRcv);
    QString readSwitch(const char* prefix, const char* fallback) const;
    void toggle(const char* procedure, const char* prefix, bool Options::*item);
    void unload(const char* procedure, bool part);

    Window& m_window;
    UserListControl* m_users;
    Links m_links;

    QString m_channelName;
    QString m_selectedNick;
    Options m_options;
};

} // namespace telvora
