/*
 * Checks that TcpTable turns the kernel's text socket tables into TcpRow records. Two hand-written
 * tables, one IPv4 and one IPv6, are written with the column header to a temporary folder and read
 * back, so the exact rows, their order and their states can be compared. The sample tables mix
 * good rows with a garbage line and a row whose port is not hex, and the reader must drop those
 * two lines without failing the whole read. Later tests check each kernel state code, missing
 * files and empty input, and finally that a live listening QTcpServer shows up in the real tables.
 */
#include "platform/net/TcpTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

using platform::net::TcpRow;
using platform::net::TcpTable;
namespace net = platform::net;

namespace {

// The column header line the reader must skip; each sample table gets it prepended, and the last
// checks of MissingTablesGiveFailureOrNoIpv6Rows also parse it alone.
const char* const Header =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

// What the kernel writes on this (little-endian) machine: each address word printed as a
// number, so 127.0.0.1 reads "0100007F"; ports in plain hex.
const char* const Ipv4Table =
    "   0: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
    "1 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "2 1 0000000000000000 20 4 30 10 -1\n"
    "   2: 0A00A8C0:C351 22D8B85D:01BB 06 00000000:00000000 03:00000F9F 00000000     0        0 "
    "0 3 0000000000000000\n"
    "garbage line\n"
    "   3: 0100007F:zz00 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0\n";

// ::1 port 631 listening, and an established connection between two documentation addresses.
const char* const Ipv6Table =
    "   0: 00000000000000000000000001000000:0277 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000     0        0 3 1 0000000000000000 100 0 0 10 0\n"
    "   1: B80D0120000000000000000001000000:D431 B80D0120000000000000000002000000:0050 01 "
    "00000000:00000000 00:00000000 00000000  1000        0 4 1 0000000000000000 20 4 30 10 -1\n";

// Writes text to a file in the temporary folder and returns its path; the results of open and
// write are not checked, so a failure only shows later as a read that fails or finds fewer rows.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

} // namespace

TEST(TcpTable, ReadsRowsWithStatesPortsAndBothFamilies) {
    QTemporaryDir dir;
    const QString v4 = writeFile(dir, "tcp", QByteArray(Header) + Ipv4Table);
    const QString v6 = writeFile(dir, "tcp6", QByteArray(Header) + Ipv6Table);
    QList<TcpRow> rows;
    ASSERT_TRUE(TcpTable::read(&rows, v4, v6));
    ASSERT_EQ(rows.size(), 5); // the garbage and bad-port lines are left out

    // One expected row. The ports come from plain hex in the sample: 0x0016 gives 22, 0x1F90 gives
    // 8080 and 0xC350 gives 50000.
    struct Expect {
        const char* local;
        int localPort;
        const char* remote;
        int remotePort;
        int state;
    };
    // Sorted by local address within each family; IPv4 first.
    const Expect expect[] = {
        {"0.0.0.0", 22, "0.0.0.0", 0, net::TcpStateListen},
        {"127.0.0.1", 8080, "127.0.0.1", 50000, net::TcpStateEstablished},
        {"192.168.0.10", 50001, "93.184.216.34", 443, net::TcpStateTimeWait},
        {"::1", 631, "::", 0, net::TcpStateListen},
        {"2001:db8::1", 54321, "2001:db8::2", 80, net::TcpStateEstablished},
    };
    // Streaming the index after each check makes a failure name the row that went wrong.
    for (int i = 0; i < 5; ++i) {
        const TcpRow& r = rows.at(i);
        EXPECT_EQ(r.localAddress.toString(), QLatin1String(expect[i].local)) << i;
        EXPECT_EQ(r.localPort, expect[i].localPort) << i;
        EXPECT_EQ(r.remoteAddress.toString(), QLatin1String(expect[i].remote)) << i;
        EXPECT_EQ(r.remotePort, expect[i].remotePort) << i;
        EXPECT_EQ(r.state, expect[i].state) << i;
    }
}

TEST(TcpTable, KernelStatesMapToTheToolsNumbers) {
    // Each kernel code from 0 through 0x0D is looked up in expect by its own value, so the array
    // must keep 14 entries in code order; codes 0 and 0x0D both give 0.
    const int expect[] = {0, 5, 3, 4, 6, 7, 11, 1, 8, 10, 2, 9, 4, 0};
    for (int code = 0; code <= 0x0D; ++code)
        EXPECT_EQ(TcpTable::stateFromKernel(code), expect[code]) << code;
}

TEST(TcpTable, MissingTablesGiveFailureOrNoIpv6Rows) {
    QTemporaryDir dir;
    QList<TcpRow> rows;
    // With neither file present read fails and leaves rows empty.
    EXPECT_FALSE(TcpTable::read(&rows, dir.filePath("none"), dir.filePath("none6")));
    EXPECT_TRUE(rows.isEmpty());
    const QString v4 = writeFile(dir, "tcp", QByteArray(Header) + Ipv4Table);
    // With only the IPv6 file missing the read still succeeds and gives just the three good IPv4
    // rows.
    ASSERT_TRUE(TcpTable::read(&rows, v4, dir.filePath("none6")));
    EXPECT_EQ(rows.size(), 3);
    // A header alone, or nothing at all, is an empty table.
    EXPECT_TRUE(TcpTable::parse(QByteArray(Header), false).isEmpty());
    EXPECT_TRUE(TcpTable::parse(QByteArray(), true).isEmpty());
}

TEST(TcpTable, TheRealTableHoldsOurListeningSocket) {
    QTcpServer server;
    // Port 0 lets the system pick a free port; serverPort then gives the number to look for among
    // the rows.
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QList<TcpRow> rows;
    // The overload without paths reads the machine's own tables, so the socket opened just above
    // must be among the rows.
    ASSERT_TRUE(TcpTable::read(&rows));
    bool found = false;
    for (const TcpRow& r : rows)
        found = found || (r.localPort == server.serverPort() && r.state == net::TcpStateListen &&
                          r.localAddress.toString() == QLatin1String("127.0.0.1"));
    EXPECT_TRUE(found) << "port " << server.serverPort() << " among " << rows.size() << " rows";

    QTcpServer server6;
    // A host without an IPv6 loopback skips only the IPv6 half; the IPv4 check above has already
    // run.
    if (!server6.listen(QHostAddress(QStringLiteral("::1")), 0))
        GTEST_SKIP() << "no IPv6 loopback here";
    // The rows are read again so the second socket, opened after the first read, is included.
    ASSERT_TRUE(TcpTable::read(&rows));
    found = false;
    for (const TcpRow& r : rows)
        found = found || (r.localPort == server6.serverPort() &&
                          r.localAddress.toString() == QLatin1String("::1"));
    EXPECT_TRUE(found);
}
