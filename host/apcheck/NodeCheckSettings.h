#pragma once

#include <QString>

namespace platform {
class HostRegistry;
}

namespace ardovan {

// The checker's two settings: the node-list server and the community's web site shown in the
// window's note. Each is the stored value, else the installation default (defaults.ini in the
// program folder), else the loopback address, as the backbone address is read.
class NodeCheckSettings {
public:
    static QString nodeListServer(platform::HostRegistry& registry, const QString& programFolder);
    static QString webSiteAddress(platform::HostRegistry& registry, const QString& programFolder);
    // The node list on `server` ("name" or "name:port").
    static QString nodeListUrl(const QString& server) {
        return QStringLiteral("http://") + server + QStringLiteral("/aprssdata.php");
    }

private:
    static QString read(platform::HostRegistry& registry, const QString& programFolder,
                        const QString& valueName, const QString& defaultsKey,
                        const QString& fallback);
};

} // namespace ardovan
