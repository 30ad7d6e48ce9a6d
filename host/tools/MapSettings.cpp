/*
 * Chooses the map page's web server and builds its router statistics address. webServer tries the
 * registry value, then the Ardovan/WebServer key of defaults.ini in the program folder, then the
 * loopback address. A value that is blank after trimming counts as missing.
 */
#include "host/tools/MapSettings.h"

#include "platform/registry/HostRegistry.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace ardovan {

QString MapSettings::webServer(platform::HostRegistry& registry, const QString& programFolder) {
    const QString stored = registry.get(QStringLiteral("\\Ardovan"), QStringLiteral("Web Server"))
                               .toString()
                               .trimmed();
    if (!stored.isEmpty())
        return stored;
    const QString file = programFolder + QStringLiteral("/defaults.ini");
    if (QFileInfo::exists(file)) {
        QSettings defaults(file, QSettings::IniFormat);
        const QString value =
            defaults.value(QStringLiteral("Ardovan/WebServer")).toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("127.0.0.1");
}

QString MapSettings::routerStatsAddress(const QString& server) {
    const QString address = QStringLiteral("http://") + server + QStringLiteral("/routerstat/");
    // A name with a path, a query or a user part in it would send the browser elsewhere.
    const QUrl url(address, QUrl::StrictMode);
    // "host:8080" passes. "host/x" changes the path and "user@host" adds user info, so both give
    // an empty string.
    if (server.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        url.path() != QLatin1String("/routerstat/") || url.hasQuery() || url.hasFragment() ||
        !url.userInfo().isEmpty())
        return {};
    return address;
}

} // namespace ardovan
