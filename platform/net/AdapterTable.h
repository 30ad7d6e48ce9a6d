#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace platform::net {

// One network adapter as the adapter list describes it. Addresses are dotted text.
struct AdapterInfo {
    // Adapter types.
    enum Type : quint32 {
        Other = 1,
        Ethernet = 6,
        TokenRing = 9,
        Fddi = 15,
        Ppp = 23,
        Loopback = 24,
        Slip = 28,
        Wireless = 71,
    };

    QString name;        // the interface name ("eth0")
    QString description; // the name, and the driver in brackets when there is one
    quint32 index = 0;
    quint32 type = Other;
    QByteArray physicalAddress;
    // No DHCP client state can be read from a Linux system as such: shown as disabled, without
    // a server, and with leases at 0.
    bool dhcpEnabled = false;
    QList<QPair<QString, QString>> addresses; // address and mask, as the interface holds them
    QStringList gateways;                     // default routes out through this adapter
    QString dhcpServer;
    QString primaryWins;
    QString secondaryWins;
    qint64 leaseObtained = 0; // seconds since 1 January 1970
    qint64 leaseExpires = 0;
};

// Where the adapter list is read from.
struct AdapterPaths {
    QString sysClassNet = QStringLiteral("/sys/class/net");
    QString route = QStringLiteral("/proc/net/route");
};

// One IPv4 address of an interface, as getifaddrs lists it.
struct InterfaceAddress {
    QString interface;
    QString address;
    QString mask;
};

// The computer's network adapters: the interfaces of /sys/class/net (type, hardware address,
// index, driver) with their IPv4 addresses and the gateways of their default routes, ordered
// by interface index.
class AdapterTable {
public:
    static constexpr quint32 Success = 0;
    static constexpr quint32 NoData = 232; // no adapter could be listed

    static quint32 read(QList<AdapterInfo>* adapters, const AdapterPaths& paths = {});
    // The same from a given address list (tests hand in their own).
    static quint32 build(QList<AdapterInfo>* adapters, const AdapterPaths& paths,
                         const QList<InterfaceAddress>& addresses);
    // The IPv4 addresses of every interface; empty when they cannot be listed.
    static QList<InterfaceAddress> interfaceAddresses();
    // The adapter type of a kernel hardware type (ARPHRD_*); `wireless` for an 802.11 device.
    static quint32 typeOf(int hardwareType, bool wireless);
};

} // namespace platform::net
