// The IRC control against a real ngircd on loopback, with other users played by raw peers.
// Timers run at a hundredth of their length.
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "tests/support/IRCServRecorder.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RecordingRelay.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

using telvora::IRCServ;
using telvora::MessengerContext;
using testsupport::IrcPeer;
using testsupport::IRCServRecorder;
using testsupport::NgircdOptions;
using testsupport::NgircdServer;
using testsupport::RecordingRelay;
using testsupport::waitUntil;
using Timer = IRCServ::Timer;

namespace {

// The mark that opens and closes a CTCP message inside PRIVMSG or NOTICE text; the expected lines
// below wrap CTCP commands in it on both sides.
const QChar Ctcp(1);
// Joins the fields of one WHO or LIST record, so an expected record can be compared with one entry
// of the event's list as a single string.
const QChar Sep(5);

// One channel, #system, that needs the key "sekrit" to join; the third string comes back as the
// last field of the LIST record checked further down.
NgircdOptions systemChannel() {
    NgircdOptions o;
    o.channels = {{QStringLiteral("#system"), QStringLiteral("sekrit"), QStringLiteral("News")}};
    return o;
}

// Each test gets its own ngircd, a control named alice and a recorder of every event the control
// raises. Members are built in declaration order: the server first, then the context, then the
// control that takes it, then the recorder that hooks onto the control.
class IRCServNgircd : public ::testing::Test {
protected:
    explicit IRCServNgircd(const NgircdOptions& options = systemChannel()) : server(options) {
        // Every control timer fires after a hundredth of its normal length, so login steps and
        // retries fit in the tests' waits.
        irc.setTimerScale(0.01);
        irc.setNickname(QStringLiteral("alice"));
        irc.setRealName(QStringLiteral("UL:city.north"));
    }

    // A server that failed to start stops the test here with its own error text, instead of each
    // later wait running into its timeout.
    void SetUp() override { ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString(); }

    // `times` is the total number of LoginOK events to wait for, counted since the recorder began;
    // a second login after a reconnect is waited for with times = 2.
    bool login(int times = 1) {
        irc.Connect(server.host(), server.port());
        return rec.waitFor(QStringLiteral("LoginOK"), times);
    }

    // Sends a raw line and waits for the end of its reply.
    bool ask(const QString& line, const QString& endEvent) {
        // Counted before sending, so an end event left by an earlier request cannot end this wait:
        // with two WhoisReply events recorded, this one waits for a third.
        const int before = rec.count(endEvent);
        irc.SendIRC(line);
        return rec.waitFor(endEvent, before + 1);
    }

    NgircdServer server;
    MessengerContext ctx;
    IRCServ irc{ctx};
    IRCServRecorder rec{irc};
};

// A server that sends PING before it accepts the login and has no message of the day, both of
// which the first test below relies on.
class IRCServNgircdAuthPing : public IRCServNgircd {
protected:
    IRCServNgircdAuthPing() : IRCServNgircd(authPing()) {}
    static NgircdOptions authPing() {
        NgircdOptions o;
        o.requireAuthPing = true;
        o.motd.clear();
        return o;
    }
};

// The control reaches the server through a relay that the test freezes: a link that stops
// carrying packets without a close or a reset. The silent-link watch runs at a hundredth of
// its bounds, 0.6 s to the PING and 0.6 s more to the loss.
class IRCServNgircdRelay : public IRCServNgircd {
protected:
    // The control connects to the relay, which forwards to the server; Retry lets a lost link log
    // in again, and the link watch runs at a hundredth of its length.
    IRCServNgircdRelay() : relay(QHostAddress(server.host()), server.port()) {
        irc.Retry = true;
        irc.setLinkCheckScale(0.01);
    }

    void SetUp() override {
        IRCServNgircd::SetUp();
        // Without a listening relay the control would have nothing to connect to and every wait
        // would time out.
        ASSERT_TRUE(relay.isListening());
    }

    // Summed over all connections the relay carried, so pings and pongs from before and after a
    // reconnect all count.
    int pingsSent() const { return count(&RecordingRelay::Connection::toServer, "PING :"); }
    int pongsReceived() const { return count(&RecordingRelay::Connection::toClient, " PONG "); }

    // `direction` picks which recorded byte stream of each connection is searched;
    // QByteArray::count counts each occurrence of the text.
    int count(QByteArray RecordingRelay::Connection::*direction, const char* what) const {
        int n = 0;
        for (const RecordingRelay::Connection& c : relay.connections())
            n += int((c.*direction).count(what));
        return n;
    }

