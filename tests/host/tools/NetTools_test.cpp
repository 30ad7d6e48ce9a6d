/*
 * Unit tests for the helpers behind the tool windows, with no window shown: KnownPorts reading
 * port list entries, NetstatRows giving TCP rows their state text, icon and copy text and dropping
 * local rows, LinkCheck counting echoes and rating the result, ChannelConverter converting both
 * ways, and frmIPTable::rowTexts. Most checks walk a table of cases and stream the case's key, so
 * a failure names the input that broke.
 */
#include "host/settings/PortList.h"
#include "host/tools/ChannelConverter.h"
#include "host/tools/KnownPorts.h"
#include "host/tools/LinkCheck.h"
#include "host/tools/NetstatRows.h"
#include "host/tools/frmIPTable.h"
#include "platform/net/IcmpEcho.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using namespace ardovan;
namespace net = platform::net;

namespace {

// Builds a TcpRow from address text; QHostAddress parses both IPv4 and IPv6 forms. The state is
// the numeric code used in the NetstatRows cases.
net::TcpRow tcp(const char* local, int lport, const char* remote, int rport, int state) {
    net::TcpRow r;
    r.localAddress = QHostAddress(QString::fromLatin1(local));
    r.localPort = quint16(lport);
    r.remoteAddress = QHostAddress(QString::fromLatin1(remote));
    r.remotePort = quint16(rport);
    r.state = state;
    return r;
}

} // namespace

TEST(KnownPorts, ReadsPortListEntriesAsTheConnectionTableDoes) {
    // Entries as the port list gives them: " = " already turned into a Tab.
    const KnownPorts ports(QStringList{
        "80\tHTTP", "443\tHTTPS",
        "no separator here", // dropped
        "80\tWeb server",    // listed twice: the later description wins
        "  8080abc\tProxy",  // the leading number is the port
        "abc\tNothing",      // no number: port 0
        "99999\tToo large",  // no connection has it
        "21\tFTP\textra",    // only the part up to the next separator
    });
    // Seven of the eight entries count: only the one without a separator is dropped, and port 80
    // counts for both of its lines.
    EXPECT_EQ(ports.count(), 7);
    EXPECT_EQ(ports.description(80), QStringLiteral("Web server"));
    EXPECT_EQ(ports.description(443), QStringLiteral("HTTPS"));
    EXPECT_EQ(ports.description(8080), QStringLiteral("Proxy"));
    EXPECT_EQ(ports.description(0), QStringLiteral("Nothing"));
    EXPECT_EQ(ports.description(21), QStringLiteral("FTP"));
    // An unlisted port has an empty description.
    EXPECT_EQ(ports.description(22), QString());
}

TEST(KnownPorts, CommentLinesOfTheFileAreNoEntries) {
    // PortList::parse turns " = " into a Tab and skips the ';' line, so only port 80 remains.
    const KnownPorts ports(PortList::parse(QStringLiteral("80 = HTTP\r\n; 81 = comment\r\n")));
    EXPECT_EQ(ports.count(), 1);
    EXPECT_EQ(ports.description(81), QString());
}

