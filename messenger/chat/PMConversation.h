#pragma once

#include <functional>

#include <QString>

#include "messenger/chat/ChatConversation.h"

namespace telvora {

class ErrorTrap;
class SettingsStore;

// What one private chat window decides beyond every chat window's part (ChatConversation): the
// partner's greeting and name, what the partner sends, his comings and goings, the three
// per-partner options, "Send a file" and the close question. The window (frmPM) provides the
// widgets through Window; the messenger around it comes in through Links.
class PMConversation : public ChatConversation {
public:
    // What the conversation needs of its window.
    class Window : public ChatConversation::Window {
    public:
        // The ticks of the options menu.
        virtual void tickOptions(bool noFocus, bool popup, bool timeStamp) = 0;
        // Enters the private window table; false when the table is full.
        virtual bool RegisterPM() = 0;
        virtual void UnregisterPM() = 0;
        virtual void minimizeWindow() = 0;
    };

    // What the conversation uses of the messenger. An empty entry does nothing (an empty
    // MyNick, HideInactive false, the default colours).
    struct Links : ChatConversation::Links {
        // The main window's "Hide inactive windows" switch.
        std::function<bool()> HideInactive;
        // A typed command line (without its backslash) for the partner.
        std::function<void(const QString& CommandText, const QString& Target)> RunCommand;
    };

    static QString closeQuestion() {
        return QStringLiteral("This action will terminate your Personal Conversation. Do you "
                              "want to minimize instead?");
    }

    PMConversation(ErrorTrap& trap, SettingsStore& settings, Window& window, Links links);

    // Public state read by the window table, the open-windows list and the window bar.
    const QString& Nickname() const { return m_nickname; }
    bool InQuit() const { return m_inQuit; }

    // The options as ticked.
    bool NoFocus() const { return m_noFocus; }
    bool PopupWhenClosed() const { return m_popup; }
    bool TimeStamp() const { return m_timeStamp; }

    void Start(const QString& Nick);
    void PMArrived(const QString& Text, const QString& Cmd);
    void Rename(const QString& NewNick);
    void UserQuit();
    void UserEnter();
    // The server could not deliver to the partner: its answer as a status line.
    void noSuchNick(const QString& ServerText);
    void unNotice();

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
    void Form_QueryUnload() override;

    // The first letter and every letter after white space or NUL upper-cased, the rest lower.
    static QString properCase(const QString& text);

    // The section and keys of the per-partner options.
    static QString optionsSection() { return QStringLiteral("PMSettings"); }
    static QString popupKey(const QString& nick) { return QStringLiteral("Popup_") + nick; }
    static QString noFocusKey(const QString& nick) { return QStringLiteral("NoFocus_") + nick; }
    static QString timeStampKey(const QString& nick) { return QStringLiteral("TimeStamp_") + nick; }

private:
    const ChatConversation::Links& links() const override { return m_links; }
    const QString& target() const override { return m_nickname; }
    void addonLine(const QString& text) override;
    bool runTypedCommand(const QString& text, TrapScope& trap) override;
    void showReceived(TrapScope& trap, const QString& nick, const QString& payload) override;
    void arrivalNotice();
    void writeOption(const QString& key, bool on);
    // An options menu item: reverses `option`, ticks the menu and stores it under `key`.
    void toggle(const char* procedure, bool PMConversation::*option, const QString& key);

    Window& m_window;
    Links m_links;

    QString m_nickname;
    bool m_inQuit = false;

    // Ticked at design: only "Popup messages when closed".
    bool m_noFocus = false;
    bool m_popup = true;
    bool m_timeStamp = false;
};

} // namespace telvora
