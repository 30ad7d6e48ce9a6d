/*
 * Checks dotted-text formatting of stored addresses, the read of the machine's real address rows,
 * and the sorting of rows.
 */
#include "platform/net/AddressTable.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>

using platform::net::AddressRow;
using platform::net::AddressTable;
using platform::net::dottedFromMemory;

namespace {

// inet_pton stores the bytes in network order; text that does not parse leaves a at 0.
quint32 addr(const char* dotted) {
    quint32 a = 0;
    inet_pton(AF_INET, dotted, &a);
    return a;
}

} // namespace

TEST(AddressTable, DottedTextTakesTheBytesInMemoryOrder) {
    EXPECT_EQ(dottedFromMemory(addr("192.168.1.20")), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(dottedFromMemory(1), QStringLiteral("1.0.0.0")); // an interface index
    EXPECT_EQ(dottedFromMemory(65535), QStringLiteral("255.255.0.0"));
    EXPECT_EQ(dottedFromMemory(0), QStringLiteral("0.0.0.0"));
}

TEST(AddressTable, TheRealTableHoldsTheLoopbackAddress) {
    QList<AddressRow> rows;
    ASSERT_TRUE(AddressTable::read(&rows));
    bool found = false;
    for (const AddressRow& r : rows) {
        if (r.address != addr("127.0.0.1"))
            continue;
        found = true;
        EXPECT_EQ(r.mask, addr("255.0.0.0"));
        EXPECT_EQ(r.index, if_nametoindex("lo"));
        EXPECT_EQ(r.broadcast, 0u);
        EXPECT_EQ(r.reassemblySize, AddressTable::MaxReassembly);
    }
    EXPECT_TRUE(found);
}

TEST(AddressTable, RowsAreSortedByAddressAsItReads) {
    QList<AddressRow> rows;
    for (const char* a : {"192.168.1.2", "10.0.0.1", "127.0.0.1", "10.0.0.200"}) {
        AddressRow r;
        r.address = addr(a);
        rows << r;
    }
    AddressTable::sortRows(&rows);
    QStringList order;
    for (const AddressRow& r : rows)
        order << dottedFromMemory(r.address);
    EXPECT_EQ(order.join(' '), QStringLiteral("10.0.0.1 10.0.0.200 127.0.0.1 192.168.1.2"));
}
