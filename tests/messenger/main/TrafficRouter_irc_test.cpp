// The main window's traffic handling against a real ngircd on loopback: other members are raw
// peers, the service bot is either the stand-in bot or a raw peer that plays it.
#include "messenger/main/TrafficRouter.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "messenger/main/PeerAddressLookup.h"
#include "messenger/core/PeerAddressWait.h"
#include "servicebot/ServiceBot.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RoutingRig.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using telvora::TrafficRouter;
using testsupport::IrcPeer;
using testsupport::NgircdServer;
using testsupport::RoutingRig;
using testsupport::waitUntil;

namespace {

const QString Ctcp(QChar(1));

// A line that ends in the CTCP-quoted `text` sent with `command` to `nick`.
QString ctcpLine(const QString& command, const QString& nick, const QString& text) {
    return QStringLiteral(" %1 %2 :").arg(command, nick) +
           QRegularExpression::escape(Ctcp + text + Ctcp) + QLatin1Char('$');
}

// A messenger logged in as `nick`, its timers running a hundred times faster.
struct Messenger : RoutingRig {
    Messenger(const NgircdServer& server, const QString& nick) {
        irc.setTimerScale(0.01);
        irc.setNickname(nick);
        irc.setRealName(QStringLiteral("UL:city.north"));
        irc.Connect(server.host(), server.port());
    }
    bool loggedIn() {
        return waitUntil([&] { return irc.LogedIn; });
    }
    bool waitJournal(const QString& entry) {
        return waitUntil([&] { return journal.contains(entry); });
    }
    // Joins and waits until the server has confirmed it with the names list.
    bool join(const QString& channel) {
        irc.SendIRC(QStringLiteral("JOIN ") + channel);
        const QRegularExpression listed(QStringLiteral("users: Add\\|@?%1\\|.*")
                                            .arg(QRegularExpression::escape(irc.Nickname())));
        return waitUntil([&] { return journal.indexOf(listed) >= 0; });
    }
    // The journal without the copies of every server line (hub messages 1012 and 1013).
    QStringList traffic() const {
        QStringList kept;
        for (const QString& entry : journal) {
            if (!entry.startsWith(QLatin1String("hub 1012 ")) &&
                !entry.startsWith(QLatin1String("hub 1013 ")))
                kept << entry;
        }
        return kept;
    }
};

class TrafficNgircd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        ASSERT_TRUE(alice.loggedIn());
        ASSERT_TRUE(bob.login(server.host(), server.port()));
    }

    // Lines are handled in the order they come: once the peer's PING is answered, everything
    // it sent before has been handled.
    bool settled(IrcPeer& peer) {
        const QString token = QStringLiteral("sync%1").arg(++m_sync);
        peer.ctcp(QStringLiteral("alice"), QStringLiteral("PING"), token);
        return !peer.waitForLine(ctcpLine("NOTICE", peer.nick(), "PING " + token)).isNull();
    }

    NgircdServer server;
    Messenger alice{server, QStringLiteral("alice")};
    IrcPeer bob{QStringLiteral("bob")};
    int m_sync = 0;
};

} // namespace

