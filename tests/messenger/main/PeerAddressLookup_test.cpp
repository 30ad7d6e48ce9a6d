// This side of the peer address lookup against a lookup service played on loopback; what goes
// to IRC shows in the control's send queue (it is not logged in).
#include "messenger/main/PeerAddressLookup.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using telvora::PeerAddressLookup;
using testsupport::waitUntil;

namespace {

// Character 1 marks the start and end of a CTCP message inside a PRIVMSG.
const QString Ctcp(QChar(1));

QString ctcp(const QString& nick, const QString& text) {
    return QStringLiteral("PRIVMSG %1 :").arg(nick) + Ctcp + text + Ctcp;
}

// A lookup service on loopback that answers each connection with a fixed text; `hangUp`
// closes after it, otherwise the connection stays open.
class LookupService : public QObject {
public:
    explicit LookupService(QByteArray answer, bool hangUp = true)
        : m_answer(std::move(answer)), m_hangUp(hangUp) {
        // Port 0 lets the system choose a free loopback port; tests read it back through
        // `serverPort()`.
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection and counts each one, so tests can check that exactly
            // one connection was made.
            while (QTcpSocket* peer = server.nextPendingConnection()) {
                ++connections;
                peer->write(m_answer);
                if (m_hangUp)
                    peer->disconnectFromHost();
            }
        });
    }
    QTcpServer server;
    int connections = 0;

private:
    QByteArray m_answer;
    bool m_hangUp;
};

struct LookupRig {
    // The clock reads `now`, so tests move time by hand when checking the ask window.
    explicit LookupRig(quint16 port) {
        lookup.setLookupPort(port);
        lookup.setClock([this] { return now; });
    }
    QStringList queued() const {
        // The send queue is split at CRLF. Its first entry is the INFO IP request that `askFor`
        // queued.
        return irc.outQueue().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    // Runs the whole exchange for bob and returns what went out after the request.
    QStringList lookUp(const QString& botText = QStringLiteral("127.0.0.1 bob")) {
        // If the bot's answer opens nothing, there is nothing to wait for. The wait's own result
        // is ignored, and callers check `finished`.
        lookup.askFor(QStringLiteral("bob"));
        lookup.botAnswered(botText);
        if (lookup.isOpen())
            waitUntil([&] { return finished.count() > 0; });
        // Drops the first queued line, the request to the bot, and returns only what went to the
        // peer.
        return queued().mid(1);
    }

    // Starts above zero so that adding a test's delay stays a plain sum.
    qint64 now = 1000;
    // Declaration order matters: `irc` needs `ctx`, `lookup` needs both, and the spy needs
    // `lookup`.
    telvora::MessengerContext ctx;
    telvora::IRCServ irc{ctx};
    PeerAddressLookup lookup{ctx, irc};
    QSignalSpy finished{&lookup, &PeerAddressLookup::finished};
};

} // namespace

