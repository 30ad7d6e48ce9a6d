/*
 * Builds the adapter list from three sources. Each folder under the sysfs network class gives a
 * name, index, hardware type, hardware address and driver. The getifaddrs IPv4 entries give
 * addresses and masks, and the kernel route table gives default gateways per interface. build does
 * the merging from an address list it is handed, and read hands it the live one. AdapterPaths
 * supplies the sysfs and route locations, so both can point elsewhere.
 */
#include "platform/net/AdapterTable.h"

#include "platform/net/AddressTable.h"

#include <algorithm>
#include <cstring>

#include <ifaddrs.h>
#include <netinet/in.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform::net {

namespace {

// Route flag bits of the Flags column of the route table: the route is up, and the route goes
// through a gateway.
constexpr unsigned RtfUp = 0x0001;
constexpr unsigned RtfGateway = 0x0002;

// Small sysfs files; a longer one is not what we look for.
QString readSmall(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 4096 bytes and trims the trailing newline sysfs writes. An unreadable file
    // gives empty text, which callers treat as absent.
    return QString::fromLatin1(f.read(4096)).trimmed();
}

QByteArray hardwareAddress(const QString& text) {
    QByteArray bytes;
    if (text.isEmpty())
        return bytes;
    for (const QString& part : text.split(QLatin1Char(':'))) {
        bool ok = false;
        const uint b = part.toUInt(&ok, 16);
        // Any part that is not hex, is above 0xFF or is longer than two digits discards the whole
        // address: "00:1a:2b" gives three bytes, "00:1a:xyz" gives none.
        if (!ok || b > 0xFF || part.size() > 2)
            return {};
        bytes.append(char(b));
    }
    return bytes;
}

QString dotted(const sockaddr* sa) {
    // Null and non-IPv4 addresses become empty text, which is how a missing netmask shows.
    if (!sa || sa->sa_family != AF_INET)
        return {};
    sockaddr_in in{};
    std::memcpy(&in, sa, sizeof in);
    return dottedFromMemory(in.sin_addr.s_addr);
}

// The gateways of the default routes of each interface, in table order.
QHash<QString, QStringList> defaultGateways(const QString& path) {
    QHash<QString, QStringList> gateways;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return gateways;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList rows =
        QString::fromLatin1(f.read(1024 * 1024)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Columns are Iface, Destination, Gateway, Flags, RefCnt, Use, Metric and Mask, so at least
    // eight are needed.
    for (int i = 1; i < rows.size(); ++i) { // row 0 is the header
        const QStringList c = rows.at(i).trimmed().split(blanks);
        if (c.size() < 8)
            continue;
        bool okDest = false, okGate = false, okFlags = false, okMask = false;
        const quint32 dest = c.at(1).toUInt(&okDest, 16);
        const quint32 gate = c.at(2).toUInt(&okGate, 16);
        const unsigned flags = c.at(3).toUInt(&okFlags, 16);
        const quint32 mask = c.at(7).toUInt(&okMask, 16);
        if (!okDest || !okGate || !okFlags || !okMask)
            continue;
        if (dest == 0 && mask == 0 && (flags & RtfUp) && (flags & RtfGateway))
            gateways[c.at(0)] << dottedFromMemory(gate); // the kernel prints the raw word
    }
    return gateways;
}

} // namespace

quint32 AdapterTable::typeOf(int hardwareType, bool wireless) {
    switch (hardwareType) {
    case 1: // ARPHRD_ETHER
        // An Ethernet hardware type with a wireless marker in sysfs is reported as wireless.
        return wireless ? AdapterInfo::Wireless : AdapterInfo::Ethernet;
    case 256: // ARPHRD_SLIP
        return AdapterInfo::Slip;
    case 512: // ARPHRD_PPP
        return AdapterInfo::Ppp;
    case 772: // ARPHRD_LOOPBACK
        return AdapterInfo::Loopback;
    case 774: // ARPHRD_FDDI
        return AdapterInfo::Fddi;
    case 800: // ARPHRD_IEEE802_TR
        return AdapterInfo::TokenRing;
    case 801: // ARPHRD_IEEE80211
        return AdapterInfo::Wireless;
    default:
        return AdapterInfo::Other;
    }
}

QList<InterfaceAddress> AdapterTable::interfaceAddresses() {
    QList<InterfaceAddress> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return list;
    for (const ifaddrs* i = all; i; i = i->ifa_next) {
        // Only IPv4 entries are kept; an interface with several addresses appears once per
        // address.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        list.append(
            {QString::fromLocal8Bit(i->ifa_name), dotted(i->ifa_addr), dotted(i->ifa_netmask)});
    }
    freeifaddrs(all);
    return list;
}

quint32 AdapterTable::read(QList<AdapterInfo>* adapters, const AdapterPaths& paths) {
    return build(adapters, paths, interfaceAddresses());
}

quint32 AdapterTable::build(QList<AdapterInfo>* adapters, const AdapterPaths& paths,
                            const QList<InterfaceAddress>& addresses) {
    adapters->clear();
    const QDir root(paths.sysClassNet);
    const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    const QHash<QString, QStringList> gateways = defaultGateways(paths.route);
    for (const QString& name : names) {
        const QString dir = root.filePath(name);
        bool ok = false;
        // Folders without a readable integer type file are skipped.
        const int hardwareType = readSmall(dir + QStringLiteral("/type")).toInt(&ok);
        if (!ok)
            continue; // not an interface folder
        AdapterInfo a;
        a.name = name;
        // An unreadable index gives 0.
        a.index = readSmall(dir + QStringLiteral("/ifindex")).toUInt();
        a.type = typeOf(hardwareType, QFileInfo::exists(dir + QStringLiteral("/wireless")) ||
                                          QFileInfo::exists(dir + QStringLiteral("/phy80211")));
        a.physicalAddress = hardwareAddress(readSmall(dir + QStringLiteral("/address")));
        a.description = name;
        const QString driver = QFileInfo(dir + QStringLiteral("/device/driver")).symLinkTarget();
        if (!driver.isEmpty())
            a.description += QStringLiteral(" (") + QFileInfo(driver).fileName() + QLatin1Char(')');
        for (const InterfaceAddress& address : addresses)
            if (address.interface.section(QLatin1Char(':'), 0, 0) == name) // "eth0:1" is eth0
                a.addresses.append({address.address, address.mask});
        a.gateways = gateways.value(name);
        adapters->append(a);
    }
    // NoData when no folder yielded an adapter, including when the folder could not be listed at
    // all.
    if (adapters->isEmpty())
        return NoData;
    // Sorted by index; the sort is stable, so equal indexes keep the directory listing order.
    std::stable_sort(adapters->begin(), adapters->end(),
                     [](const AdapterInfo& x, const AdapterInfo& y) { return x.index < y.index; });
    return Success;
}

} // namespace platform::net
