#include "host/devforms/AccessPointTable.h"

#include <QFile>
#include <QStringList>

namespace ardovan {

QList<LinkedAccessPoint> AccessPointTable::parse(const QByteArray& content) {
    QList<LinkedAccessPoint> table;
    for (const QByteArray& raw : content.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() != 4)
            continue;
        table.append({f.at(0).trimmed(), f.at(1).trimmed(), f.at(2).trimmed(), f.at(3).trimmed()});
    }
    return table;
}

QList<LinkedAccessPoint> AccessPointTable::load(const QString& folder) {
    QFile f(folder + QLatin1Char('/') + fileName());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A table of a dozen lines; a file far larger is not ours to read whole.
    return parse(f.read(256 * 1024));
}

} // namespace ardovan