TEST(PeerAddressLookup, AnswerShapesFromTheLookupService) {
    const struct {
        QByteArray answer;
        const char* address; // empty: nothing goes to the peer
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {" 127.0.0.2 \r\n", "127.0.0.2"},
        {"127.0.0.3\r\nPRIVMSG victim :more", "127.0.0.3"},
        {"::1\n", "::1"},
        {"", ""},
        {"not-an-address", ""},
        {"127.0.0.1 PRIVMSG x :y", ""},
        {"10.0.0.300", ""},
        {"fe80::1%eth0", ""},
        {QByteArray(200, '1'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        EXPECT_EQ(PeerAddressLookup::addressFromAnswer(c.answer), QLatin1String(c.address));
    }
}

TEST(PeerAddressLookup, AsksTheBotAndPassesTheServicesAnswerToThePeer) {
    // The second line of the answer is extra text. Only the address from the first line may reach
    // the peer.
    LookupService service("127.0.0.1\r\nPRIVMSG victim :injected\r\n");
    LookupRig rig(service.server.serverPort());
    rig.lookup.askFor(QStringLiteral("bob"));
    EXPECT_EQ(rig.queued(), QStringList{ctcp("ArdovanServ", "INFO IP bob")});
    // The ask is matched without regard to case: it was made for "bob" and is found as "BOB".
    EXPECT_TRUE(rig.lookup.hasAsked(QStringLiteral("BOB")));

    rig.lookup.botAnswered(QStringLiteral("127.0.0.1 Bob"));
    // The tag takes the nick as the bot spelled it, and the GIP message goes to "Bob".
    EXPECT_EQ(rig.lookup.Tag(), QStringLiteral("Bob"));
    ASSERT_TRUE(waitUntil([&] { return rig.finished.count() > 0; }));
    EXPECT_EQ(rig.queued().mid(1), QStringList{ctcp("Bob", "GIP 127.0.0.1")});
    // `finished` carries the nick and the address that was passed on.
    EXPECT_EQ(rig.finished[0], (QVariantList{"Bob", "127.0.0.1"}));
    EXPECT_FALSE(rig.lookup.isOpen());
    EXPECT_TRUE(rig.lookup.Tag().isEmpty());
    // The ask was used up: the same answer again opens nothing.
    EXPECT_FALSE(rig.lookup.hasAsked(QStringLiteral("bob")));
    rig.lookup.botAnswered(QStringLiteral("127.0.0.1 bob"));
    EXPECT_FALSE(rig.lookup.isOpen());
    EXPECT_EQ(service.connections, 1);
}

TEST(PeerAddressLookup, BotAnswersThatCountForNothing) {
    LookupService service("127.0.0.1");
    const struct {
        const char* name;
        bool ask;
        qint64 later; // ms between the ask and the bot's answer
        const char* botText;
    } cases[] = {
        {"nobody asked", false, 0, "127.0.0.1 bob"},
        {"another nick asked", true, 0, "127.0.0.1 mallory"},
        {"asked more than a minute ago", true, PeerAddressLookup::AskWindowMs, "127.0.0.1 bob"},
        {"no address", true, 0, "- bob"},
        {"no nick", true, 0, "127.0.0.1"},
        {"neither address nor host name", true, 0, "look_up!x bob"},
        {"a host name with a bad label", true, 0, "-lookup.local bob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LookupRig rig(service.server.serverPort());
        if (c.ask)
            rig.lookup.askFor(QStringLiteral("bob"));
        rig.now += c.later;
        rig.lookup.botAnswered(QLatin1String(c.botText));
        EXPECT_FALSE(rig.lookup.isOpen());
        EXPECT_EQ(rig.queued().size(), c.ask ? 1 : 0);
    }
}

TEST(PeerAddressLookup, TheBotMayNameTheServiceByHostName) {
    LookupService service("127.0.0.1\r\n");
    LookupRig rig(service.server.serverPort());
    // "localhost" resolves from the hosts file: no name server is asked.
    EXPECT_EQ(rig.lookUp(QStringLiteral("localhost bob")),
              QStringList{ctcp("bob", "GIP 127.0.0.1")});
    EXPECT_EQ(service.connections, 1);
    EXPECT_FALSE(rig.lookup.isOpen());

    const struct {
        const char* text;
        bool name;
    } names[] = {
        {"localhost", true},
        {"lookup.corvane.local", true},
        {"a-1.b2", true},
        {"", false},
        {"a..b", false},
        {"-a.b", false},
        {"a-.b", false},
        {"a b", false},
        {"a_b", false},
        {"λ.local", false},
        {"lookup.local:80", false},
    };
    // The table accepts dot-separated labels of letters, digits and inner hyphens. It rejects an
    // empty name, an empty label, a hyphen at either end of a label, spaces, underscores,
    // non-ASCII letters and a port.
    for (const auto& n : names)
        EXPECT_EQ(PeerAddressLookup::isHostName(QString::fromUtf8(n.text)), n.name) << n.text;
    // A single label of 64 characters is refused.
    EXPECT_FALSE(PeerAddressLookup::isHostName(QString(64, QLatin1Char('a'))));
    // 127 labels "a" make 253 characters; one more label is too long.
    EXPECT_TRUE(PeerAddressLookup::isHostName(QStringLiteral("a.").repeated(126) + "a"));
    EXPECT_FALSE(PeerAddressLookup::isHostName(QStringLiteral("a.").repeated(127) + "a"));
}

TEST(PeerAddressLookup, TheSocketClosesAfterTheAnswerOrATimeOut) {
    const struct {
        const char* name;
        QByteArray answer;
        bool hangUp;
        QStringList sent;
    } cases[] = {
        {"garbage", "you are 127.0.0.1", true, {}},
        {"endless line", QByteArray(500, '7'), false, {}},
        {"silent and open", "", false, {}},
        // What came before the time-out is the answer.
        {"address, no line end, left open", "127.0.0.4", false, {ctcp("bob", "GIP 127.0.0.4")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LookupService service(c.answer, c.hangUp);
        LookupRig rig(service.server.serverPort());
        // Shrinks the lookup's timers so cases where the service stays open reach the time-out
        // quickly.
        rig.lookup.setTimerScale(0.001);
        EXPECT_EQ(rig.lookUp(), c.sent);
        // Whatever ends the exchange, `finished` is emitted exactly once.
        ASSERT_EQ(rig.finished.count(), 1);
        EXPECT_FALSE(rig.lookup.isOpen());
    }
}

TEST(PeerAddressLookup, ARefusedConnectionEndsTheLookup) {
    quint16 closedPort = 0;
    {
        // The probe is closed again at the end of this block, leaving a port with no listener for
        // the lookup to be refused on.
        QTcpServer probe;
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        closedPort = probe.serverPort();
    }
    LookupRig rig(closedPort);
    EXPECT_EQ(rig.lookUp(), QStringList{});
    EXPECT_EQ(rig.finished.count(), 1);
    EXPECT_FALSE(rig.lookup.isOpen());
}
