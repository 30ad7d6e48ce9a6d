/*
 * Reads the checker's two settings through one lookup chain: the value stored in the host registry
 * under "\Ardovan", then the key in defaults.ini in the program folder, then a fixed fallback. The
 * two public getters differ only in the value name, the ini key and the fallback.
 */
#include "host/apcheck/NodeCheckSettings.h"

#include "platform/registry/HostRegistry.h"

#include <QFileInfo>
#include <QSettings>

namespace ardovan {

QString NodeCheckSettings::read(platform::HostRegistry& registry, const QString& programFolder,
                                const QString& valueName, const QString& defaultsKey,
                                const QString& fallback) {
    // The stored value is trimmed, so one made only of blanks counts as unset and the lookup goes
    // on to the next source.
    const QString stored =
        registry.get(QStringLiteral("\\Ardovan"), valueName).toString().trimmed();
    if (!stored.isEmpty())
        return stored;
    const QString file = programFolder + QStringLiteral("/defaults.ini");
    // With no defaults.ini present, the lookup skips straight to the fallback. An ini value that
    // is blank after trimming also falls through.
    if (QFileInfo::exists(file)) {
        QSettings defaults(file, QSettings::IniFormat);
        const QString value = defaults.value(defaultsKey).toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    return fallback;
}

QString NodeCheckSettings::nodeListServer(platform::HostRegistry& registry,
                                          const QString& programFolder) {
    return read(registry, programFolder, QStringLiteral("Node List Server"),
                QStringLiteral("Ardovan/NodeListServer"), QStringLiteral("127.0.0.1"));
}

QString NodeCheckSettings::webSiteAddress(platform::HostRegistry& registry,
                                          const QString& programFolder) {
    return read(registry, programFolder, QStringLiteral("Web Site"),
                QStringLiteral("Ardovan/WebSite"), QStringLiteral("http://127.0.0.1/"));
}

} // namespace ardovan
