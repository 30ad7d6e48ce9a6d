/*
 * Tests IcmpEcho's strict address parsing, its blocking send and its asynchronous start/finished
 * echoes. It also tests matchReply, which decides whether a received packet answers a given echo.
 * Live tests ping loopback addresses and skip when the machine allows no ICMP socket. matchReply
 * is fed hand-built packets, with or without an IPv4 header in front.
 */
#include "platform/net/IcmpEcho.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <QSignalSpy>
#include <QTest>

using platform::net::EchoReply;
using platform::net::IcmpEcho;

namespace {

quint32 addr(const char* dotted) {
    quint32 a = 0;
    inet_pton(AF_INET, dotted, &a);
    return a;
}

// An IPv4 header from `src` to `dst` followed by `icmp`.
QByteArray ipPacket(quint32 src, quint32 dst, const QByteArray& icmp) {
    // A minimal IPv4 header: 0x45 is version 4 with a 20-byte header, byte 9 is protocol 1 (ICMP),
    // and the source and destination go at offsets 12 and 16 as given.
    QByteArray h(20, '\0');
    h[0] = char(0x45);
    h[9] = char(1);
    memcpy(h.data() + 12, &src, 4);
    memcpy(h.data() + 16, &dst, 4);
    return h + icmp;
}

QByteArray echoReply(quint16 id, quint16 seq, const QByteArray& data) {
    QByteArray p = IcmpEcho::buildRequest(id, seq, data);
    // Type byte 0 turns the built request into an echo reply that keeps the same identifier,
    // sequence and data.
    p[0] = char(0);
    return p;
}

// Skips the test, saying why, when this machine lets no ICMP socket be opened.
#define REQUIRE_ICMP(status)                                                                       \
    if ((status) == platform::net::EchoGeneralFailure)                                             \
    GTEST_SKIP() << "no ICMP socket can be opened here (neither datagram nor raw)"

} // namespace

TEST(IcmpEcho, OnlyStrictDottedAddressesAreTaken) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"127.0.0.1", true},  {"10.20.30.40", true},      {" 127.0.0.2 ", true},
                          {"1.2.3", false},     {"255.255.255.255", false}, {"256.1.1.1", false},
                          {"1.2.3.4.5", false}, {"a.b.c.d", false},         {"", false},
                          {"1..2.3", false},    {"0x7f.0.0.1", false},      {"127.0.0.1/8", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IcmpEcho::parseAddress(QString::fromUtf8(c.text)), c.ok) << c.text;
    quint32 a = 0;
    ASSERT_TRUE(IcmpEcho::parseAddress(QStringLiteral("127.0.0.1"), &a));
    EXPECT_EQ(a, addr("127.0.0.1"));
}

TEST(IcmpEcho, BadAddressesGiveMinusOneAndSendNothing) {
    const int before = IcmpEcho::echoesSent();
    for (const char* bad : {"1.2.3", "255.255.255.255", "nowhere"}) {
        EchoReply reply;
        EXPECT_EQ(IcmpEcho::send(QString::fromUtf8(bad), "Ardovan", 500, &reply), -1) << bad;
        EXPECT_EQ(reply.status, -1);
    }
    IcmpEcho echo;
    QSignalSpy done(&echo, &IcmpEcho::finished);
    // start accepts even an unparsable address and reports it later through finished with status
    // -1. echoesSent staying unchanged shows no echo went out.
    ASSERT_TRUE(echo.start(QStringLiteral("1.2.3"), "x", 500));
    ASSERT_TRUE(done.wait(2000));
    EXPECT_EQ(done.at(0).at(0).toInt(), -1);
    EXPECT_EQ(IcmpEcho::echoesSent(), before);
}

