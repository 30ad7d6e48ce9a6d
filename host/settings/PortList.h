#pragma once

#include <QString>
#include <QStringList>

namespace ardovan {

// The known ports of portid.lst: lines "port = description". In memory each entry is
// port, a Tab, description, as the list box shows it.
class PortList {
public:
    static QString fileName() { return QStringLiteral("portid.lst"); }

    // Entries of the file's text: lines trimmed, empty and ";" lines skipped, every " = " a Tab.
    static QStringList parse(const QString& text);
    // The file's text for the entries: each Tab back to " = ", lines ended by CR LF; an entry
    // that would not read back so (a Tab beside an "=") keeps its Tabs.
    static QString serialize(const QStringList& entries);

    // Missing or unreadable file: no entries.
    static QStringList read(const QString& path);
    // Replaces the file atomically; false (old file intact) when that fails.
    static bool write(const QString& path, const QStringList& entries);

    // The entry split at its first Tab; an entry without one has an empty description.
    static void split(const QString& entry, QString* port, QString* description);
};

} // namespace ardovan
