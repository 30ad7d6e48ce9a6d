/*
 * Tests the adapter table and network parameter texts built from a fake system tree, and the
 * access point table parser. The fixture writes interface folders, a route table, a host name, a
 * resolver file and a forwarding flag into a temporary folder. It points Module5::Sources at them,
 * with a fixed list of interface addresses. AdapterTable::build turns the folders and routes into
 * adapters. Module5 turns parameters and adapters into the message texts that
 * ShowNetworkParameters shows one box at a time.
 */
#include "host/devforms/AccessPointTable.h"
#include "host/devforms/Module5.h"
#include "platform/net/AdapterTable.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace ardovan;
using platform::net::AdapterInfo;
using platform::net::AdapterTable;
using platform::net::InterfaceAddress;

namespace {

// A /sys/class/net, a route table, a host name and a resolver file in a temporary folder.
class DevFormsNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Each iface call writes the type, ifindex and address files. The index decides list
        // order, so ppp0 with index 3 comes before wlan0 with 4.
        iface("lo", "772", "1", "00:00:00:00:00:00");
        iface("eth0", "1", "2", "00:15:5d:0a:0b:0c");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("drivers/virtio_net")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("net/eth0/device")));
        // The name of the driver link's target folder becomes part of eth0's description.
        ASSERT_TRUE(QFile::link(dir.filePath("drivers/virtio_net"),
                                dir.filePath("net/eth0/device/driver")));
        iface("wlan0", "1", "4", "a0:b1:c2:d3:e4:f5");
        // A wireless folder marks wlan0 as wireless.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("net/wlan0/wireless")));
        // An empty address file leaves ppp0 without a physical address.
        iface("ppp0", "512", "3", "");
        write("net/bonding_masters", "");                      // a plain file: no interface
        ASSERT_TRUE(QDir().mkpath(dir.filePath("net/notes"))); // a folder without a type
        // The first and third eth0 routes are default routes with flags 0003 and give its two
        // gateways in file order. The second has a non-zero destination and adds none.
        write(
            "route",
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
            "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
            "eth0\t00000000\tFE00A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"
            "wlan0\t00000000\t0101A8C0\t0002\t0\t0\t600\t00000000\t0\t0\t0\n"); // not up
        write("hostname", "testbox\n");
        write("resolv.conf", "# generated\nnameserver 127.0.0.53\nnameserver ::1\n");
        write("ip_forward", "0\n");
        // params holds the host name, resolver and forwarding files, in that order.
        sources.params = {dir.filePath("hostname"), dir.filePath("resolv.conf"),
                          dir.filePath("ip_forward")};
        sources.adapters = {dir.filePath("net"), dir.filePath("route")};
        // Addresses come from this function instead of the system; eth0:1 is an alias counted
        // under eth0.
        sources.addresses = [] {
            return QList<InterfaceAddress>{{"lo", "127.0.0.1", "255.0.0.0"},
                                           {"eth0", "192.168.0.10", "255.255.255.0"},
                                           {"eth0:1", "192.168.0.11", "255.255.255.0"}};
        };
    }
    void iface(const char* name, const char* type, const char* index, const char* address) {
        const QString base = QStringLiteral("net/") + QLatin1String(name) + QLatin1Char('/');
        write(base + "type", QByteArray(type) + "\n");
        write(base + "ifindex", QByteArray(index) + "\n");
        write(base + "address", QByteArray(address) + "\n");
    }
    void write(const QString& relative, const QByteArray& content) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    QTemporaryDir dir;
    Module5::Sources sources;
};

} // namespace

