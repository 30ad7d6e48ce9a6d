#pragma once

#include <QString>
#include <QStringList>

namespace telvora {

// What the channel window table, the open-windows list and the window bar need of a channel
// window (frmChanChat). A window leaves the table (modChanWinManager::UnregisterChan) before it
// is destroyed.
class ChanWindow {
public:
    virtual ~ChanWindow() = default;

    // The channel's name as the window was started with, unread text is pending, and the last
    // text or event received.
    virtual QString ChannelName() const = 0;
    virtual bool Changed() const = 0;
    virtual QString LastRCV() const = 0;

    // Called once right after the window was created; the window registers itself with
    // modChanWinManager::RegisterChan and closes itself when the table refuses it.
    virtual void Start(const QString& ChannelName) = 0;
    // Channel text (Cmd empty) or a CTCP request (Cmd its command word, Text the rest) from Nick.
    virtual void PMArrived(const QString& Nick, const QString& Text, const QString& Cmd) = 0;
    // Another user joined or left the channel, quit IRC or changed his nick.
    virtual void UserJoin(const QString& Nick) = 0;
    virtual void UserLeft(const QString& Nick) = 0;
    virtual void UserQuit(const QString& Nick) = 0;
    virtual void UserRename(const QString& OldNick, const QString& NewNick) = 0;
    // The channel's member list arrived.
    virtual void NamesRespond(const QStringList& Names) = 0;
    // The server did not take our text for the channel (reply 401, no such channel, or 404,
    // cannot send to channel): the window shows the server's answer, so nothing looks delivered
    // that was lost.
    virtual void lineRefused(const QString& ServerText) { Q_UNUSED(ServerText); }
    // Leaves the table and closes the window for good (the channel was left or dropped).
    virtual void Remove() = 0;
    // Loads one add-on (ProgID, display name, started expanded) into the window's add-on panel.
    virtual void Install(const QString& ProgID, const QString& Name, bool Expand) = 0;
    // Inserts an emoticon code at the caret of the input box.
    virtual void Emotion(const QString& Code) = 0;

    // Shows the window to the member: a hidden or minimised window becomes visible again, in
    // front and with the keyboard in its input box.
    virtual void showWindow() = 0;
    // Hides the window; it stays in the table and keeps receiving.
    virtual void hideWindow() = 0;
    // Brings the shown window to the front with the input focus.
    virtual void focusWindow() = 0;
    // Shows the window to the member in its normal state (neither minimised nor maximised), with
    // the keyboard, and repaints it.
    virtual void restoreWindow() = 0;
};

} // namespace telvora
