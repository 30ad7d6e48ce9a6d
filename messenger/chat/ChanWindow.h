#pragma once

#include <QString>

namespace telvora {

// What the open-windows list and the window bar need of a channel window (frmChanChat).
// The channel window adds its routing members when it is built; the table only holds these.
// A window leaves the table (modChanWinManager::UnregisterChan) before it is destroyed.
class ChanWindow {
public:
    virtual ~ChanWindow() = default;

    // The channel's name as the window was started with, unread text is pending, and the last
    // text or event received.
    virtual QString ChannelName() const = 0;
    virtual bool Changed() const = 0;
    virtual QString LastRCV() const = 0;

    // Shows the window; a hidden window becomes visible again.
    virtual void showWindow() = 0;
    // Gives the shown window the input focus.
    virtual void focusWindow() = 0;
};

} // namespace telvora
