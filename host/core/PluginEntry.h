#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace ardovan {

// One installed plug-in of plugin.lst. The table that holds the entry owns Object.
struct PluginEntry {
    QPointer<QObject> Object; // the created plug-in object, or null
    QString ProgID;           // ProgID of the plug-in's entry class, trimmed
    bool Startup = false;     // create and start it with the host
    bool Failed = false;      // creation or Init failed, or its hub client ended
    qint32 Version = 0;       // bytes 2, 1, 0: major.minor.revision
    QString Name;             // base name of the plug-in's library and uninstall script
};

} // namespace ardovan
