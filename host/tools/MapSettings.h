#pragma once

#include <QString>

namespace platform {
class HostRegistry;
}

namespace ardovan {

// The community web server of the map page: the stored "Web Server", else the installation
// default (defaults.ini in the program folder), else the loopback address, as the backbone
// address is read.
class MapSettings {
public:
    static QString webServer(platform::HostRegistry& registry, const QString& programFolder);
    // The router statistics page on `server` ("name" or "name:port"); empty when the name does
    // not make a plain http address.
    static QString routerStatsAddress(const QString& server);
};

} // namespace ardovan
