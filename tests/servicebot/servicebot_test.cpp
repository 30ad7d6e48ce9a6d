#include "servicebot/ServiceBot.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using servicebot::BotOptions;
using servicebot::ServiceBot;

namespace {

// Plays the IRC server: accepts the bot, records its lines, lets the test speak to it.
struct FakeServer {
    QTcpServer server;
    QTcpSocket* bot = nullptr;
    QByteArray received;

    FakeServer() {
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // Only the most recent connection is kept, and the tests connect the bot once.
            bot = server.nextPendingConnection();
            QObject::connect(bot, &QTcpSocket::readyRead, [this] { received += bot->readAll(); });
        });
    }
    void say(const QByteArray& line) {
        bot->write(line + "\r\n");
        bot->flush();
    }
    bool waitFor(const QByteArray& fragment) {
        return QTest::qWaitFor([&] { return received.contains(fragment); }, 5000);
    }
};

BotOptions optionsFor(const FakeServer& s) {
    BotOptions o;
    o.port = s.server.serverPort();
    // The IP reply below names this address, the one where the lookup service listens.
    o.lookupAddress = QHostAddress(QStringLiteral("127.0.0.3"));
    o.lookupPort = 0; // any free port in tests
    return o;
}

} // namespace

TEST(ServiceBot, LogsInAndAnswersTheAddressLookupThroughItsService) {
    FakeServer irc;
    ServiceBot bot(optionsFor(irc));
    ASSERT_TRUE(bot.start());
    ASSERT_TRUE(irc.waitFor("USER ArdovanServ"));
    irc.say(":irc.local 001 ArdovanServ :Welcome");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bot.isLoggedIn(); }, 5000));

    irc.say(":bob!b@127.0.0.1 PRIVMSG ArdovanServ :\x01INFO IP alice\x01");
    // The reply is the lookup address followed by the nick that was asked about.
    ASSERT_TRUE(irc.waitFor("PRIVMSG bob :\x01IP 127.0.0.3 alice\x01\r\n"));

    // The service reports the address the peer connected from.
    QTcpSocket peer;
    // Binding to another loopback address lets the check tell the peer's address apart from the
    // service's.
    peer.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0);
    peer.connectToHost(QHostAddress(QStringLiteral("127.0.0.3")), bot.lookupPort());
    // Waits until the service has written something or has closed the connection.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return peer.state() == QAbstractSocket::UnconnectedState || peer.bytesAvailable() > 0;
        },
        5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return peer.state() == QAbstractSocket::UnconnectedState; }, 2000));
    // The service writes only the peer's address, with no line break, and then closes.
    EXPECT_EQ(peer.readAll(), QByteArray("127.0.0.9"));

    irc.say("PING :irc.local");
    EXPECT_TRUE(irc.waitFor("PONG :irc.local"));
}

TEST(ServiceBot, KeepsAnnouncementsAndAnswersMailPolls) {
    FakeServer irc;
    ServiceBot bot(optionsFor(irc));
    ASSERT_TRUE(bot.start());
    ASSERT_TRUE(irc.waitFor("USER"));
    irc.say(":a!a@h PRIVMSG ArdovanServ :\x01"
            "ANN HAS 0\x01");
    ASSERT_TRUE(irc.waitFor("PRIVMSG a :\x01"
                            "ANN NO\x01"));

    irc.say(":a!a@h PRIVMSG ArdovanServ :\x01"
            "ANN POST 24 3 Hello[#n]world\x01");
    irc.say(":b!b@h PRIVMSG ArdovanServ :\x01"
            "ANN POST 24 9 bad category\x01");
    irc.say(":b!b@h PRIVMSG ArdovanServ :\x01"
            "ANN HAS 0\x01");
    ASSERT_TRUE(irc.waitFor("PRIVMSG b :\x01"
                            "ANN ANN 1 a 24 "));
    // Category 3 is accepted. The post with category 9 was refused, so only one announcement
    // exists.
    EXPECT_TRUE(irc.received.contains(" 3 Hello[#n]world\x01"));
    EXPECT_EQ(bot.announcements().size(), 1);

    irc.say(":b!b@h PRIVMSG ArdovanServ :\x01MAIL 0 0\x01");
    EXPECT_TRUE(irc.waitFor("PRIVMSG b :\x01MAIL NOMAIL\x01"));
    irc.say(":b!b@h PRIVMSG ArdovanServ :\x01MAIL SENDREQUEST\x01");
    EXPECT_TRUE(irc.waitFor("PRIVMSG b :\x01MAIL SENDOK\x01"));
}

TEST(ServiceBot, IgnoresWhatIsNotAddressedToItAndNeverEchoesLineBreaks) {
    FakeServer irc;
    ServiceBot bot(optionsFor(irc));
    ASSERT_TRUE(bot.start());
    ASSERT_TRUE(irc.waitFor("USER"));
    irc.say(":a!a@h PRIVMSG #chan :\x01INFO IP x\x01");
    irc.say(":a!a@h PRIVMSG ArdovanServ :\x01INFO IP\x01");
    irc.say(":a!a@h PRIVMSG ArdovanServ :\x01INFO IP last\x01");
    ASSERT_TRUE(irc.waitFor("IP 127.0.0.3 last"));
    // One PRIVMSG in total: the message to a channel and INFO IP without a nick got no reply.
    EXPECT_EQ(irc.received.count("PRIVMSG"), 1);
    EXPECT_EQ(servicebot::stripLineBreaks(QStringLiteral("a\r\nb")), QStringLiteral("ab"));
}

TEST(ServiceBot, TestControlsFillAndShowTheStore) {
    ServiceBot bot(BotOptions{});
    bot.clock().setSource([] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC); });
    // The final 2 is the expiry in hours, so the mail has expired two hours after the fixed clock
    // time but not one hour after. The recipient is stored as "bob" and found with either case.
    const qint32 id = bot.injectMail("alice", "Bob[DND]", "Hi:2:E", {"one", "two"}, 2);
    ASSERT_GT(id, 0);
    ASSERT_EQ(bot.injectAnnouncement("carol", 500, 0, "news"), 1);
    // The 500 hours asked for in category 0 are cut to 48.
    EXPECT_EQ(bot.announcements().value(0).hours, 48);
    ASSERT_EQ(bot.mailFor("BOB").size(), 1);
    EXPECT_TRUE(bot.mailFor("bob")[0].isExpired(bot.clock().now().addSecs(2 * 3600)));
    bot.clock().advance(3600);
    EXPECT_FALSE(bot.mailFor("bob")[0].isExpired(bot.clock().now()));

    const QString dump = bot.dumpStore();
    EXPECT_TRUE(dump.contains(QStringLiteral("mail for bob:\n  #%1 from alice").arg(id)));
    EXPECT_TRUE(dump.contains(QStringLiteral("    > one\n    > two\n")));
    EXPECT_TRUE(dump.contains(QStringLiteral(" carol 48 ")));
    EXPECT_TRUE(dump.contains(QStringLiteral(" 0 news\n")));
}
