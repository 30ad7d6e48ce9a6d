/*
 * Passes each host service on to the platform layer: links, the default-route check, the edition
 * name, power-off and the window operations on other programs. When minimizing or closing other
 * windows fails, a warning naming the Qt platform is printed once per object.
 */
#include "host/shell/SystemServices.h"

#include <QDebug>
#include <QGuiApplication>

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
    if (!platform::ui::DesktopSession::minimizeAllWindows())
        tellWindowsUnreachable();
}

void SystemServices::closeOtherWindows() {
    if (!platform::ui::DesktopSession::closeOtherWindows())
        tellWindowsUnreachable();
}

// Said once: the user chose a command that could only do part of its work here.
void SystemServices::tellWindowsUnreachable() {
    // The flag lives in this object, so each SystemServices instance warns at most once.
    if (m_toldWindowsUnreachable)
        return;
    m_toldWindowsUnreachable = true;
    qWarning().noquote() << QStringLiteral(
                                "Ardovan: other programs' windows cannot be reached on the "
                                "\"%1\" platform; Minimize All and Exit All act on Ardovan's "
                                "own windows only.")
                                .arg(QGuiApplication::platformName());
}

} // namespace ardovan
