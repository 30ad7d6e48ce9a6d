#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "messenger/chat/AddonChain.h"

namespace telvora {

class ErrorTrap;
class SettingsStore;
class UserListControl;

// What one channel window decides, apart from its widgets: the lines it prints and the member
// list it keeps, what it hands its add-ons and sends to the channel, its unread state, alerts
// and popups, the six per-channel options and the menu commands. The window (frmChanChat)
// provides the widgets through Window; the messenger around it comes in through Links.
class ChanConversation {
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
    class Window {
    public:
        virtual ~Window() = default;
        // The chat view: one line in ColorByte colours (IRC colour number + 2), and whether
        // every later line starts with the time.
        virtual void AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) = 0;
        virtual void setTimeStamp(bool on) = 0;
        virtual void setCaption(const QString& caption) = 0;
        virtual void tickOptions(const Options& options) = 0;
        // Enters the channel window table; false when the table is full.
        virtual bool RegisterChan() = 0;
        virtual void UnregisterChan() = 0;
        virtual void showWindow() = 0;
        virtual void hideWindow() = 0;
        virtual bool isShown() const = 0;
        // Closes the window for good (deleted later).
        virtual void unloadWindow() = 0;
        // Makes the window the foreground window.
        virtual void bringToFront() = 0;
        virtual bool isForeground() const = 0;
        virtual void beep() = 0;
        // The one-second flash timer, and one flash of the caption (`invert` false restores it).
        virtual void setFlashTimer(bool on) = 0;
        virtual void FlashWindow(bool invert) = 0;
    };

    // The colours of the chat lines, ColorByte pairs as the start routine sets them.
    struct Colours {
        quint8 TextForeColor = 3, TextBackColor = 2;
        quint8 PluginForeColor = 6, PluginBackColor = 2;
        quint8 ActionForeColor = 8, ActionBackColor = 2;
        quint8 OwnForeColor = 16, OwnBackColor = 2;
    };

    // What the conversation uses of the messenger. An empty entry does nothing (an empty
    // MyNick, the default colours).
    struct Links {
        // A PRIVMSG to the channel or a nick, CTCP-quoted when IsSpecial (the main window's
        // SendPM), and one raw IRC line (the IRC control's SendIRC).
        std::function<void(const QString& Target, const QString& Text, bool IsSpecial)> SendPM;
        std::function<void(const QString& Line)> SendIRC;
        std::function<QString()> MyNick;
        std::function<Colours()> colours;
        // Rebuilds the open-windows list and the window bar.
        std::function<void()> RefreshWindows;
        // A channel popup from the host with the window's chat icon.
        std::function<void(const QString& Caption, const QString& Text)> ShowPopup;
        // Opens (or shows) the private window of a nick.
        std::function<void(const QString& Nick)> StartPM;
        // The send-file dialog: a peer's nick and address, and the dialog's two switches.
        std::function<void(const QString& Nick, const QString& Address, bool, bool)> SendFile;
    };

    // The window's own status lines.
    static constexpr quint8 StatusFore = 5, StatusBack = 2;
    static constexpr quint8 QuitFore = 4, QuitBack = 2;

    // `users` is the window's member list, null when it has none.
    ChanConversation(ErrorTrap& trap, SettingsStore& settings, Window& window,
                     UserListControl* users, Links links);

    // Public state read by the window table, the open-windows list and the window bar.
    const QString& ChannelName() const { return m_channelName; }
    bool Changed() const { return m_changed; }
    const QString& LastRCV() const { return m_lastRcv; }
    bool InFront() const { return m_inFront; }
    const QString& SelectedNick() const { return m_selectedNick; }
    const Options& options() const { return m_options; }

    // The add-on panels of the window, in index order.
    AddonChain& plugins() { return m_chain; }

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

    // The input box: Enter sends the box as text, Ctrl+Enter as an action (the window empties
    // the box afterwards), and a changed text that holds line breaks (a paste) is sent line by
    // line; true when it was, and the window then empties the box.
    void Text1_KeyPress(const QString& text, bool action);
    bool Text1_Change(const QString& text);
    void Image2_Click(const QString& text);
    void Image3_Click(const QString& text);

    // A message the add-on in panel `index` raised.
    void plugins_DataBroadcast(int index, const QString& Data);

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
    void Form_QueryUnload();

    // The section and key prefixes of the per-channel options.
    static QString optionsSection() { return QStringLiteral("ChanSettings"); }
    static QString optionKey(const char* prefix, const QString& channel) {
        return QLatin1String(prefix) + channel;
    }

private:
    void DisplayIRCCommand(const QString& data, const QString& nick);
    void Broadcast(QString& data);
    void SendText(const QString& text, bool action);
    void SendData(const QString& text);
    void addonLine(const QString& text);
    void unreadNotice(const QString& popupText);
    void arrivalAlerts();
    void Flash();
    void StopFlash();
    void membership(const char* procedure, const std::function<void()>& listChange,
                    const QString& line, quint8 fore, const QString& lastRcv);
    void print(const QString& text, quint8 fore, quint8 back);
    void markUnread();
    void refreshWindows();
    QString readSwitch(const char* prefix, const char* fallback) const;
    void toggle(const char* procedure, const char* prefix, bool Options::*item);
    QString myNick() const;
    Colours colours() const;
    void unload(const char* procedure, bool part);

    ErrorTrap& m_trap;
    SettingsStore& m_settings;
    Window& m_window;
    UserListControl* m_users;
    Links m_links;
    AddonChain m_chain;

    QString m_channelName;
    bool m_changed = false;
    QString m_lastRcv;
    bool m_inFront = false;
    QString m_selectedNick;
    Options m_options;
};

} // namespace telvora