    RecordingRelay relay;
};

} // namespace

TEST_F(IRCServNgircdAuthPing, LogsInWithATaggedNickAndSendsWhatWaitedInOrder) {
    IrcPeer bob(QStringLiteral("bob"));
    ASSERT_TRUE(bob.login(server.host(), server.port()));

    // A long nick with a state tag: the server must accept the USER line it leads to.
    irc.setNickname(QStringLiteral("AliceFromTheNorthSide[Busy]"));
    // Sent before any connection exists, so these wait in the outgoing queue in the order given.
    irc.SendText(QStringLiteral("bob"), QStringLiteral("one"));
    irc.SendText(QStringLiteral("bob"), QStringLiteral("two"));
    irc.SendText(QStringLiteral("bob"), QStringLiteral("PING 42"), true);
    EXPECT_FALSE(irc.outQueue().isEmpty());

    // The server sends PING before it accepts the login: answered at once or no welcome.
    ASSERT_TRUE(login());
    EXPECT_TRUE(irc.LogedIn);
    const QStringList order = rec.names();
    ASSERT_GE(order.size(), 3);
    // The socket opens first, then the login steps start; anything else in the list comes after
    // these two.
    EXPECT_EQ(order.mid(0, 2), (QStringList{"SocketConnect", "Logining"}));
    EXPECT_EQ(order.count(QStringLiteral("LoginOK")), 1);
    // The welcome is the first numeric reply.
    for (const auto& e : rec.events())
        if (e.name == QStringLiteral("ServerRespond")) {
            EXPECT_EQ(e.args.value(0), QStringLiteral("1"));
            break;
        }

    EXPECT_TRUE(bob.waitForLine(QStringLiteral(" PRIVMSG bob :one$")).size() > 0);
    EXPECT_TRUE(bob.waitForLine(QStringLiteral(" PRIVMSG bob :two$")).size() > 0);
    EXPECT_TRUE(bob.waitForLine(QStringLiteral(" PRIVMSG bob :") + Ctcp + "PING 42" + Ctcp).size() >
                0);
    // Exactly three: each queued line went out once, and in the order it was queued.
    const QStringList got = bob.received().all().filter(QStringLiteral(" PRIVMSG bob :"));
    ASSERT_EQ(got.size(), 3);
    // The source prefix proves the server accepted the nick with its bracketed tag.
    EXPECT_TRUE(got[0].startsWith(QStringLiteral(":AliceFromTheNorthSide[Busy]!")));
    EXPECT_TRUE(got[0].endsWith(QStringLiteral(":one")));
    EXPECT_TRUE(got[1].endsWith(QStringLiteral(":two")));

    // Sent after the login, when the connection is already up.
    irc.SendText(QStringLiteral("bob"), QStringLiteral("three"));
    EXPECT_TRUE(bob.waitForLine(QStringLiteral(" PRIVMSG bob :three$")).size() > 0);

    // The greeting replies the owner shows; this server has no message of the day.
    ASSERT_TRUE(rec.waitFor(QStringLiteral("MOTDReceived")));
    EXPECT_EQ(rec.last("MOTDReceived").args, QStringList{"- There is no MOTD"});
    // Numeric replies that came with the greeting; the server may send more than one 005 line,
    // hence at least one.
    EXPECT_GE(rec.count("Bounced"), 1);
    EXPECT_EQ(rec.count("LocalUsers"), 1);
    EXPECT_EQ(rec.count("GlobalUsers"), 1);
}

