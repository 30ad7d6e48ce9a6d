#pragma once

#include <QString>

namespace platform::ui {

// The desktop session as the host's tray commands use it.
class DesktopSession {
public:
    // Opens a web page or mail link with the desktop's handler. Only http, https, ftp and mailto
    // are passed on; anything else is refused.
    static bool openTarget(const QString& target);
    static bool isAllowedTarget(const QString& target);
    // The operating system's name ("Debian GNU/Linux 12 (bookworm)").
    static QString editionName();
    // Asks the system manager to power off (systemctl poweroff).
    static bool powerOff();
    // Minimises this program's visible top-level windows.
    static void minimizeOwnWindows();
    // Minimises every visible top-level window of the desktop, ours included. False when other
    // programs' windows cannot be reached on this platform: then only ours were minimised.
    static bool minimizeAllWindows();
    // Asks every visible top-level window of another program to close, without waiting. False
    // when they cannot be reached on this platform.
    static bool closeOtherWindows();
};

} // namespace platform::ui