TEST_F(DevFormsNetwork, AdaptersAreReadFromTheInterfaceFoldersInIndexOrder) {
    QList<AdapterInfo> list;
    ASSERT_EQ(AdapterTable::build(&list, sources.adapters, sources.addresses()),
              AdapterTable::Success);
    // Only the four folders with a type file become adapters; the plain file and the folder
    // without a type are skipped.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].name, QStringLiteral("lo"));
    EXPECT_EQ(list[0].type, quint32(AdapterInfo::Loopback));
    EXPECT_EQ(list[0].addresses, (QList<QPair<QString, QString>>{{"127.0.0.1", "255.0.0.0"}}));
    EXPECT_EQ(list[1].name, QStringLiteral("eth0"));
    EXPECT_EQ(list[1].type, quint32(AdapterInfo::Ethernet));
    EXPECT_EQ(list[1].description, QStringLiteral("eth0 (virtio_net)"));
    EXPECT_EQ(list[1].physicalAddress, QByteArray::fromHex("00155d0a0b0c"));
    EXPECT_EQ(list[1].addresses.size(), 2); // the alias belongs to its interface
    EXPECT_EQ(list[1].gateways, QStringList({"192.168.0.1", "192.168.0.254"}));
    EXPECT_EQ(list[2].name, QStringLiteral("ppp0"));
    EXPECT_EQ(list[2].type, quint32(AdapterInfo::Ppp));
    EXPECT_TRUE(list[2].physicalAddress.isEmpty());
    EXPECT_EQ(list[3].name, QStringLiteral("wlan0"));
    EXPECT_EQ(list[3].type, quint32(AdapterInfo::Wireless));
    EXPECT_TRUE(list[3].gateways.isEmpty()); // its default route is down

    // Hardware types the adapter list names.
    const struct {
        int hardware;
        bool wireless;
        quint32 type;
    } types[] = {{1, false, 6},    {1, true, 71},   {772, false, 24}, {512, false, 23},
                 {256, false, 28}, {800, false, 9}, {774, false, 15}, {65534, false, 1}};
    // Each entry pairs a hardware type and a wireless flag with the adapter type expected.
    // Hardware 1 gives 6, or 71 when wireless. The other inputs include the codes the fixture
    // writes, 772 for lo and 512 for ppp0.
    for (const auto& t : types)
        EXPECT_EQ(AdapterTable::typeOf(t.hardware, t.wireless), t.type) << t.hardware;

    // No interface folder at all: no data.
    EXPECT_EQ(AdapterTable::build(&list, {dir.filePath("missing"), dir.filePath("route")}, {}),
              AdapterTable::NoData);
    // The list filled by the earlier call is cleared, not kept.
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(DevFormsNetwork, NetworkParametersShowAsBoxesInOrder) {
    testsupport::PromptRecorder prompts;
    // Without their type files, wlan0 and ppp0 drop out, so only lo and eth0 appear below.
    QFile::remove(dir.filePath("net/wlan0/type"));
    QFile::remove(dir.filePath("net/ppp0/type"));
    Module5::ShowNetworkParameters(sources);
    QStringList shown;
    for (const auto& r : prompts.asked())
        shown << r.text;
    // The leases are zero here, and zero seconds is shown as the start of the Unix epoch.
    const QString epoch = QStringLiteral("Thursday, Jan 1 00:00:00 1970");
    const QStringList adapterTail = {"DHCP Server: ", "Primary WINS Server: ",
                                     "Secondary WINS Server: ", "Lease Obtained: " + epoch,
                                     "Lease Expires :  " + epoch};
    // The host name comes first, then one box per DNS server, then the NetBIOS and routing lines.
    // The forwarding file holds 0, so routing reads not enabled.
    QStringList expected = {"Host Name:  testbox",
                            "DNS Servers:  127.0.0.53",
                            "DNS Servers:  ::1",
                            "Unknown node type",
                            "NetBIOS Scope ID:  ",
                            "IP Routing not enabled",
                            "WINS Proxy not Enabled ",
                            "NetBIOS Resolution Does not use DNS  ",
                            "Adapter name: Loopback adapter ",
                            "AdapterDescription: lo",
                            "Physical Address: 0-0-0-0-0-0",
                            "DHCP disabled",
                            "IP Address: 127.0.0.1",
                            "Subnet Mask: 255.0.0.0",
                            "Default Gateway: "};
    expected << adapterTail;
    // Each address is followed by its mask, the alias included. The first gateway carries the
    // Default Gateway label and the next an IP Address label. The physical address prints each
    // byte as uppercase hex without leading zeros, so 0x0a becomes A.
    expected << QStringList{
        "Adapter name: Ethernet adapter ", "AdapterDescription: eth0 (virtio_net)",
        "Physical Address: 0-15-5D-A-B-C", "DHCP disabled",
        "IP Address: 192.168.0.10",        "Subnet Mask: 255.255.255.0",
        "IP Address: 192.168.0.11",        "Subnet Mask: 255.255.255.0",
        "Default Gateway: 192.168.0.1",    "IP Address: 192.168.0.254"};
    expected << adapterTail;
    EXPECT_EQ(shown, expected);
    // Every box is shown without an icon.
    for (const auto& r : prompts.asked())
        EXPECT_EQ(r.icon, platform::ui::PromptIcon::None);

    // A missing host name ends at the first box; no adapters end after the parameters.
    const QStringList failed = Module5::networkParameterTexts(
        {{dir.filePath("none"), dir.filePath("resolv.conf"), dir.filePath("ip_forward")},
         sources.adapters,
         sources.addresses});
    // A missing host name file yields only this error line.
    EXPECT_EQ(failed, QStringList{"GetNetworkParams sizing failed with error 232"});
    Module5::Sources noAdapters = sources;
    noAdapters.adapters.sysClassNet = dir.filePath("missing");
    // Without adapters, the parameter lines still come first and the adapter error is last.
    EXPECT_EQ(Module5::networkParameterTexts(noAdapters).last(),
              QStringLiteral("GetAdaptersInfo sizing failed with error 232"));
}

TEST(DevFormsNetworkTexts, NodeAndAdapterTypesAndLeases) {
    EXPECT_EQ(Module5::nodeTypeText(1), QStringLiteral("Node type: Broadcast"));
    EXPECT_EQ(Module5::nodeTypeText(2), QStringLiteral("Node type: Peer to peer"));
    EXPECT_EQ(Module5::nodeTypeText(4), QStringLiteral("Node type: Mixed"));
    EXPECT_EQ(Module5::nodeTypeText(8), QStringLiteral("Node type: Hybrid"));
    // 3 is none of the four single values, so it is reported as unknown.
    EXPECT_EQ(Module5::nodeTypeText(3), QStringLiteral("Unknown node type"));
    EXPECT_EQ(Module5::adapterTypeText(9), QStringLiteral("Adapter name: Token Ring adapter "));
    EXPECT_EQ(Module5::adapterTypeText(15), QStringLiteral("Adapter name: FDDI adapter "));
    EXPECT_EQ(Module5::adapterTypeText(28), QStringLiteral("Adapter name: Slip adapter "));
    EXPECT_EQ(Module5::adapterTypeText(23), QStringLiteral("Adapter name: PPP adapter"));
    EXPECT_EQ(Module5::adapterTypeText(71), QStringLiteral("Adapter name: Other adapter "));
    // Lease seconds are shown in UTC, as 1700000000 traced to the text here shows.
    EXPECT_EQ(Module5::leaseText(1700000000), QStringLiteral("Tuesday, Nov 14 22:13:20 2023"));
    // An empty physical address gives an empty string.
    EXPECT_EQ(Module5::physicalAddressText(QByteArray()), QString());
}

TEST(DevFormsAccessPoints, TableLinesAndTheShippedFile) {
    // Comment and blank lines are skipped, and a line needs exactly four fields. Fields are
    // trimmed, and both CRLF and LF end a line, so only A-1 and B-2 remain.
    const QList<LinkedAccessPoint> t =
        AccessPointTable::parse("; comment\r\n\r\nA-1|Old Harbour|127.0.1.1|M. Aresti\r\n"
                                "too|few|fields\nB-2 | Hill | 127.0.1.2 | Club \nC|x|1|y|extra\n");
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].name, QStringLiteral("A-1"));
    EXPECT_EQ(t[0].location, QStringLiteral("Old Harbour"));
    EXPECT_EQ(t[1].address, QStringLiteral("127.0.1.2"));
    EXPECT_EQ(t[1].owner, QStringLiteral("Club"));

    QFile shipped(QStringLiteral(ARDOVAN_SOURCE_DIR "/resources/accesspoints.lst"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QList<LinkedAccessPoint> aps = AccessPointTable::parse(shipped.readAll());
    // The shipped table has twelve entries, all on loopback addresses.
    EXPECT_EQ(aps.size(), 12);
    for (const LinkedAccessPoint& ap : aps)
        EXPECT_TRUE(ap.address.startsWith(QStringLiteral("127."))) << qPrintable(ap.address);
}
