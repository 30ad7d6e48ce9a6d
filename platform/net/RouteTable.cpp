/*
 * Decides whether a usable default route exists by scanning the kernel's IPv4 and IPv6 route
 * tables as text. A missing or unreadable file counts as an empty table.
 */
#include "platform/net/RouteTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace platform::net {

namespace {

// Kernel route flag bits: the route is up, and the route rejects traffic.
constexpr unsigned RtfUp = 0x0001;
constexpr unsigned RtfReject = 0x0200;

QStringList lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Columns are 0 interface, 1 destination, 3 flags and 7 mask, all but the interface in hex. A
// default route has destination and mask 0. Rows with fewer than eight columns or unparsable flags
// are passed over.
bool ipv4Default(const QString& path) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList rows = lines(path);
    for (int i = 1; i < rows.size(); ++i) { // row 0 is the header
        const QStringList f = rows.at(i).trimmed().split(blanks);
        if (f.size() < 8)
            continue;
        bool ok = false;
        const unsigned flags = f.at(3).toUInt(&ok, 16);
        if (!ok || f.at(0) == QLatin1String("lo"))
            continue;
        if (f.at(1).toUInt(nullptr, 16) == 0 && f.at(7).toUInt(nullptr, 16) == 0 &&
            (flags & RtfUp) && !(flags & RtfReject))
            return true;
    }
    return false;
}

// This table has no header row. Column 0 is the 32-digit destination, 1 its prefix length, 8 the
// flags and 9 the interface, so a default route is ::/0.
bool ipv6Default(const QString& path) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& row : lines(path)) {
        const QStringList f = row.trimmed().split(blanks);
        if (f.size() < 10)
            continue;
        bool ok = false;
        const unsigned flags = f.at(8).toUInt(&ok, 16);
        if (!ok || f.at(9) == QLatin1String("lo"))
            continue;
        if (f.at(0) == QString(32, QLatin1Char('0')) && f.at(1) == QLatin1String("00") &&
            (flags & RtfUp) && !(flags & RtfReject))
            return true;
    }
    return false;
}

} // namespace

bool RouteTable::hasDefaultRoute(const QString& ipv4Path, const QString& ipv6Path) {
    return ipv4Default(ipv4Path) || ipv6Default(ipv6Path);
}

} // namespace platform::net
