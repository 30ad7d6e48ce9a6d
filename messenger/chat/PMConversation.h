#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "messenger/chat/AddonChain.h"

namespace telvora {

class ErrorTrap;
class SettingsStore;

// What one private chat window decides, apart from its widgets: the lines it prints, what it
// hands its add-ons and sends to the partner, its unread state and popups, the partner's
// comings and goings, the three per-partner options and the close question. The window (frmPM)
// provides the widgets through Window; the messenger around it comes in through Links.
class PMConversation {
public:
    // What the conversation needs of its window.
    class Window {
    public:
        virtual ~Window() = default;
        // The chat view: one line in ColorByte colours (IRC colour number + 2), and whether
        // every later line starts with the time.
        virtual void AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) = 0;
        virtual void setTimeStamp(bool on) = 0;
        virtual void setCaption(const QString& caption) = 0;
        // The ticks of the options menu.
        virtual void tickOptions(bool noFocus, bool popup, bool timeStamp) = 0;
        // Enters the private window table; false when the table is full.
        virtual bool RegisterPM() = 0;
        virtual void UnregisterPM() = 0;
        virtual void showWindow() = 0;
        virtual void hideWindow() = 0;
        virtual void minimizeWindow() = 0;
        // Closes the window for good (deleted later).
        virtual void unloadWindow() = 0;
        // Makes the window the foreground window.
        virtual void bringToFront() = 0;
        virtual bool isForeground() const = 0;
    };

    // The colours of the chat lines, ColorByte pairs as the start routine sets them.
    struct Colours {
        quint8 PMTextColor = 3, PMBackColor = 2;
        quint8 AddonTextColor = 6, AddonBackColor = 2;
        quint8 ActionTextColor = 8, ActionBackColor = 2;
        quint8 OwnTextColor = 16, OwnBackColor = 2;
    };

    // What the conversation uses of the messenger. An empty entry does nothing (an empty
    // MyNick, HideInactive false, the default colours).
    struct Links {
        // A PRIVMSG to the partner, CTCP-quoted when IsSpecial (the main window's SendPM).
        std::function<void(const QString& Target, const QString& Text, bool IsSpecial)> SendPM;
        std::function<QString()> MyNick;
        // The main window's "Hide inactive windows" switch.
        std::function<bool()> HideInactive;
        std::function<Colours()> colours;
        // Rebuilds the open-windows list and the window bar.
        std::function<void()> RefreshWindows;
        // A typed command line (without its backslash) for the partner.
        std::function<void(const QString& CommandText, const QString& Target)> RunCommand;
        // A private-chat popup from the host with the window's chat icon.
        std::function<void(const QString& Caption, const QString& Text)> ShowPopup;
        // The send-file dialog for a target, waiting for its address (the messenger's
        // SendFile service).
        std::function<void(const QString& Target, const QString& File, bool autoSend,
                           bool resolve)>
            SendFile;
    };

    // The window's own status lines.
    static constexpr quint8 StatusFore = 5, StatusBack = 2;
    static constexpr quint8 QuitFore = 4, QuitBack = 2;
    static QString closeQuestion() {
        return QStringLiteral("This action will terminate your Personal Conversation. Do you "
                              "want to minimize instead?");
    }

    PMConversation(ErrorTrap& trap, SettingsStore& settings, Window& window, Links links);

    // Public state read by the window table, the open-windows list and the window bar.
    const QString& Nickname() const { return m_nickname; }
    bool InQuit() const { return m_inQuit; }
    bool Changed() const { return m_changed; }
    const QString& LastRCV() const { return m_lastRcv; }
    bool InFront() const { return m_inFront; }

    // The options as ticked.
    bool NoFocus() const { return m_noFocus; }
    bool PopupWhenClosed() const { return m_popup; }
    bool TimeStamp() const { return m_timeStamp; }

    // The add-on panels of the window, in index order.
    AddonChain& plugins() { return m_chain; }

    void Start(const QString& Nick);
    void PMArrived(const QString& Text, const QString& Cmd);
    void Rename(const QString& NewNick);
    void UserQuit();
    void UserEnter();
    // The server could not deliver to the partner: its answer as a status line.
    void noSuchNick(const QString& ServerText);
    void unNotice();

    // The input box: Enter sends the box as text, Ctrl+Enter as an action (the window empties
    // the box afterwards), and a changed text that holds line breaks (a paste) is sent line by
    // line; true when it was, and the window then empties the box.
    void Text1_KeyPress(const QString& text, bool action);
    bool Text1_Change(const QString& text);
    // The send buttons.
    void Image2_Click(const QString& text);
    void Image3_Click(const QString& text);

    // A message the add-on in panel `index` raised.
    void plugins_DataBroadcast(int index, const QString& Data);

    // The foreground test of the window's timer.
    void Timer1_Timer();

    // The options menu items: each reverses its tick and stores it for the partner.
    void mnuNoFocus_Click();
    void mnuPopup_Click();
    void mnuTimeStamp_Click();
    // "Send a file": the partner is asked for his address ("WIP") and the send dialog waits for
    // it.
    void mnuSendFile_Click();

    // A close the user asked for from the title bar or the system menu.
    void Form_QueryUnload();

    // The first letter and every letter after white space or NUL upper-cased, the rest lower.
    static QString properCase(const QString& text);
    // A paste's lines: split at every CR, LF or CR LF (and Unicode line or paragraph breaks),
    // each without leading and trailing blanks.
    static QStringList pastedLines(const QString& text);
    static bool holdsLineBreak(const QString& text);
    // The text an add-on message carries back to the window: the rest of "IRC|" or "MSG|",
    // "" for anything else.
    static QString GetPayload(const QString& data);

    // The section and keys of the per-partner options.
    static QString optionsSection() { return QStringLiteral("PMSettings"); }
    static QString popupKey(const QString& nick) { return QStringLiteral("Popup_") + nick; }
    static QString noFocusKey(const QString& nick) { return QStringLiteral("NoFocus_") + nick; }
    static QString timeStampKey(const QString& nick) { return QStringLiteral("TimeStamp_") + nick; }

private:
    void DisplayIRCCommand(const QString& data, const QString& nick);
    void Broadcast(QString& data);
    void SendData(const QString& text);
    void SendText(const QString& text, bool action);
    void addonLine(const QString& text);
    void arrivalNotice();
    void markUnread();
    void print(const QString& text, quint8 fore, quint8 back);
    void writeOption(const QString& key, bool on);
    void refreshWindows();
    QString myNick() const;
    Colours colours() const;

    ErrorTrap& m_trap;
    SettingsStore& m_settings;
    Window& m_window;
    Links m_links;
    AddonChain m_chain;

    QString m_nickname;
    bool m_inQuit = false;
    bool m_changed = false;
    QString m_lastRcv;
    bool m_inFront = false;

    // Ticked at design: only "Popup messages when closed".
    bool m_noFocus = false;
    bool m_popup = true;
    bool m_timeStamp = false;
};

} // namespace telvora
