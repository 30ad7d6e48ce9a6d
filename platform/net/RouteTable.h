#pragma once

#include <QString>

namespace platform::net {

// The kernel's routing tables, read from /proc (paths replaceable for tests).
class RouteTable {
public:
    static QString defaultIpv4Path() { return QStringLiteral("/proc/net/route"); }
    static QString defaultIpv6Path() { return QStringLiteral("/proc/net/ipv6_route"); }

    // True when a default route that is up leads out through an interface other than the
    // loopback, in either table: the computer has a configured connection to the outside.
    static bool hasDefaultRoute(const QString& ipv4Path = defaultIpv4Path(),
                                const QString& ipv6Path = defaultIpv6Path());
};

} // namespace platform::net