TEST(NetstatRows, StatesHaveTheirTextsAndIcons) {
    struct Case {
        int state;
        const char* text;
        int icon;
    };
    // Icon 1 is for established, 3 for listening, 4 for TCB deleted, and 2 for every other state,
    // including 0 and 13, which also have empty text.
    const Case cases[] = {{1, "closed", 2},
                          {2, "listening", 3},
                          {3, "sent", 2},
                          {4, "received", 2},
                          {5, "established", 1},
                          {6, "fin wait 1", 2},
                          {7, "fin wait 2", 2},
                          {8, "close wait", 2},
                          {9, "closing", 2},
                          {10, "last ack", 2},
                          {11, "time wait", 2},
                          {12, "TCB deleted", 4},
                          {0, "", 2},
                          {13, "", 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(NetstatRows::stateText(c.state), QLatin1String(c.text)) << c.state;
        EXPECT_EQ(NetstatRows::stateIcon(c.state), c.icon) << c.state;
    }
}

TEST(NetstatRows, RowsShowColumnsAndHideLocalOnes) {
    const KnownPorts ports(QStringList{"443\tHTTPS", "22\tSSH"});
    // The five local rows cover the any and loopback addresses in IPv4, IPv6 and IPv4-mapped
    // forms.
    const QList<net::TcpRow> table = {
        tcp("0.0.0.0", 22, "0.0.0.0", 0, 2),              // listening on all: local
        tcp("127.0.0.1", 631, "0.0.0.0", 0, 2),           // loopback: local
        tcp("::", 22, "::", 0, 2),                        // IPv6 any: local
        tcp("::1", 5432, "::", 0, 2),                     // IPv6 loopback: local
        tcp("::ffff:127.0.0.1", 9000, "::", 0, 2),        // mapped loopback: local
        tcp("192.168.0.10", 50001, "127.0.0.9", 443, 5),  // shown
        tcp("2001:db8::1", 54321, "2001:db8::2", 22, 11), // shown
    };
    // Without hiding, every row is kept and in table order; with hiding, only the two non-local
    // rows remain.
    QList<NetstatRow> all = NetstatRows::build(table, false, ports);
    ASSERT_EQ(all.size(), 7);
    QList<NetstatRow> shown = NetstatRows::build(table, true, ports);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].icon, 1);
    // The description follows the remote port: 443 gives HTTPS here, and remote 22 gives SSH in
    // the second row.
    EXPECT_EQ(shown[0].copyText(),
              QStringLiteral("192.168.0.10\t50001\t127.0.0.9\t443\t5\testablished\tHTTPS"));
    EXPECT_EQ(shown[1].copyText(),
              QStringLiteral("2001:db8::1\t54321\t2001:db8::2\t22\t11\ttime wait\tSSH"));
}

TEST(LinkCheck, RatesAndFormatsAsTheWindowShows) {
    struct Case {
        std::vector<std::pair<qint32, quint32>> echoes; // status, answer time
        const char* minimum;
        const char* maximum;
        const char* average;
        const char* rating;
    };
    const qint32 T = net::EchoTimedOut;
    const Case cases[] = {
        // An average that does not come out even shows seven significant digits.
        {{{0, 40}, {0, 60}, {0, 70}}, "40 msec", "70 msec", "56.66667 msec", "Good"},
        // Exactly 500/3 in single precision is no longer "Moderate".
        {{{0, 500}, {0, 0}, {0, 0}}, "0 msec", "500 msec", "166.6667 msec", "Poor"},
        // A time-out counts as 500 ms.
        {{{T, 0}, {0, 10}}, "10 msec", "500 msec", "255 msec", "Bad"},
        {{{0, 49}, {0, 49}}, "49 msec", "49 msec", "49 msec", "Perfect"},
        {{{0, 50}}, "50 msec", "50 msec", "50 msec", "Good"},
        {{{0, 100}}, "100 msec", "100 msec", "100 msec", "Moderate"},
        {{{0, 249}}, "249 msec", "249 msec", "249 msec", "Poor"},
    };
    for (const Case& c : cases) {
        // A fresh check for each case. start(n) sets the echo count, and record returns Continue
        // until the nth echo, which returns Completed.
        LinkCheck check;
        check.start(int(c.echoes.size()));
        LinkCheck::Step step = LinkCheck::Step::Continue;
        for (const auto& [status, ms] : c.echoes)
            step = check.record(status, ms);
        EXPECT_EQ(step, LinkCheck::Step::Completed) << c.average;
        EXPECT_EQ(LinkCheck::msecText(check.minimum()), QLatin1String(c.minimum));
        EXPECT_EQ(LinkCheck::msecText(check.maximum()), QLatin1String(c.maximum));
        EXPECT_EQ(LinkCheck::msecText(check.average()), QLatin1String(c.average));
        EXPECT_EQ(check.rating(), QLatin1String(c.rating)) << c.average;
    }
}