TEST_F(TrafficNgircd, AnswersClientQueriesWithCtcpNotices) {
    const struct {
        const char* command;
        const char* args;
        QString reply; // a regular expression for the reply's text
    } cases[] = {
        {"PING", "12345", "PING 12345"},
        {"VERSION", "", "VERSION tqIRC v\\d+\\.\\d+\\.\\d+ \\S.*"},
        {"TIME", "", "TIME \\S.*\\d\\d:\\d\\d:\\d\\d"},
        {"FINGER", "", "FINGER alice\\. Unknown idle time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        bob.ctcp(QStringLiteral("alice"), QLatin1String(c.command), QLatin1String(c.args));
        const QString line = bob.waitForLine(QStringLiteral("^:alice!\\S+ NOTICE bob :") + Ctcp +
                                             c.reply + Ctcp + QLatin1Char('$'));
        EXPECT_FALSE(line.isNull()) << bob.received().pending().join('\n').toStdString();
    }
    EXPECT_EQ(alice.traffic(), QStringList{});
}

TEST_F(TrafficNgircd, BusyAndIgnoredSendersGetTheirActionsAndNothingElse) {
    IrcPeer bot(QStringLiteral("ArdovanServ"));
    ASSERT_TRUE(bot.login(server.host(), server.port()));
    const QString busy = TrafficRouter::busyAnswer();
    const QString ignores = TrafficRouter::ignoreAnswer();
    const struct {
        const char* name;
        bool busy;
        const char* ignoreList;
        bool fromBot;
        const char* command; // empty: plain text
        const char* text;
        QString answer;        // the CTCP action the sender gets, empty for none
        const char* delivered; // the journal entry, empty for none
    } cases[] = {
        {"text", false, "", false, "", "hi", "", "pm bob: PMArrived:hi|"},
        {"text while busy", true, "", false, "", "hi", busy, ""},
        {"query while busy", true, "", false, "VERSION", "", busy, ""},
        {"text while ignored", false, "BOB@", false, "", "hi", ignores, ""},
        {"query while ignored", false, "x@Bob@", false, "PING", "1", ignores, ""},
        {"busy beats ignored", true, "BOB@", false, "", "hi", busy, ""},
        {"bot mail while busy", true, "", true, "MAIL", "NOMAIL", "", "mail: NOMAIL"},
        {"bot announcement while busy", true, "", true, "ANN", "NO", "", "ann: NO"},
        {"mail from a user", false, "", false, "MAIL", "NOMAIL", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IrcPeer& from = c.fromBot ? bot : bob;
        alice.journal.clear();
        alice.busy = c.busy;
        alice.ctx.globals().IgnoreList = QLatin1String(c.ignoreList);
        if (*c.command)
            from.ctcp(QStringLiteral("alice"), QLatin1String(c.command), QLatin1String(c.text));
        else
            from.privmsg(QStringLiteral("alice"), QLatin1String(c.text));
        // Wait until alice has handled it before she stops being busy or ignoring.
        if (!c.answer.isEmpty()) {
            EXPECT_FALSE(from.waitForLine(ctcpLine("PRIVMSG", from.nick(), c.answer)).isNull());
        } else if (*c.delivered) {
            EXPECT_TRUE(alice.waitJournal(QLatin1String(c.delivered)));
        }
        alice.busy = false;
        alice.ctx.globals().IgnoreList.clear();
        ASSERT_TRUE(settled(from));
        const QStringList want =
            *c.delivered ? QStringList{QLatin1String(c.delivered)} : QStringList{};
        EXPECT_EQ(alice.journal.filter(QRegularExpression("^(pm|mail|ann)")), want);
        EXPECT_FALSE(from.received().has(QStringLiteral("ACTION")))
            << from.received().pending().join('\n').toStdString();
    }
}

TEST_F(TrafficNgircd, UserCommandsGoToTheHubAndSystemCommandsFromTheSystemChannel) {
    bob.ctcp(QStringLiteral("alice"), QStringLiteral("_foo"), QStringLiteral("bar baz"));
    ASSERT_TRUE(alice.waitJournal("hub 1004 IRC: foo|bob|bar baz"));
    EXPECT_EQ(alice.traffic(),
              (QStringList{"pm bob: PMArrived:bar baz|_foo", "hub 1004 IRC: foo|bob|bar baz"}));

    ASSERT_TRUE(alice.join(QStringLiteral("#system")));
    ASSERT_TRUE(bob.join(QStringLiteral("#system")));
    ASSERT_TRUE(alice.waitJournal("users: Add|bob|#system"));
    alice.journal.clear();
    bob.ctcp(QStringLiteral("#system"), QStringLiteral("ACTION"), QStringLiteral("waves"));
    bob.privmsg(QStringLiteral("#system"), QStringLiteral("plain"));
    bob.ctcp(QStringLiteral("#system"), QStringLiteral("_update"), QStringLiteral("now"));
    ASSERT_TRUE(alice.waitJournal("hub 1001 IRC: update|now|bob"));
    EXPECT_EQ(alice.traffic(), QStringList{"hub 1001 IRC: update|now|bob"});
}

TEST_F(TrafficNgircd, NoticesFollowTheLocalDeliveryInTheServersOrder) {
    alice.openChannel(QStringLiteral("#a"));
    ASSERT_TRUE(alice.join(QStringLiteral("#a")));
    alice.journal.clear();

    ASSERT_TRUE(bob.join(QStringLiteral("#A")));
    bob.privmsg(QStringLiteral("#a"), QStringLiteral("hello"));
    bob.sendLine(QStringLiteral("NICK robert"));
    bob.sendLine(QStringLiteral("PART #a :later"));
    ASSERT_TRUE(alice.waitJournal("hub 1009 IRC: #a|robert"));

    EXPECT_EQ(alice.traffic(), (QStringList{
                                   "chan #a: UserJoin:bob",
                                   "users: Add|bob|#A",
                                   "hub 1008 IRC: #A|bob",
                                   "chan #a: PMArrived:bob|hello|",
                                   "hub 1005 IRC: #a|bob|hello",
                                   "users: Rename|bob|robert",
                                   "chan #a: UserRename:bob|robert",
                                   "hub 1011 IRC: bob|robert",
                                   "chan #a: UserLeft:robert",
                                   "users: Part|robert|#a",
                                   "hub 1009 IRC: #a|robert",
                               }))
        << alice.journal.join('\n').toStdString();
    // Every server line went to the hub as well, before its own handling.
    const qsizetype relay = alice.journal.indexOf(
        QRegularExpression(QStringLiteral("hub 1013 IRC: PART\\|#a.*\\|later")));
    EXPECT_GE(relay, 0);
    EXPECT_LT(relay, alice.journal.indexOf("chan #a: UserLeft:robert"));
}

TEST_F(TrafficNgircd, PeerAddressLookupRunsFromWipToGipThroughTheServiceBot) {
    servicebot::BotOptions options;
    options.port = server.port();
    options.lookupAddress = QHostAddress(QStringLiteral("127.0.0.3"));
    options.lookupPort = 0;
    servicebot::ServiceBot bot(options);
    ASSERT_TRUE(bot.start());
    ASSERT_TRUE(waitUntil([&] { return bot.isLoggedIn(); }));
    alice.router.lookup().setLookupPort(bot.lookupPort());

    // carol wants to send alice a file: her send dialog asks alice for her address and waits.
    Messenger carol(server, QStringLiteral("carol"));
    ASSERT_TRUE(carol.loggedIn());
    QSignalSpy resolved(&carol.ctx.peerAddressWait(), &telvora::PeerAddressWait::addressResolved);
    QSignalSpy aliceDone(&alice.router.lookup(), &telvora::PeerAddressLookup::finished);
    carol.ctx.peerAddressWait().awaitAddress(QStringLiteral("alice"));
    carol.irc.SendText(QStringLiteral("alice"), QStringLiteral("WIP"), true);

    // The address is the one alice connected from, as the service saw it.
    ASSERT_TRUE(waitUntil([&] { return resolved.count() == 1; }));
    EXPECT_EQ(resolved[0][0].toString(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(carol.ctx.peerAddressWait().AwaitingPeerAddress());
    ASSERT_EQ(aliceDone.count(), 1);
    EXPECT_EQ(aliceDone[0], (QVariantList{"carol", "127.0.0.1"}));
    EXPECT_FALSE(alice.router.lookup().isOpen());
}

TEST_F(TrafficNgircd, AForgedAddressReplyForANickNeverAskedIsIgnored) {
    // The bot is played by a raw peer; the lookup service by a listener that counts visits.
    IrcPeer bot(QStringLiteral("ArdovanServ"));
    ASSERT_TRUE(bot.login(server.host(), server.port()));
    QTcpServer service;
    ASSERT_TRUE(service.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    int visits = 0;
    QObject::connect(&service, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = service.nextPendingConnection()) {
            ++visits;
            s->write("127.0.0.1\r\n");
            s->disconnectFromHost();
        }
    });
    alice.router.lookup().setLookupPort(service.serverPort());

    bot.ctcp(QStringLiteral("alice"), QStringLiteral("IP"), QStringLiteral("127.0.0.1 bob"));
    // From anyone but the bot the reply counts for nothing either, even for a nick that asked.
    bob.ctcp(QStringLiteral("alice"), QStringLiteral("WIP"));
    ASSERT_FALSE(bot.waitForLine(ctcpLine("PRIVMSG", "ArdovanServ", "INFO IP bob")).isNull());
    IrcPeer mallory(QStringLiteral("mallory"));
    ASSERT_TRUE(mallory.login(server.host(), server.port()));
    mallory.ctcp(QStringLiteral("alice"), QStringLiteral("IP"), QStringLiteral("127.0.0.1 bob"));
    ASSERT_TRUE(settled(mallory));
    ASSERT_TRUE(settled(bot));
    EXPECT_EQ(visits, 0);
    EXPECT_FALSE(alice.router.lookup().isOpen());

    // The bot's answer for the nick that asked runs the lookup once.
    bot.ctcp(QStringLiteral("alice"), QStringLiteral("IP"), QStringLiteral("127.0.0.1 bob"));
    EXPECT_FALSE(bob.waitForLine(ctcpLine("PRIVMSG", "bob", "GIP 127.0.0.1")).isNull());
    EXPECT_EQ(visits, 1);
    bot.ctcp(QStringLiteral("alice"), QStringLiteral("IP"), QStringLiteral("127.0.0.1 bob"));
    ASSERT_TRUE(settled(bot));
    EXPECT_EQ(visits, 1);
    EXPECT_FALSE(bob.received().has(QStringLiteral("GIP")));
}
