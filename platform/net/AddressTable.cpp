/*
 * Reads the IPv4 addresses of all interfaces with getifaddrs into rows, one per address, holding
 * raw network-order words, and sorts them by address. dottedFromMemory turns such a word into
 * dotted text.
 */
#include "platform/net/AddressTable.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace platform::net {

namespace {

std::array<quint8, 4> bytesOf(quint32 value) {
    std::array<quint8, 4> b{};
    std::memcpy(b.data(), &value, 4);
    return b;
}

quint32 ipv4Of(const sockaddr* sa) {
    if (!sa || sa->sa_family != AF_INET)
        return 0;
    sockaddr_in in{};
    std::memcpy(&in, sa, sizeof in);
    // Null or non-IPv4 gives 0, so a missing mask or broadcast address stays 0.
    return in.sin_addr.s_addr; // network order, as stored
}

} // namespace

QString dottedFromMemory(quint32 value) {
    const auto b = bytesOf(value);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

void AddressTable::sortRows(QList<AddressRow>* rows) {
    std::stable_sort(rows->begin(), rows->end(), [](const AddressRow& a, const AddressRow& b) {
        return bytesOf(a.address) < bytesOf(b.address);
    });
}

bool AddressTable::read(QList<AddressRow>* rows) {
    rows->clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        AddressRow row;
        row.address = ipv4Of(i->ifa_addr);
        // if_nametoindex returns 0 for a name it does not know.
        row.index = if_nametoindex(i->ifa_name);
        row.mask = ipv4Of(i->ifa_netmask);
        if (i->ifa_flags & IFF_BROADCAST)
            row.broadcast = ipv4Of(i->ifa_broadaddr);
        row.reassemblySize = MaxReassembly;
        rows->append(row);
    }
    freeifaddrs(list);
    sortRows(rows);
    return true;
}

} // namespace platform::net