TEST(LinkCheck, FiftyTimeOutsAreBadAndAFailureStops) {
    LinkCheck check;
    check.start(50);
    for (int i = 0; i < 49; ++i)
        ASSERT_EQ(check.record(net::EchoTimedOut, 0), LinkCheck::Step::Continue);
    // The 50th echo completes the check, and each of the 50 time-outs counted as 500 ms.
    EXPECT_EQ(check.record(net::EchoTimedOut, 0), LinkCheck::Step::Completed);
    EXPECT_EQ(check.minimum(), 500.0f);
    EXPECT_EQ(check.maximum(), 500.0f);
    EXPECT_EQ(check.average(), 500.0f);
    EXPECT_EQ(check.rating(), QStringLiteral("Bad"));
    // Together these give 0 at 500 ms, the full width at 0 ms and half the width at 250 ms.
    EXPECT_EQ(LinkCheck::coverLeft(200, check.average()), 0);
    EXPECT_EQ(LinkCheck::coverLeft(200, 0), 200);
    EXPECT_EQ(LinkCheck::coverLeft(200, 250), 100);

    // start clears the earlier check. A failing status returns Failed and is not counted, so 4 of
    // 5 echoes remain and the average rests on the single 30 ms answer.
    check.start(5);
    check.record(0, 30);
    EXPECT_EQ(check.record(net::EchoDestHostUnreachable, 0), LinkCheck::Step::Failed);
    EXPECT_EQ(check.remaining(), 4); // the failed echo is not counted
    EXPECT_EQ(check.average(), 30.0f);
}

TEST(ChannelConverter, ChannelsAndFrequencies) {
    struct Case {
        const char* channel;
        const char* info;
    };
    // These cases fit channels 1 to 13 in 5 MHz steps from 2412 (6 gives 2412 + 5·5 = 2437).
    // Blanks around the number are dropped, and text that is not a number gives 0.
    const Case channels[] = {
        {"1", "Channel: 1 <> Frequency: 2412 Mhz"},
        {"6", "Channel: 6 <> Frequency: 2437 Mhz"},
        {"13", "Channel: 13 <> Frequency: 2472 Mhz"},
        {"14", "Channel: 14 <> Frequency: 2484 Mhz"}, // apart from the others, not 2477
        {" 11 ", "Channel: 11 <> Frequency: 2462 Mhz"},
        {"abc", "Channel: 0 <> Frequency: 0 Mhz"},
        {"", "Channel: 0 <> Frequency: 0 Mhz"},
    };
    for (const Case& c : channels)
        EXPECT_EQ(ChannelConverter::fromChannel(QString::fromLatin1(c.channel)).info,
                  QLatin1String(c.info))
            << c.channel;

    struct FCase {
        const char* frequency;
        const char* channel;
        bool outOfRange;
    };
    // The cases fit (f − 2407) / 5, for example (2440 − 2407) / 5 = 6.6 and (2483.5 − 2407) / 5 =
    // 15.3, except that 2484 maps to 14. Input that is not a number gives 0 and is not out of
    // range.
    const FCase frequencies[] = {
        {"2412", "1", false},      {"2437", "6", false},   {"2440", "6.6", false},
        {"2472", "13", false},     {"2484", "14", true}, // channel 14, still above 2483.5
        {"2483.5", "15.3", false},                       // the range's upper edge is in range
        {"2477", "14", false},     {"2399", "-1.6", true}, {"5180", "554.6", true},
        {"abc", "0", false},       {"", "0", false},
    };
    for (const FCase& f : frequencies) {
        const auto r = ChannelConverter::fromFrequency(QString::fromLatin1(f.frequency));
        // numberText prints whole channels without a decimal part, as "14", and others with one
        // decimal place, as "6.6".
        EXPECT_EQ(ChannelConverter::numberText(r.channel), QLatin1String(f.channel)) << f.frequency;
        EXPECT_EQ(r.outOfRange, f.outOfRange) << f.frequency;
    }
    EXPECT_EQ(ChannelConverter::fromFrequency(QStringLiteral("2440")).info,
              QStringLiteral("Channel: 6.6 <> Frequency: 2440 Mhz"));
}

TEST(IPTable, RowsShowEveryValueAsADottedQuad) {
    net::AddressRow row;
    inet_pton(AF_INET, "127.0.0.1", &row.address);
    inet_pton(AF_INET, "255.0.0.0", &row.mask);
    row.index = 1;
    row.reassemblySize = 65535;
    EXPECT_EQ(frmIPTable::rowTexts(row).join(' '),
              QStringLiteral("1.0.0.0 127.0.0.1 255.0.0.0 0.0.0.0 255.255.0.0 0 0"));
}
