#pragma once

#include <QList>
#include <QString>

namespace platform::net {

// One IPv4 address of an interface. Addresses, mask and broadcast are 32-bit values whose
// bytes in memory are the address bytes in network order, as the address table's callers
// expect them.
struct AddressRow {
    quint32 address = 0;
    quint32 index = 0; // interface index
    quint32 mask = 0;
    quint32 broadcast = 0;      // 0 where the interface has none (loopback, point-to-point)
    quint32 reassemblySize = 0; // the largest datagram the system puts together from fragments
    quint16 unused1 = 0;        // fields the system has no counterpart for: always 0
    quint16 unused2 = 0;
};

// The computer's IPv4 address table from getifaddrs, sorted by address.
class AddressTable {
public:
    // The largest IPv4 datagram, which the kernel reassembles up to.
    static constexpr quint32 MaxReassembly = 65535;

    // False (and no rows) when the interfaces cannot be listed.
    static bool read(QList<AddressRow>* rows);

    // Sorts rows by address as it reads (byte by byte in network order).
    static void sortRows(QList<AddressRow>* rows);
};

// The dotted-quad text of a 32-bit value taken byte by byte from memory, first byte first:
// an address in network order reads as itself, the number 1 on this machine as "1.0.0.0".
QString dottedFromMemory(quint32 value);

} // namespace platform::net