TEST_F(IRCServNgircd, ChannelAndPrivateTrafficRaiseTheirEvents) {
    ASSERT_TRUE(login());
    IrcPeer bob(QStringLiteral("bob"));
    ASSERT_TRUE(bob.login(server.host(), server.port()));

    // The key is needed; the server echoes the channel as typed and lists names as created.
    ASSERT_TRUE(ask(QStringLiteral("JOIN #system"), QStringLiteral("ChannelKeyRequired")));
    EXPECT_EQ(rec.last("ChannelKeyRequired").args, QStringList{"#system"});
    // The join event keeps the case the client typed, while the names reply carries the channel as
    // the server created it.
    ASSERT_TRUE(ask(QStringLiteral("JOIN #System sekrit"), QStringLiteral("NamesReceived")));
    EXPECT_EQ(rec.last("YouJoinChannel").args, QStringList{"#System"});
    EXPECT_EQ(rec.last("NamesReceived").args, QStringList{"#system"});
    EXPECT_EQ(rec.last("NamesReceived").list, QStringList{"alice"});

    ASSERT_TRUE(bob.join(QStringLiteral("#system"), QStringLiteral("sekrit")));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("UserJoinChannel")));
    // Order of the arguments: channel, then the joining user's nick, user name and host.
    EXPECT_EQ(rec.last("UserJoinChannel").args,
              (QStringList{"#system", "bob", "~peer", "127.0.0.1"}));

    // A colon inside the text stays part of it.
    bob.privmsg(QStringLiteral("#system"), QStringLiteral("hello: all"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("TextArrived")));
    EXPECT_EQ(rec.last("TextArrived").args,
              (QStringList{"bob", "~peer", "127.0.0.1", "#system", "hello: all"}));
    bob.ctcp(QStringLiteral("#system"), QStringLiteral("ACTION"), QStringLiteral("waves"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SpecialTextArrived")));
    EXPECT_EQ(rec.last("SpecialTextArrived").args,
              (QStringList{"bob", "~peer", "127.0.0.1", "#system", "ACTION", "waves"}));

    bob.privmsg(QStringLiteral("alice"), QStringLiteral("psst"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("PMTextArrived")));
    EXPECT_EQ(rec.last("PMTextArrived").args, (QStringList{"bob", "~peer", "127.0.0.1", "psst"}));
    // Addressed in upper case, the message still arrives as a private one, because the server
    // matches nicks without regard to case.
    bob.ctcp(QStringLiteral("ALICE"), QStringLiteral("VERSION"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("PMSpecialTextArrived")));
    EXPECT_EQ(rec.last("PMSpecialTextArrived").args,
              (QStringList{"bob", "~peer", "127.0.0.1", "VERSION", ""}));
    // With the last argument true the notice text goes out wrapped in CTCP marks.
    irc.SendNotice(QStringLiteral("bob"), QStringLiteral("VERSION Telvora"), true);
    EXPECT_FALSE(
        bob.waitForLine(QStringLiteral("NOTICE bob :") + Ctcp + "VERSION Telvora" + Ctcp).isNull());
    bob.sendLine(QStringLiteral("NOTICE alice :") + Ctcp + "PING 7" + Ctcp);
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SpecialNoticeArrived")));
    EXPECT_EQ(rec.last("SpecialNoticeArrived").args,
              (QStringList{"bob", "~peer", "127.0.0.1", "PING", "7"}));
    bob.sendLine(QStringLiteral("NOTICE alice :plain"));
    // Argument 3 of NoticeArrived is the notice text.
    ASSERT_TRUE(waitUntil([&] { return rec.last("NoticeArrived").args.value(3) == "plain"; }));

    bob.sendLine(QStringLiteral("NICK robert"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("UserChangeNick")));
    // The old nick comes first, then the new one, then user name and host.
    EXPECT_EQ(rec.last("UserChangeNick").args,
              (QStringList{"bob", "robert", "~peer", "127.0.0.1"}));
    bob.sendLine(QStringLiteral("PART #system :later"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("UserPartChannel")));
    // After the nick change, bob's later events carry the new nick.
    EXPECT_EQ(rec.last("UserPartChannel").args,
              (QStringList{"#system", "robert", "~peer", "127.0.0.1", "later"}));
    ASSERT_TRUE(bob.join(QStringLiteral("#system"), QStringLiteral("sekrit")));
    bob.quit(QStringLiteral("gone home"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("UserQuit")));
    EXPECT_EQ(rec.last("UserQuit").args.mid(0, 3), (QStringList{"robert", "~peer", "127.0.0.1"}));
    // Only "contains" is checked, since the quit text arrives as the server forwards it, not byte
    // for byte as bob sent it.
    EXPECT_TRUE(rec.last("UserQuit").args.value(3).contains(QStringLiteral("gone home")));

    ASSERT_TRUE(ask(QStringLiteral("PRIVMSG nobody :hi"), QStringLiteral("UserNotExist")));
    EXPECT_EQ(rec.last("UserNotExist").args, QStringList{"nobody"});
    ASSERT_TRUE(ask(QStringLiteral("PART #system"), QStringLiteral("YouPartChannel")));
    EXPECT_EQ(rec.last("YouPartChannel").args, QStringList{"#system"});
}

TEST_F(IRCServNgircd, WhoWhoisAndListGiveTheirRecords) {
    ASSERT_TRUE(login());
    IrcPeer bob(QStringLiteral("bob"));
    ASSERT_TRUE(bob.login(server.host(), server.port()));
    ASSERT_TRUE(bob.join(QStringLiteral("#system"), QStringLiteral("sekrit")));

    ASSERT_TRUE(ask(QStringLiteral("WHO #system"), QStringLiteral("WHORespond")));
    const QString bobRecord = QStringList{"#system", "~peer", "127.0.0.1", server.serverName(),
                                          "bob",     "H",     "0",         "Test peer bob"}
                                  .join(Sep);
    EXPECT_EQ(rec.last("WHORespond").list, QStringList{bobRecord});

    ASSERT_TRUE(ask(QStringLiteral("WHOIS bob"), QStringLiteral("WhoisReply")));
    auto whois = rec.last("WhoisReply");
    EXPECT_EQ(whois.args, QStringList{"bob"});
    // The WHOIS record has nine fields in a fixed order; field 5 is the away text, "-" while the
    // user is not away.
    ASSERT_EQ(whois.list.size(), 9);
    EXPECT_EQ(whois.list.mid(0, 4),
              (QStringList{"~peer", "127.0.0.1", "Test peer bob", "#system"}));
    EXPECT_EQ(whois.list[4], server.serverName() + QStringLiteral(", Telvora test server"));
    EXPECT_EQ(whois.list[5], QStringLiteral("-"));
    // The server filled this field, so it differs from the "0" a missing reply leaves.
    EXPECT_NE(whois.list[7], QStringLiteral("0"));
    EXPECT_EQ(whois.list[8], QStringLiteral("is a Normal User"));

    // Away: the reason reaches both the away event and the WHOIS record.
    bob.sendLine(QStringLiteral("AWAY :out for lunch"));
    // Waiting for the server's 306 makes sure the away state is stored before WHOIS asks about it.
    ASSERT_FALSE(bob.waitForLine(QStringLiteral(" 306 ")).isNull());
    ASSERT_TRUE(ask(QStringLiteral("WHOIS bob"), QStringLiteral("WhoisReply")));
    EXPECT_EQ(rec.last("WhoisReply").list.value(5), QStringLiteral("out for lunch"));
    // The 301 reply inside the WHOIS also raised its own away event.
    EXPECT_EQ(rec.last("UserIsAway").args, (QStringList{"bob", "out for lunch"}));

    ASSERT_TRUE(ask(QStringLiteral("LIST"), QStringLiteral("ChannelListReply")));
    EXPECT_TRUE(
        rec.last("ChannelListReply").list.contains(QStringList{"#system", "1", "News"}.join(Sep)));

    ASSERT_TRUE(ask(QStringLiteral("AWAY :busy"), QStringLiteral("YourAwayState")));
    EXPECT_EQ(rec.last("YourAwayState").args, QStringList{"true"});
}

TEST_F(IRCServNgircd, ModeAndNickChangesWaitForTheServer) {
    ASSERT_TRUE(login());
    ASSERT_TRUE(rec.waitFor(QStringLiteral("MOTDReceived")));
    EXPECT_TRUE(rec.last("MOTDReceived")
                    .args.value(0)
                    .contains(QStringLiteral("Welcome to the test server")));
    irc.setUserMode(2);
    // The requested mode is not stored yet; it is stored only when the server confirms the change.
    EXPECT_EQ(irc.UserMode(), 0);
    ASSERT_TRUE(rec.waitFor(QStringLiteral("YouChangedMode")));
    EXPECT_EQ(rec.last("YouChangedMode").args, QStringList{"2"});
    EXPECT_EQ(irc.UserMode(), 2);

    irc.setNickname(QStringLiteral("alice[Away]"));
    // Likewise the nick stays the old one until the server confirms the change.
    EXPECT_EQ(irc.Nickname(), QStringLiteral("alice"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("YouChangeNick")));
    EXPECT_EQ(irc.Nickname(), QStringLiteral("alice[Away]"));

    IrcPeer other(QStringLiteral("carol"));
    ASSERT_TRUE(other.login(server.host(), server.port()));
    // carol is already logged in, so asking for that nick gets the in-use reply.
    ASSERT_TRUE(ask(QStringLiteral("NICK carol"), QStringLiteral("NicknameInUse")));
}

TEST_F(IRCServNgircd, QuitClosesTheConnectionAndTheOwnerHearsOnce) {
    ASSERT_TRUE(login());
    IrcPeer bob(QStringLiteral("bob"));
    ASSERT_TRUE(bob.login(server.host(), server.port()));
    ASSERT_TRUE(bob.join(QStringLiteral("#system"), QStringLiteral("sekrit")));
    ASSERT_TRUE(ask(QStringLiteral("JOIN #system sekrit"), QStringLiteral("NamesReceived")));
    irc.Disconnect(QStringLiteral("bye now"));
    // Checked right after the call: the disconnect event has already been raised, and only once.
    EXPECT_EQ(rec.count("SocketDisconnect"), 1);
    EXPECT_FALSE(irc.Connected);
    // bob shares the channel, so he sees alice's QUIT, and it carries the reason she gave.
    EXPECT_FALSE(bob.waitForLine(QStringLiteral("^:alice!\\S+ QUIT :.*bye now")).isNull());
}

TEST_F(IRCServNgircd, ReconnectsAfterAServerRestartOnlyWhileRetryIsOn) {
    irc.Retry = true;
    ASSERT_TRUE(login());
    server.stop();
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SocketDisconnect")));
    // With Retry on, losing the server arms the retry timer.
    EXPECT_TRUE(irc.isTimerActive(Timer::Retry));
    // Retries fail while the server is down and go on.
    ASSERT_TRUE(rec.waitFor(QStringLiteral("AutoRetryConnection"), 2));
    EXPECT_GE(rec.count("SocketError"), 1);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    // Up to 10 s, since the next retry has to come after the restart.
    ASSERT_TRUE(rec.waitFor(QStringLiteral("LoginOK"), 2, 10000));
    // The retry timer stops once the login succeeds.
    EXPECT_FALSE(irc.isTimerActive(Timer::Retry));

    irc.Retry = false;
    const int disconnects = rec.count("SocketDisconnect");
    server.stop();
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SocketDisconnect"), disconnects + 1));
    // Nothing is left to open the connection again.
    EXPECT_FALSE(irc.isTimerActive(Timer::Retry));
    EXPECT_FALSE(irc.Connected);
    ASSERT_TRUE(server.start());
    EXPECT_EQ(rec.count("LoginOK"), 2);
}

TEST_F(IRCServNgircdRelay, AFrozenLinkIsLostWithinTheBoundAndTheLoginComesBackWithIt) {
    irc.Connect(relay.host(), relay.port());
    ASSERT_TRUE(rec.waitFor(QStringLiteral("LoginOK")));
    IrcPeer bob(QStringLiteral("bob"));
    ASSERT_TRUE(bob.login(server.host(), server.port()));

    // A live link that stays silent is pinged, and the answer keeps it: the watch starts over
    // and pings again after the next silence.
    ASSERT_TRUE(waitUntil([&] { return pongsReceived() >= 2; }));
    EXPECT_EQ(rec.count("SocketDisconnect"), 0);
    EXPECT_TRUE(irc.LogedIn);

    // The link freezes: no close, no reset, only silence.
    relay.setFrozen(true);
    const int pingsBefore = pingsSent();
    // The 5 s bound is well above the 1.2 s that ping and loss take at this scale.
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SocketDisconnect"), 1, 5000));
    EXPECT_GT(pingsSent(), pingsBefore);
    // The loss is reported as a socket error with this code and text before the disconnect.
    EXPECT_EQ(rec.last("SocketError").args, (QStringList{"10060", "Connection timed out"}));
    EXPECT_FALSE(irc.Connected);
    EXPECT_FALSE(irc.LogedIn);
    EXPECT_FALSE(irc.isTimerActive(Timer::Ping));
    // Neither watch timer keeps running on a lost link.
    EXPECT_FALSE(irc.isTimerActive(Timer::PingTimeout));

    // What is said while the link is down waits for the next login.
    irc.SendText(QStringLiteral("bob"), QStringLiteral("said while away"));
    relay.setFrozen(false);
    ASSERT_TRUE(rec.waitFor(QStringLiteral("LoginOK"), 2, 10000));
    // Once the relay carries packets again, the retry logs in and the queued line goes out after
    // that login.
    EXPECT_FALSE(bob.waitForLine(QStringLiteral(" PRIVMSG bob :said while away$")).isNull());
}
