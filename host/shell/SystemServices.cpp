#include "host/shell/SystemServices.h"

#include "platform/net/RouteTable.h"
#include "platform/ui/DesktopSession.h"

namespace ardovan {

bool SystemServices::openShellTarget(const QString& target) {
    return platform::ui::DesktopSession::openTarget(target);
}

bool SystemServices::isInternetConfigured() {
    return platform::net::RouteTable::hasDefaultRoute();
}

QString SystemServices::editionName() {
    return platform::ui::DesktopSession::editionName();
}

void SystemServices::shutdownSystem() {
    platform::ui::DesktopSession::powerOff();
}

void SystemServices::minimizeAll() {
    platform::ui::DesktopSession::minimizeOwnWindows();
}

// Other programs' windows are the window manager's; the host closes none of them.
void SystemServices::closeOtherWindows() {}

} // namespace ardovan
