#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "messenger/chat/AddonChain.h"

namespace telvora {

class ErrorTrap;
class SettingsStore;
class TrapScope;

// What every chat window decides alike, whoever is at the other end: the input box and the send
// buttons, what is handed to the add-ons and sent as typed, the echo of one's own lines, the
// unread state and the add-on messages coming back. PMConversation (one partner) and
// ChanConversation (a channel and its members) add what only they do; the window provides the
// widgets through Window and the messenger comes in through Links.
class ChatConversation {
public:
    // What every conversation needs of its window.
    class Window {
    public:
        virtual ~Window() = default;
        // The chat view: one line in ColorByte colours (IRC colour number + 2), and whether
        // every later line starts with the time.
        virtual void AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) = 0;
        virtual void setTimeStamp(bool on) = 0;
        virtual void setCaption(const QString& caption) = 0;
        // Shows a hidden window behind the one the member works in: it does not take the
        // keyboard (a minimised window stays minimised).
        virtual void showInBackground() = 0;
        virtual void hideWindow() = 0;
        // Closes the window for good (deleted later).
        virtual void unloadWindow() = 0;
        // Makes the window the foreground window, shown and no longer minimised, with the
        // keyboard in its input box when it comes to the front (the window already active keeps
        // the caret where the member put it).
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

    // What every conversation uses of the messenger. An empty entry does nothing (an empty
    // MyNick, the default colours).
    struct Links {
        // A PRIVMSG to the partner, the channel or a nick, CTCP-quoted when IsSpecial (the main
        // window's SendPM).
        std::function<void(const QString& Target, const QString& Text, bool IsSpecial)> SendPM;
        std::function<QString()> MyNick;
        std::function<Colours()> colours;
        // Rebuilds the open-windows list and the window bar.
        std::function<void()> RefreshWindows;
        // A chat popup from the host with the window's chat icon.
        std::function<void(const QString& Caption, const QString& Text)> ShowPopup;
        // The send-file dialog for a target and a file or address, and the dialog's two
        // switches: send at once, and wait for the target's address (the messenger's SendFile
        // service).
        std::function<void(const QString& Target, const QString& File, bool autoSend, bool resolve)>
            SendFile;
    };

    // The window's own status lines.
    static constexpr quint8 StatusFore = 5, StatusBack = 2;
    static constexpr quint8 QuitFore = 4, QuitBack = 2;

    ChatConversation(const ChatConversation&) = delete;
    ChatConversation& operator=(const ChatConversation&) = delete;

    // Public state read by the window table, the open-windows list and the window bar.
    bool Changed() const { return m_changed; }
    const QString& LastRCV() const { return m_lastRcv; }
    bool InFront() const { return m_inFront; }

    // The add-on panels of the window, in index order.
    AddonChain& plugins() { return m_chain; }

    // A close the user asked for from the title bar or the system menu.
    virtual void Form_QueryUnload() = 0;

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

    // A paste's lines: split at every CR, LF or CR LF (and Unicode line or paragraph breaks),
    // each without leading and trailing blanks.
    static QStringList pastedLines(const QString& text);
    static bool holdsLineBreak(const QString& text);
    // The text an add-on message carries back to the window: the rest of "IRC|" or "MSG|",
    // "" for anything else.
    static QString GetPayload(const QString& data);

protected:
    // `addonProcedure` names the procedure that reports an add-on message's failure.
    ChatConversation(ErrorTrap& trap, SettingsStore& settings, Window& window,
                     QString addonProcedure);
    virtual ~ChatConversation() = default;

    static const QString ActionPrefix;
    static bool isOn(const QString& value) { return value == QLatin1String("T"); }

    virtual const Links& links() const = 0;
    // Who the window's lines go to: the partner or the channel.
    virtual const QString& target() const = 0;
    // A line an add-on hands back as received ("MSG|").
    virtual void addonLine(const QString& text) = 0;
    // What a received line does once the add-ons had it: `payload` is what they left of it,
    // empty when one of them swallowed it.
    virtual void showReceived(TrapScope& trap, const QString& nick, const QString& payload) = 0;
    // A typed line the window takes as its own command rather than text; true when it did.
    virtual bool runTypedCommand(const QString& text, TrapScope& trap);

    void Broadcast(QString& data);
    // Shows a line from `nick` that went through the add-ons as `data` ("IRC|...").
    void DisplayIRCCommand(const QString& data, const QString& nick);
    void SendText(const QString& text, bool action);
    void SendData(const QString& text);
    void print(const QString& text, quint8 fore, quint8 back);
    // A line received from `nick`: "* nick text" in the action colours for an action ("$ACTION
    // text"), "<nick> text" in the text colours otherwise; and its text without the action mark.
    void printReceived(const QString& nick, const QString& payload);
    static QString receivedText(const QString& payload);
    void markUnread();
    // Marks the window unread unless it is in front (a step of many procedures).
    void markUnreadBehind();
    // A line that arrived while the window is behind: unread, and a popup when `popup`.
    void unreadNotice(bool popup, const QString& popupText);
    // The server's refusal of a line for the target, as a status line.
    void refusedLine(const char* procedure, const QString& ServerText, const QString& fallback);
    // Enters the window table through `enter` and shows the window in the background (whoever
    // opened it decides whether it takes the foreground); false (and the window unloaded, never
    // shown) when the table refused it.
    bool registerAndShow(TrapScope& trap, const std::function<bool()>& enter);
    // "Send a file" to a nick ("mnuSendFile_Click"): the nick is asked for its address ("WIP")
    // and the send dialog opens waiting for it.
    void sendFileAskingAddress(const QString& nick);
    // Stores one option switch; an error when the store refuses it.
    void storeSwitch(const QString& section, const QString& key, bool on);
    void refreshWindows();
    QString myNick() const;
    Colours colours() const;

    ErrorTrap& m_trap;
    SettingsStore& m_settings;
    AddonChain m_chain;

    bool m_changed = false;
    QString m_lastRcv;
    bool m_inFront = false;

private:
    Window& m_chatWindow;
    QString m_addonProcedure;
};

} // namespace telvora