TEST(IcmpEcho, LoopbackAnswersWithOurPayload) {
    EchoReply reply;
    const qint32 status = IcmpEcho::send(QStringLiteral("127.0.0.1"), "Ardovan", 500, &reply);
    REQUIRE_ICMP(status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(reply.address, 0x0100007Fu); // wire order read little-endian
    EXPECT_EQ(reply.data, QByteArray("Ardovan"));
    EXPECT_EQ(reply.dataSize, 7);

    EXPECT_EQ(IcmpEcho::send(QStringLiteral("127.0.0.2"), "LIVE", 500, &reply), 0);
    EXPECT_EQ(reply.address, 0x0200007Fu);
}

TEST(IcmpEcho, EchoesUnderWayAtOnceEachGetTheirOwnAnswer) {
    IcmpEcho a;
    IcmpEcho b;
    QSignalSpy doneA(&a, &IcmpEcho::finished);
    QSignalSpy doneB(&b, &IcmpEcho::finished);
    ASSERT_TRUE(a.start(QStringLiteral("127.0.0.3"), "first", 2000));
    ASSERT_TRUE(b.start(QStringLiteral("127.0.0.4"), "second", 2000));
    EXPECT_FALSE(a.start(QStringLiteral("127.0.0.3"), "again", 2000)); // one at a time
    // Each echo has its own target and payload, so a reply handed to the wrong object would show
    // as a mismatched address or data.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doneA.size() == 1 && doneB.size() == 1; }, 5000));
    REQUIRE_ICMP(doneA.at(0).at(0).toInt());
    const auto ra = doneA.at(0).at(1).value<EchoReply>();
    const auto rb = doneB.at(0).at(1).value<EchoReply>();
    EXPECT_EQ(doneA.at(0).at(0).toInt(), 0);
    EXPECT_EQ(doneB.at(0).at(0).toInt(), 0);
    EXPECT_EQ(ra.address, 0x0300007Fu);
    EXPECT_EQ(rb.address, 0x0400007Fu);
    EXPECT_EQ(ra.data, QByteArray("first"));
    EXPECT_EQ(rb.data, QByteArray("second"));
    EXPECT_FALSE(a.isRunning());
}

TEST(IcmpEcho, RepliesAreMatchedByIdentifierSequenceAndSource) {
    const quint32 target = addr("127.0.0.5");
    const quint32 router = addr("127.0.0.9");
    const quint32 me = addr("127.0.0.1");
    const quint16 id = 0x1234, seq = 77;
    const QByteArray ours = echoReply(id, seq, "Ardovan");
    const QByteArray request = IcmpEcho::buildRequest(id, seq, "Ardovan");
    auto unreachable = [&](quint8 code, quint16 quotedSeq) {
        // An 8-byte unreachable header of type 3 with the given code, followed by the quoted IP
        // packet carrying our request from me to the target.
        QByteArray icmp(8, '\0');
        icmp[0] = char(3);
        icmp[1] = char(code);
        return icmp + ipPacket(me, target, IcmpEcho::buildRequest(id, quotedSeq, "Ardovan"));
    };
    struct Case {
        const char* what;
        QByteArray packet;
        bool withIp;
        quint32 from;
        bool checkId;
        qint32 status;
    };
    // withIp says whether the packet starts with an IP header. With checkId false a differing
    // identifier is still accepted. Our own request seen on loopback comes from me, not the
    // target, and is refused.
    const std::vector<Case> cases = {
        {"our reply, raw", ipPacket(target, me, ours), true, target, true, 0},
        {"our reply, datagram", ours, false, target, false, 0},
        {"other sequence", ipPacket(target, me, echoReply(id, seq + 1, "x")), true, target, true,
         IcmpEcho::NotOurs},
        {"other identifier", ipPacket(target, me, echoReply(id + 1, seq, "x")), true, target, true,
         IcmpEcho::NotOurs},
        {"identifier left to the kernel", echoReply(id + 1, seq, "x"), false, target, false, 0},
        {"other source", ipPacket(router, me, ours), true, router, true, IcmpEcho::NotOurs},
        {"our own request seen on loopback", ipPacket(me, target, request), true, me, true,
         IcmpEcho::NotOurs},
        {"host unreachable about ours", ipPacket(router, me, unreachable(1, seq)), true, router,
         true, 11003},
        {"net unreachable about ours", ipPacket(router, me, unreachable(0, seq)), true, router,
         true, 11002},
        {"unreachable about another echo", ipPacket(router, me, unreachable(1, seq + 5)), true,
         router, true, IcmpEcho::NotOurs},
        {"truncated", ipPacket(target, me, ours).left(24), true, target, true, IcmpEcho::NotOurs},
        {"empty", QByteArray(), false, target, false, IcmpEcho::NotOurs},
    };
    // A packet cut to 24 bytes keeps only four ICMP bytes after the 20-byte header and matches
    // nothing. An empty packet likewise gives NotOurs.
    for (const Case& c : cases) {
        EchoReply reply;
        EXPECT_EQ(
            IcmpEcho::matchReply(c.packet, c.withIp, c.from, target, id, c.checkId, seq, &reply),
            c.status)
            << c.what;
    }
    EchoReply reply;
    IcmpEcho::matchReply(ipPacket(router, me, unreachable(1, seq)), true, router, target, id, true,
                         seq, &reply);
    EXPECT_EQ(reply.address, 0x0900007Fu);
}
