#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ardovan {

// The fixed table of the community's interconnected access points, kept in accesspoints.lst
// in the program folder: one access point a line, "name|location|address|owner"; blank lines
// and lines starting with ";" are skipped, and so is a line without all four fields.
struct LinkedAccessPoint {
    QString name;
    QString location;
    QString address;
    QString owner;
};

class AccessPointTable {
public:
    static QString fileName() { return QStringLiteral("accesspoints.lst"); }
    static QList<LinkedAccessPoint> parse(const QByteArray& content);
    // The table in `folder`; empty when the file is missing.
    static QList<LinkedAccessPoint> load(const QString& folder);
};

} // namespace ardovan
