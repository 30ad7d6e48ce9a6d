#pragma once

#include <QString>

namespace telvora {

// What the private window table, the open-windows list and the window bar need of a private
// chat window (frmPM). Keeping the table on this interface lets it run without any widget.
// A window leaves the table (modWinManager::UnregisterPM) before it is destroyed.
class PMWindow {
public:
    virtual ~PMWindow() = default;

    // Public state: the partner's nick (the window's identity), the partner has quit IRC,
    // unread text is pending, and the last text received.
    virtual QString Nickname() const = 0;
    virtual bool InQuit() const = 0;
    virtual bool Changed() const = 0;
    virtual QString LastRCV() const = 0;

    // Called once right after the window was created; the window registers itself with
    // modWinManager::RegisterPM and discards itself when the table refuses it.
    virtual void Start(const QString& Nick) = 0;
    // Private text (Cmd empty) or a CTCP request (Cmd its command word, Text the rest).
    virtual void PMArrived(const QString& Text, const QString& Cmd) = 0;
    virtual void Rename(const QString& NewNick) = 0;
    virtual void UserQuit() = 0;
    virtual void UserEnter() = 0;
    // The server could not deliver our text to the partner (reply 401, no such nick): the
    // window shows the server's answer, so nothing looks delivered that was lost.
    virtual void noSuchNick(const QString& ServerText) { Q_UNUSED(ServerText); }

    // Shows the window to the member: a hidden or minimised window becomes visible again, in
    // front and with the keyboard in its input box.
    virtual void showWindow() = 0;
    // Brings the shown window to the front with the input focus.
    virtual void focusWindow() = 0;
    // Hides the window; it stays in the table and keeps receiving.
    virtual void hideWindow() = 0;
    // Shows the window to the member in its normal state (neither minimised nor maximised), with
    // the keyboard, and repaints it.
    virtual void restoreWindow() = 0;
    // Clears the unread mark; the open-windows lists are rebuilt when there was one.
    virtual void unNotice() = 0;
};

} // namespace telvora
