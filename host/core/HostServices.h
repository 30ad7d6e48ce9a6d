#pragma once

#include <QString>

namespace ardovan {

// What the tray commands do outside the host: open web pages and mail links, ask about the
// network, act on the desktop session. Tests replace it; nothing here may run in a test.
class HostServices {
public:
    virtual ~HostServices() = default;

    // Opens a web page or mail link with the desktop; only http, https, ftp and mailto.
    virtual bool openShellTarget(const QString& target) = 0;
    // True when the computer has a configured route to the outside.
    virtual bool isInternetConfigured() = 0;
    // The operating system's name for the shut-down question.
    virtual QString editionName() = 0;
    virtual void shutdownSystem() = 0;
    virtual void minimizeAll() = 0;
    virtual void closeOtherWindows() = 0;
};

} // namespace ardovan
