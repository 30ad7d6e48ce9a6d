// The IRC control against a scripted server on loopback: exact lines, odd input and timing
// paths a real server does not produce on demand. Timers run at a hundredth of their length.
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/SlicedWork.h"
#include "tests/support/IRCServRecorder.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/ScriptedIrcServer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QTest>

using telvora::IRCServ;
using telvora::MessengerContext;
using testsupport::IRCServRecorder;
using testsupport::ScriptedIrcServer;
using Timer = IRCServ::Timer;

namespace {

const QChar Ctcp(1);
const QChar Sep(5);

class IRCServScripted : public ::testing::Test {
protected:
    IRCServScripted() {
        irc.setTimerScale(0.01);
        irc.setNickname(QStringLiteral("me"));
        irc.setRealName(QStringLiteral("UL:city.north"));
    }

    // Opens the socket and waits for the NICK line.
    bool connectOnly() {
        irc.Connect(server.host(), server.port());
        return !server.waitForLine(QStringLiteral("^NICK ")).isNull();
    }

    // Connects, lets the login steps send USER and welcomes the client.
    bool login() {
        if (!connectOnly() || server.waitForLine(QStringLiteral("^USER ")).isNull())
            return false;
        server.reply(1, irc.Nickname(), QStringLiteral(":Welcome"));
        return rec.waitFor(QStringLiteral("LoginOK"));
    }

    // Sends `line` and waits until the control has handled it: lines are handled in order, so
    // once the PING behind it is answered, the line's events have been raised.
    void feed(const QString& line) {
        static int n = 0;
        const QString token = QStringLiteral("sync%1").arg(++n);
        server.sendLine(line);
        server.sendLine(QStringLiteral("PING :") + token);
        ASSERT_FALSE(
            server.waitForLine(QStringLiteral("^PONG :") + token + QLatin1Char('$')).isNull())
            << line.toStdString();
    }

    // Events raised by `line`, without the generic ServerRespond/ServerStrRespond.
    QStringList eventsOf(const QString& line) {
        rec.clear();
        feed(line);
        return rec.names();
    }

    MessengerContext ctx;
    IRCServ irc{ctx};
    IRCServRecorder rec{irc};
    ScriptedIrcServer server;
};

} // namespace

TEST_F(IRCServScripted, FreshControlHasItsDefaults) {
    MessengerContext c;
    IRCServ fresh(c);
    const QRegularExpression nick(QStringLiteral("^User(\\d+)$"));
    const auto m = nick.match(fresh.Nickname());
    ASSERT_TRUE(m.hasMatch()) << fresh.Nickname().toStdString();
    EXPECT_LE(m.captured(1).toInt(), 254);
    EXPECT_EQ(fresh.RealName(), fresh.Nickname());
    EXPECT_EQ(fresh.connectHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(fresh.connectPort(), QStringLiteral("6667"));
    EXPECT_FALSE(fresh.Connected);
    EXPECT_FALSE(fresh.LogedIn);
    EXPECT_FALSE(fresh.Retry);
    EXPECT_TRUE(fresh.Pass.isEmpty());
    EXPECT_EQ(fresh.UserMode(), 0);
    for (Timer t :
         {Timer::DataPop, Timer::Send, Timer::Login, Timer::NickChangeEnforce, Timer::Retry})
        EXPECT_FALSE(fresh.isTimerActive(t));
}

TEST_F(IRCServScripted, LogsInWithNickThenUserThenPassAndOnlyOnWelcome) {
    irc.Pass = QStringLiteral("secret");
    ASSERT_TRUE(connectOnly());
    EXPECT_TRUE(irc.Connected);
    EXPECT_FALSE(irc.LogedIn);
    EXPECT_EQ(rec.names(), (QStringList{"SocketConnect", "Logining"}));
    EXPECT_EQ(server.waitForLine(QStringLiteral("^USER ")),
              QStringLiteral("USER me 0 * :UL:city.north"));
    EXPECT_EQ(server.waitForLine(QStringLiteral("^PASS ")), QStringLiteral("PASS secret"));
    // The third tick stops the steps.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !irc.isTimerActive(Timer::Login); }, 5000));
    EXPECT_EQ(irc.loginStep(), 0);
    EXPECT_EQ(server.received().all().mid(0, 3),
              (QStringList{"NICK me", "USER me 0 * :UL:city.north", "PASS secret"}));
    EXPECT_FALSE(irc.LogedIn);
    EXPECT_EQ(rec.count(QStringLiteral("LoginOK")), 0);

    server.reply(1, QStringLiteral("me"), QStringLiteral(":Welcome"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("LoginOK")));
    EXPECT_TRUE(irc.LogedIn);
    // Nothing was queued before the welcome, so the send tick has nothing to do.
    EXPECT_FALSE(irc.isTimerActive(Timer::Send));
    EXPECT_FALSE(irc.isTimerActive(Timer::Retry));
}

TEST_F(IRCServScripted, UserLineCarriesModeNumberAndAUserNameServersAccept) {
    struct Case {
        qint32 userMode;
        QString nick;
        QString expected;
    };
    const Case cases[] = {
        {0, "me", "USER me 0 * :UL:city.north"},
        {2, "me", "USER me 8 * :UL:city.north"},
        {4, "me", "USER me 4 * :UL:city.north"},
        {6, "me", "USER me 12 * :UL:city.north"},
        {1 | 16, "me", "USER me 0 * :UL:city.north"},
        // A state tag must not break the login: the user name drops what servers refuse.
        {0, "Nick[Busy]", "USER NickBusy 0 * :UL:city.north"},
        {0, "[]", "USER user 0 * :UL:city.north"},
    };
    int connections = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        irc.setUserMode(c.userMode);
        irc.setNickname(c.nick);
        irc.Connect(server.host(), server.port());
        ASSERT_TRUE(server.waitForConnection(++connections));
        EXPECT_EQ(server.waitForLine(QStringLiteral("^NICK ")), QStringLiteral("NICK ") + c.nick);
        EXPECT_EQ(server.waitForLine(QStringLiteral("^USER ")), c.expected);
    }
    // No password, no PASS line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !irc.isTimerActive(Timer::Login); }, 5000));
    EXPECT_FALSE(server.received().has(QStringLiteral("^PASS")));
}

TEST_F(IRCServScripted, QueuedLinesGoOutAfterWelcomeAndLaterLinesGoAtOnce) {
    irc.setTimerScale(1.0); // one queued line per 100 ms, so the order below is certain
    irc.SendText(QStringLiteral("#a"), QStringLiteral("one"));
    irc.SendNotice(QStringLiteral("bob"), QStringLiteral("VERSION x"), true);
    EXPECT_EQ(irc.outQueue(), QStringLiteral("PRIVMSG #a :one\r\nNOTICE bob :") + Ctcp +
                                  "VERSION x" + Ctcp + "\r\n");
    QObject::connect(&irc, &IRCServ::LoginOK, [&] {
        irc.SendText(QStringLiteral("bob"), QStringLiteral("ACTION now"), true);
    });
    ASSERT_TRUE(connectOnly());
    // A line sent before the welcome waits even on an open socket.
    irc.SendText(QStringLiteral("#a"), QStringLiteral("two"));
    server.reply(1, QStringLiteral("me"), QStringLiteral(":Welcome"));
    ASSERT_FALSE(server.waitForLine(QStringLiteral("two$")).isNull());
    const QStringList sent =
        server.received().all().filter(QRegularExpression("^(PRIVMSG|NOTICE)"));
    EXPECT_EQ(sent, (QStringList{QStringLiteral("PRIVMSG bob :") + Ctcp + "ACTION now" + Ctcp,
                                 "PRIVMSG #a :one",
                                 QStringLiteral("NOTICE bob :") + Ctcp + "VERSION x" + Ctcp,
                                 "PRIVMSG #a :two"}));
    EXPECT_TRUE(irc.outQueue().isEmpty());
    // The send tick stops with the last queued line: it would poll an empty queue.
    EXPECT_FALSE(irc.isTimerActive(Timer::Send));
}

TEST_F(IRCServScripted, LinesQueuedWhileDisconnectedSurviveUntilTheNextLogin) {
    ASSERT_TRUE(login());
    server.closeClient();
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SocketDisconnect")));
    irc.SendText(QStringLiteral("#a"), QStringLiteral("later"));
    EXPECT_EQ(irc.outQueue(), QStringLiteral("PRIVMSG #a :later\r\n"));
    ASSERT_TRUE(login());
    EXPECT_FALSE(server.waitForLine(QStringLiteral("^PRIVMSG #a :later$")).isNull());
}

TEST_F(IRCServScripted, DirectLineWithoutConnectionReportsAndSendsNothing) {
    testsupport::PromptRecorder prompts;
    prompts.script(platform::ui::PromptAnswer::Retry);
    prompts.script(platform::ui::PromptAnswer::Ignore);
    irc.SendIRC(QStringLiteral("NICK x"), true);
    ASSERT_EQ(prompts.asked().size(), 2u); // Retry tried once more
    EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("Socket is not connected!")));
    EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("Number: 16776961")));
    EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("Source: IRCServ")));
    EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("Function:SendIRC")));
    EXPECT_TRUE(irc.outQueue().isEmpty());
    // Without DirectData the line is kept for later instead.
    irc.SendIRC(QStringLiteral("JOIN #a"));
    EXPECT_EQ(prompts.asked().size(), 2u);
    EXPECT_EQ(irc.outQueue(), QStringLiteral("JOIN #a\r\n"));
}

TEST_F(IRCServScripted, NoLineBreakOrNulLeavesInsideALine) {
    ASSERT_TRUE(login());
    irc.SendText(QStringLiteral("bo\r\nb"), QStringLiteral("hi\r\nQUIT :x") + QChar(0) + "!");
    irc.SendNotice(QStringLiteral("bob"), QStringLiteral("a\nb"), true);
    irc.SendIRC(QStringLiteral("PRIVMSG bob :first\r\nQUIT :gone"));
    irc.SendIRC(QStringLiteral("PRIVMSG bob :nul") + QChar(0) + "JOIN #x");
    irc.Disconnect(QStringLiteral("bye\r\nJOIN #y"));
    ASSERT_TRUE(server.waitForClientGone());
    const QStringList after = server.received().all().mid(2);
    EXPECT_EQ(after, (QStringList{"PRIVMSG bob :hiQUIT :x!",
                                  QStringLiteral("NOTICE bob :") + Ctcp + "ab" + Ctcp,
                                  "PRIVMSG bob :first", "PRIVMSG bob :nul", "QUIT :byeJOIN #y"}));
}

TEST_F(IRCServScripted, EachServerLineRaisesItsEvent) {
    ASSERT_TRUE(login());
    struct Case {
        QString line;
        QStringList events;
        QStringList firstArgs; // arguments of the first event
    };
    const QString pm = QStringLiteral(":bob!bu@bh PRIVMSG me :");
    const Case cases[] = {
        {":s 005 me CHARSET=UTF-8 :are supported", {"Bounced"}, {"are supported"}},
        {":s 265 me 1 1 :Current local users: 1", {"LocalUsers"}, {"Current local users: 1"}},
        {":s 266 me 1 1 :Current global users: 1", {"GlobalUsers"}, {"Current global users: 1"}},
        // The away user is parameter 1; parameter 0 is our own nick.
        {":s 301 me bob :gone fishing", {"UserIsAway"}, {"bob", "gone fishing"}},
        {":s 305 me :back", {"YourAwayState"}, {"false"}},
        {":s 306 me :away", {"YourAwayState"}, {"true"}},
        {":s 401 me ghost :No such nick", {"UserNotExist"}, {"ghost"}},
        // A refused line says nothing about our membership: only the router shows it.
        {":s 404 me #x :Cannot send", {}, {}},
        {":s 442 me #x :Not on channel", {"YouAreNotInThisChannel"}, {"#x"}},
        {":s 431 me :No nickname given", {"NicknameError"}, {"No nickname given"}},
        {":s 432 me b@d :Erroneous nickname", {"NicknameError"}, {"Erroneous nickname"}},
        {":s 473 me #inv :Cannot join", {"ChannelInvitationOnly"}, {"#inv"}},
        {":s 474 me #ban :Cannot join", {"ChannelBanned"}, {"#ban"}},
        {":s 475 me #key :Cannot join", {"ChannelKeyRequired"}, {"#key"}},
        {":s 927 me #sys :already", {"AlreadyInChannel"}, {"#sys"}},
        {":s 999 me :unknown", {}, {}},
        {":s FOO me :unknown", {}, {}},
        {":ME!u@h JOIN :#c", {"YouJoinChannel"}, {"#c"}},
        {":bob!bu@bh JOIN :#c", {"UserJoinChannel"}, {"#c", "bob", "bu", "bh"}},
        // A JOIN whose channel is not trailing text hands an empty channel.
        {":bob!bu@bh JOIN #c", {"UserJoinChannel"}, {"", "bob", "bu", "bh"}},
        {":me!u@h PART #c :bye", {"YouPartChannel"}, {"#c"}},
        {":bob!bu@bh PART #c :bye", {"UserPartChannel"}, {"#c", "bob", "bu", "bh", "bye"}},
        {":bob!bu@bh PART :#c", {"UserPartChannel"}, {"", "bob", "bu", "bh", "#c"}},
        {":bob!bu@bh QUIT :Quit: off", {"UserQuit"}, {"bob", "bu", "bh", "Quit: off"}},
        {":bob!bu@bh NICK :robert", {"UserChangeNick"}, {"bob", "robert", "bu", "bh"}},
        // A NICK without a new nick is malformed: no window, table or list may take "".
        {":bob!bu@bh NICK :", {}, {}},
        {":bob!bu@bh NICK", {}, {}},
        {":bob!bu@bh NICK :  ", {}, {}},
        {":me!u@h NICK :", {}, {}},
        {pm + "hello :)", {"PMTextArrived"}, {"bob", "bu", "bh", "hello :)"}},
        {pm + Ctcp + "VERSION" + Ctcp,
         {"PMSpecialTextArrived"},
         {"bob", "bu", "bh", "VERSION", ""}},
        {pm + Ctcp + "_lookup 10.0.0.1 x" + Ctcp,
         {"PMSpecialTextArrived"},
         {"bob", "bu", "bh", "_lookup", "10.0.0.1 x"}},
        {":bob!bu@bh PRIVMSG #c :hi all", {"TextArrived"}, {"bob", "bu", "bh", "#c", "hi all"}},
        {":bob!bu@bh PRIVMSG #c :" + QString(Ctcp) + "ACTION waves" + Ctcp,
         {"SpecialTextArrived"},
         {"bob", "bu", "bh", "#c", "ACTION", "waves"}},
        // Empty texts raise nothing beyond the generic event.
        {":bob!bu@bh PRIVMSG #c :", {}, {}},
        {":bob!bu@bh PRIVMSG me :", {}, {}},
        {":bob!bu@bh NOTICE me :note", {"NoticeArrived"}, {"bob", "bu", "bh", "note"}},
        {":bob!bu@bh NOTICE #c :note", {"NoticeArrived"}, {"bob", "bu", "bh", "note"}},
        {":bob!bu@bh NOTICE me :" + QString(Ctcp) + "VERSION Telvora 3" + Ctcp,
         {"SpecialNoticeArrived"},
         {"bob", "bu", "bh", "VERSION", "Telvora 3"}},
        {":op!ou@oh KICK #c me :flooding",
         {"YouAreKicked", "YouPartChannel"},
         {"#c", "flooding", "op"}},
        {":op!ou@oh KICK #c bob :rude", {"UserKicked", "UserPartChannel"}, {"#c", "rude", "op"}},
        {":me MODE me :+iw", {"YouChangedMode"}, {"6"}},
        {":op!ou@oh MODE #c +nt", {"RetriveChannelMode", "ChannelChangedMode"}, {"#c", "0"}},
        {":op!ou@oh MODE #c +o bob", {"RetriveUserMode", "UserChangeMode"}, {"bob", "0"}},
        {":op!ou@oh MODE bob :+i", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(eventsOf(c.line), c.events);
        if (!c.firstArgs.isEmpty()) {
            const auto first = rec.last(c.events.first());
            EXPECT_EQ(first.args, c.firstArgs);
        }
    }
    // Every line raises exactly one generic event first, numeric or not.
    rec.clear();
    feed(QStringLiteral(":s 401 me ghost :No such nick"));
    ASSERT_GE(rec.events().size(), 2);
    EXPECT_EQ(rec.events()[0].name, QStringLiteral("ServerRespond"));
    EXPECT_EQ(rec.events()[0].args, (QStringList{"401", "No such nick"}));
    EXPECT_EQ(rec.events()[0].list, (QStringList{"me", "ghost", "", ""}));
}

TEST_F(IRCServScripted, KickAndModeDetails) {
    ASSERT_TRUE(login());
    feed(QStringLiteral(":op!ou@oh KICK #c bob :rude"));
    // The part carries the kicker's user and host, the only ones the line has.
    EXPECT_EQ(rec.last("UserPartChannel").args,
              (QStringList{"#c", "bob", "ou", "oh", "Kicked by op"}));

    // The owner hands in the current masks; the change is applied over them.
    rec.channelModeToReturn = 2; // +i
    rec.userModeToReturn = 64;   // +v
    feed(QStringLiteral(":op!ou@oh MODE #c +nt-i"));
    EXPECT_EQ(rec.last("ChannelChangedMode").args,
              (QStringList{"#c", QString::number(512 + 2048)}));
    feed(QStringLiteral(":op!ou@oh MODE #c +o bob"));
    EXPECT_EQ(rec.last("UserChangeMode").args, (QStringList{"bob", "", QString::number(64 + 16)}));
    feed(QStringLiteral(":op!ou@oh MODE #c -v+o bob carol"));
    EXPECT_EQ(rec.last("UserChangeMode").args, (QStringList{"bob", "carol", "16"}));

    // Our own user mode is stored once the server reports it.
    feed(QStringLiteral(":me MODE me :+i"));
    EXPECT_EQ(irc.UserMode(), 2);
    feed(QStringLiteral(":me MODE me :-i+w"));
    EXPECT_EQ(irc.UserMode(), 4);
}

TEST_F(IRCServScripted, CollectsMultiLineReplies) {
    ASSERT_TRUE(login());
    // A names list spread over several replies arrives as one list.
    feed(":s 353 me = #c :@op +voice");
    feed(":s 353 me = #c :plain  other");
    feed(":s 366 me #c :End of NAMES list");
    auto names = rec.last("NamesReceived");
    EXPECT_EQ(names.args, QStringList{"#c"});
    EXPECT_EQ(names.list, (QStringList{"@op", "+voice", "plain", "other"}));

    feed(":s 352 me #c ~bu 10.0.0.2 irc.s bob H@ :0 UL:city.north");
    feed(":s 352 me #c ~cu 10.0.0.3 irc.s carol G :2 Carol C");
    feed(":s 315 me #c :End of WHO list");
    EXPECT_EQ(
        rec.last("WHORespond").list,
        (QStringList{
            QStringList{"#c", "~bu", "10.0.0.2", "irc.s", "bob", "H@", "0", "UL:city.north"}.join(
                Sep),
            QStringList{"#c", "~cu", "10.0.0.3", "irc.s", "carol", "G", "2", "Carol C"}.join(
                Sep)}));

    feed(":s 321 me Channel :Users  Name");
    feed(":s 322 me #c 2 :the topic: here");
    feed(":s 322 me #d 1 :");
    feed(":s 323 me :End of LIST");
    EXPECT_EQ(rec.last("ChannelListReply").list,
              (QStringList{QStringList{"#c", "2", "the topic: here"}.join(Sep),
                           QStringList{"#d", "1", ""}.join(Sep)}));

    // WHOIS, the away reply arriving inside it.
    feed(":s 311 me bob ~bu 10.0.0.2 * :UL:city.north");
    feed(":s 312 me bob irc.s :Test server");
    feed(":s 319 me bob :@#c #d");
    feed(":s 317 me bob 42 1700000000 :seconds idle, signon time");
    feed(":s 301 me bob :gone");
    feed(":s 318 me bob :End of WHOIS list");
    auto whois = rec.last("WhoisReply");
    EXPECT_EQ(whois.args, QStringList{"bob"});
    EXPECT_EQ(whois.list,
              (QStringList{"~bu", "10.0.0.2", "UL:city.north", "@#c #d", "irc.s, Test server",
                           "gone", "42", "1700000000", "is a Normal User"}));
    // Parts no reply filled get their defaults.
    feed(":s 311 me carol ~cu 10.0.0.3 * :Carol");
    feed(":s 313 me carol :is an IRC operator");
    feed(":s 318 me carol :End of WHOIS list");
    whois = rec.last("WhoisReply");
    EXPECT_EQ(whois.list, (QStringList{"~cu", "10.0.0.3", "Carol", "-", "-", "-", "0", "0",
                                       "is an IRC operator"}));
    // An end of WHOIS with nothing collected hands an empty list.
    rec.clear();
    feed(":s 318 me nobody :End of WHOIS list");
    whois = rec.last("WhoisReply");
    EXPECT_EQ(whois.name, QStringLiteral("WhoisReply"));
    EXPECT_TRUE(whois.list.isEmpty());
    EXPECT_EQ(whois.args, QStringList{""});

    feed(":s 375 me :- s Message of the day -");
    feed(":s 372 me :- line one");
    feed(":s 376 me :End of MOTD command");
    EXPECT_EQ(rec.last("MOTDReceived").args,
              QStringList{"- s Message of the day -\r\n- line one\r\n"});
    feed(":s 422 me :MOTD File is missing");
    EXPECT_EQ(rec.last("MOTDReceived").args, QStringList{"- There is no MOTD"});
    EXPECT_EQ(irc.MOTD, QStringLiteral("- There is no MOTD"));
}

// Topics, real names and away texts are anyone's text: a record's separator inside one must not
// add a field to the record.
TEST_F(IRCServScripted, PeerTextCannotShiftTheFieldsOfARecord) {
    ASSERT_TRUE(login());
    feed(QStringLiteral(":s 352 me #c ~bu 10.0.0.2 irc.s bob H :0 UL:") + Sep +
         QStringLiteral("x"));
    feed(":s 315 me #c :End of WHO list");
    EXPECT_EQ(
        rec.last("WHORespond").list,
        (QStringList{
            QStringList{"#c", "~bu", "10.0.0.2", "irc.s", "bob", "H", "0", "UL:x"}.join(Sep)}));

    feed(QStringLiteral(":s 322 me #c 2 :a") + Sep + QStringLiteral("b"));
    feed(":s 323 me :End of LIST");
    EXPECT_EQ(rec.last("ChannelListReply").list,
              (QStringList{QStringList{"#c", "2", "ab"}.join(Sep)}));

    feed(QStringLiteral(":s 311 me bob ~bu 10.0.0.2 * :UL:") + Ctcp + QStringLiteral("x"));
    feed(QStringLiteral(":s 301 me bob :g") + Ctcp + QStringLiteral("one"));
    feed(":s 318 me bob :End of WHOIS list");
    EXPECT_EQ(rec.last("WhoisReply").list, (QStringList{"~bu", "10.0.0.2", "UL:x", "-", "-", "gone",
                                                        "0", "0", "is a Normal User"}));
}

TEST_F(IRCServScripted, SplitLinesAndBareLineEnds) {
    ASSERT_TRUE(login());
    rec.clear();
    server.sendRaw(":bob!bu@bh PRIVMSG me :hel");
    feed(QStringLiteral("")); // an empty line ends the partial one
    EXPECT_EQ(rec.last("PMTextArrived").args, (QStringList{"bob", "bu", "bh", "hel"}));

    rec.clear();
    server.sendRaw(":bob!bu@bh PRIVMSG me :wor");
    server.received().clear();
    // Nothing is parsed before the rest of the line arrives.
    server.sendRaw("\n");
    server.sendRaw("ld\r");
    server.sendRaw("\nPING :a\rPING :b\n\nPING :c\r\n");
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^PONG :bPING :c$")).isNull());
    EXPECT_EQ(rec.last("PMTextArrived").args.value(3), QStringLiteral("world"));
    // A bare CR ends a line; bare LFs are dropped and end nothing.
    EXPECT_EQ(server.received().all(), (QStringList{"PONG :a", "PONG :bPING :c"}));
}

// An idle connection must cost no wake-ups: the 1 ms tick runs only while a whole line waits,
// and a burst still comes out whole and in order.
TEST_F(IRCServScripted, TheParseTickRunsOnlyWhileAWholeLineWaits) {
    ASSERT_TRUE(login());
    feed(QStringLiteral("PING :idle"));
    EXPECT_TRUE(irc.Connected);
    EXPECT_FALSE(irc.isTimerActive(Timer::DataPop));

    rec.clear();
    QByteArray burst;
    for (int i = 0; i < 50; ++i)
        burst += ":bob!bu@bh PRIVMSG me :n" + QByteArray::number(i) + "\r\n";
    server.sendRaw(burst + ":bob!bu@bh PRIVMSG me :half");
    feed(QStringLiteral(" done"));
    QStringList texts;
    for (const auto& e : rec.events())
        if (e.name == QLatin1String("PMTextArrived"))
            texts << e.args.value(3);
    ASSERT_EQ(texts.size(), 51);
    EXPECT_EQ(texts.first(), QStringLiteral("n0"));
    EXPECT_EQ(texts.at(49), QStringLiteral("n49"));
    EXPECT_EQ(texts.last(), QStringLiteral("half done"));
    EXPECT_FALSE(irc.isTimerActive(Timer::DataPop));
}

TEST_F(IRCServScripted, PingIsAnsweredBeforeTheLogin) {
    ASSERT_TRUE(connectOnly());
    server.sendLine(QStringLiteral("PING :irc.scripted.test"));
    EXPECT_FALSE(server.waitForLine(QStringLiteral("^PONG :irc\\.scripted\\.test$")).isNull());
    EXPECT_FALSE(irc.LogedIn);
}

TEST_F(IRCServScripted, NicknameInUseTakesTheAlternateAndRepeatsTheSteps) {
    ASSERT_TRUE(connectOnly());
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^USER me ")).isNull());
    rec.alternateNick = QStringLiteral("me_");
    server.reply(433, QStringLiteral("*"), QStringLiteral("me :Nickname already in use"));
    EXPECT_EQ(server.waitForLine(QStringLiteral("^NICK ")), QStringLiteral("NICK me_"));
    EXPECT_EQ(server.waitForLine(QStringLiteral("^USER ")),
              QStringLiteral("USER me_ 0 * :UL:city.north"));
    EXPECT_EQ(irc.Nickname(), QStringLiteral("me_"));
    EXPECT_EQ(rec.last("NicknameInUse").args, QStringList{""});

    // Without an alternate the steps stop where they are: no USER follows. (Full-length login
    // steps here, so the reply surely comes before the first one.)
    rec.alternateNick.clear();
    irc.setTimerScale(1.0);
    irc.setNickname(QStringLiteral("taken"));
    irc.Connect();
    ASSERT_TRUE(server.waitForConnection(2));
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^NICK taken$")).isNull());
    server.reply(436, QStringLiteral("*"), QStringLiteral("taken :Nickname collision"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("NicknameInUse"), 2));
    EXPECT_FALSE(irc.isTimerActive(Timer::Login));
    EXPECT_EQ(irc.loginStep(), 0);
    EXPECT_FALSE(server.received().has(QStringLiteral("^USER taken")));
}

TEST_F(IRCServScripted, PendingNickIsEnforcedAfterTooFastUntilConfirmed) {
    ASSERT_TRUE(login());
    irc.setNickname(QStringLiteral("me[Away]"));
    EXPECT_EQ(server.waitForLine(QStringLiteral("^NICK ")), QStringLiteral("NICK me[Away]"));
    EXPECT_EQ(irc.Nickname(), QStringLiteral("me"));
    EXPECT_EQ(irc.pendingNick(), QStringLiteral("me[Away]"));

    server.reply(438, QStringLiteral("me"), QStringLiteral("me[Away] :Nick change too fast"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("QuickNickChange")));
    EXPECT_TRUE(irc.isTimerActive(Timer::NickChangeEnforce));
    // The enforcement timer sends the pending nick again, tick after tick.
    EXPECT_EQ(server.waitForLine(QStringLiteral("^NICK ")), QStringLiteral("NICK me[Away]"));
    EXPECT_EQ(server.waitForLine(QStringLiteral("^NICK ")), QStringLiteral("NICK me[Away]"));

    feed(QStringLiteral(":ME!u@h NICK :me[Away]"));
    EXPECT_EQ(rec.last("YouChangeNick").args, QStringList{"me[Away]"});
    EXPECT_EQ(irc.Nickname(), QStringLiteral("me[Away]"));
    EXPECT_FALSE(irc.isTimerActive(Timer::NickChangeEnforce));
}

TEST_F(IRCServScripted, UserModeIsStoredBeforeLoginAndSentAfter) {
    irc.setUserMode(2);
    EXPECT_EQ(irc.UserMode(), 2);
    ASSERT_TRUE(login());
    irc.setUserMode(2 | 4 | 4096);
    EXPECT_EQ(server.waitForLine(QStringLiteral("^MODE ")), QStringLiteral("MODE me +wk"));
    EXPECT_EQ(irc.UserMode(), 2); // until the server says so
    irc.setUserMode(1);
    EXPECT_EQ(server.waitForLine(QStringLiteral("^MODE ")), QStringLiteral("MODE me +a"));
    EXPECT_EQ(server.waitForLine(QStringLiteral("^MODE ")), QStringLiteral("MODE me -i"));
    irc.ChangeChanMode(QStringLiteral("#c"), 8192, QStringLiteral(" 10 "));
    EXPECT_EQ(server.waitForLine(QStringLiteral("^MODE ")), QStringLiteral("MODE #c +l 10"));
}

TEST_F(IRCServScripted, DisconnectBeforeLoginSendsNoQuitAndLeavesRetryRunning) {
    ASSERT_TRUE(connectOnly());
    irc.Disconnect(QStringLiteral("bye"));
    EXPECT_EQ(rec.count("SocketDisconnect"), 1);
    EXPECT_FALSE(irc.Connected);
    EXPECT_FALSE(irc.LogedIn);
    EXPECT_TRUE(irc.isTimerActive(Timer::Retry));
    for (Timer t : {Timer::DataPop, Timer::Send, Timer::Login, Timer::NickChangeEnforce})
        EXPECT_FALSE(irc.isTimerActive(t));
    ASSERT_TRUE(server.waitForClientGone());
    EXPECT_FALSE(server.received().has(QStringLiteral("^QUIT")));
}

TEST_F(IRCServScripted, DisconnectWhenLoggedInQuitsAndReportsOnce) {
    ASSERT_TRUE(login());
    irc.Disconnect(QStringLiteral("see you"));
    EXPECT_FALSE(server.received().waitFor(QStringLiteral("^QUIT :see you$")).isNull());
    // The server's close arrives during the wait and runs a nested disconnect; the owner still
    // hears of one disconnection.
    EXPECT_EQ(rec.count("SocketDisconnect"), 1);
    EXPECT_TRUE(irc.isTimerActive(Timer::Retry));
    // Cancelled retries keep asking; a connection is never attempted.
    rec.cancelRetry = true;
    ASSERT_TRUE(rec.waitFor(QStringLiteral("AutoRetryConnection"), 3));
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_TRUE(irc.isTimerActive(Timer::Retry));
}

TEST_F(IRCServScripted, ServerCloseRetriesOnlyWhenRetryIsSet) {
    ASSERT_TRUE(login());
    irc.Retry = false;
    server.closeClient();
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SocketDisconnect")));
    EXPECT_FALSE(irc.isTimerActive(Timer::Retry));
    EXPECT_FALSE(irc.Connected);

    irc.Retry = true;
    ASSERT_TRUE(login());
    server.closeClient();
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SocketDisconnect"), 2));
    EXPECT_TRUE(irc.isTimerActive(Timer::Retry));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("AutoRetryConnection")));
    ASSERT_TRUE(server.waitForConnection(3));
    EXPECT_FALSE(server.waitForLine(QStringLiteral("^NICK me$")).isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !irc.isTimerActive(Timer::Retry); }, 5000));
}

TEST_F(IRCServScripted, RefusedConnectionIsASocketErrorAndRetriedWhileAsked) {
    const quint16 port = server.port();
    server.stopListening();
    irc.Retry = false;
    irc.Connect(server.host(), port);
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SocketDisconnect")));
    EXPECT_EQ(rec.names(), (QStringList{"SocketError", "SocketDisconnect"}));
    EXPECT_EQ(rec.last("SocketError").args.value(0), QStringLiteral("10061"));
    EXPECT_FALSE(irc.isTimerActive(Timer::Retry));

    irc.Retry = true;
    irc.Connect();
    ASSERT_TRUE(rec.waitFor(QStringLiteral("AutoRetryConnection"), 2));
    EXPECT_GE(rec.count("SocketError"), 3);
    // Once the server is back, the next retry connects.
    ASSERT_TRUE(server.listen());
    ASSERT_TRUE(server.waitForConnection(1));
    EXPECT_FALSE(server.waitForLine(QStringLiteral("^NICK me$")).isNull());
}

// A connection attempt can fail at once, inside the call that opens the socket (no route while
// the machine is offline; here: no file descriptor left). That failure must re-arm the retry
// like a late one does, or the messenger never tries again once the network is back.
TEST_F(IRCServScripted, AnAttemptThatFailsAtOnceIsRetriedAgain) {
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    bool starved = false;
    const auto restore = [&] {
        if (starved)
            setrlimit(RLIMIT_NOFILE, &saved);
        starved = false;
    };
    // The first retry tick opens the socket with no descriptor to spare: socket() fails at once.
    QObject::connect(&irc, &IRCServ::AutoRetryConnection, [&](bool&) {
        if (rec.count(QStringLiteral("AutoRetryConnection")) != 1)
            return;
        const int lowestFree = dup(0);
        ASSERT_GE(lowestFree, 0);
        close(lowestFree);
        struct rlimit tight = saved;
        tight.rlim_cur = rlim_t(lowestFree);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        starved = true;
    });
    QObject::connect(&irc, &IRCServ::SocketError, [&](qint32, const QString&) { restore(); });

    irc.Retry = true;
    ASSERT_TRUE(connectOnly());
    rec.clear();
    irc.Disconnect(QString());
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SocketError")));
    restore();
    EXPECT_EQ(rec.names(), (QStringList{"SocketDisconnect", "AutoRetryConnection", "SocketError",
                                        "SocketDisconnect"}));
    EXPECT_TRUE(irc.isTimerActive(Timer::Retry));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("AutoRetryConnection"), 2));
    ASSERT_TRUE(server.waitForConnection(2));
    EXPECT_EQ(rec.count(QStringLiteral("SocketConnect")), 1);
}

TEST_F(IRCServScripted, NewConnectionStartsWithEmptyReceiveAndReplyBuffers) {
    ASSERT_TRUE(login());
    feed(":s 353 me = #old :stale names");
    server.sendRaw(":bob!bu@bh PRIVMSG me :half a li");
    QTest::qWait(0);
    server.closeClient();
    ASSERT_TRUE(rec.waitFor(QStringLiteral("SocketDisconnect")));
    rec.clear();
    ASSERT_TRUE(login());
    feed(":bob!bu@bh PRIVMSG me :fresh");
    feed(":s 353 me = #new :a b");
    feed(":s 366 me #new :End");
    EXPECT_EQ(rec.last("PMTextArrived").args.value(3), QStringLiteral("fresh"));
    EXPECT_EQ(rec.count("PMTextArrived"), 1);
    EXPECT_EQ(rec.last("NamesReceived").list, (QStringList{"a", "b"}));
}

TEST_F(IRCServScripted, ConnectWithoutArgumentsReopensTheLastAddress) {
    irc.Connect(server.host(), server.port());
    ASSERT_TRUE(server.waitForConnection(1));
    EXPECT_EQ(irc.connectPort(), QString::number(server.port()));
    irc.Connect();
    ASSERT_TRUE(server.waitForConnection(2));
    EXPECT_EQ(irc.connectHost(), server.host());
}

TEST_F(IRCServScripted, GarbageFromTheServerRaisesNoErrorBox) {
    testsupport::PromptRecorder prompts;
    ASSERT_TRUE(login());
    for (const char* line : {":", ":x", "::", ":a!b@c", " ", "352", ":s 352", ":s 352 me", ":s 311",
                             ":s 318", ":s 353", ":s 366", ":a!@ KICK", "MODE", ":s MODE #",
                             "PRIVMSG", "NOTICE :\x01", "JOIN", "NICK"})
        feed(QString::fromLatin1(line));
    server.sendRaw(QByteArray("\xff\xfe\x00\x01 PRIVMSG me :\xe1\r\n", 19));
    feed(":bob!bu@bh PRIVMSG me :still here");
    EXPECT_EQ(rec.last("PMTextArrived").args.value(3), QStringLiteral("still here"));
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(IRCServScripted, AFailingHandlerIsReportedAndTheNextLineStillArrives) {
    testsupport::PromptRecorder prompts;
    ASSERT_TRUE(login());
    QObject::connect(&irc, &IRCServ::PMTextArrived,
                     [](const QString&, const QString&, const QString&, const QString& text) {
                         if (text == QStringLiteral("boom"))
                             throw std::runtime_error("handler failed");
                     });
    feed(":bob!bu@bh PRIVMSG me :boom");
    feed(":bob!bu@bh PRIVMSG me :fine");
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("Function:HandleData")));
    EXPECT_EQ(rec.last("PMTextArrived").args.value(3), QStringLiteral("fine"));
}

// A big server: a PING behind a flood of lines is answered as it arrives, not a minute later
// at its turn; its line still raises its event at its turn, and no second PONG goes out.
TEST_F(IRCServScripted, APingBehindAFloodIsAnsweredBeforeTheFloodIsHandled) {
    ASSERT_TRUE(login());
    constexpr int Flood = 3 * IRCServ::EarlyPongBacklog;
    QByteArray burst;
    for (int i = 0; i < Flood; ++i)
        burst += ":bob!bu@bh PRIVMSG me :n" + QByteArray::number(i) + "\r\n";
    rec.clear();
    server.sendRaw(burst + "PING :flood\r\n:bob!bu@bh PRIVMSG me :after\r\n");
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^PONG :flood$")).isNull());
    // The PONG went out while most of the flood was still waiting.
    EXPECT_LT(rec.count(QStringLiteral("PMTextArrived")), Flood);

    ASSERT_TRUE(rec.waitFor(QStringLiteral("PMTextArrived"), Flood + 1, 60000));
    QStringList order;
    for (const auto& e : rec.events()) {
        if (e.name == QLatin1String("ServerStrRespond") && e.args.value(0) == "PING")
            order << QStringLiteral("PING");
        else if (e.name == QLatin1String("PMTextArrived") &&
                 (e.args.value(3) == QStringLiteral("n%1").arg(Flood - 1) ||
                  e.args.value(3) == QLatin1String("after")))
            order << e.args.value(3);
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("n%1").arg(Flood - 1), "PING", "after"}));
    feed(QStringLiteral("PING :later"));
    EXPECT_FALSE(server.received().has(QStringLiteral("^PONG :flood$")));
}

// Work a line leaves to run in slices holds the next lines until it is done, while the event
// loop goes on between its slices; a PING waiting meanwhile is answered without waiting.
TEST_F(IRCServScripted, LinesWaitForSlicedWorkAndPingsDoNot) {
    ASSERT_TRUE(login());
    bool release = false;
    int slices = 0;
    QObject::connect(&irc, &IRCServ::PMTextArrived,
                     [&](const QString&, const QString&, const QString&, const QString& text) {
                         if (text == QLatin1String("start"))
                             ctx.slicedWork().post(this, [&] {
                                 ++slices;
                                 return release;
                             });
                     });
    rec.clear();
    server.sendLine(QStringLiteral(":bob!bu@bh PRIVMSG me :start"));
    server.sendLine(QStringLiteral(":bob!bu@bh PRIVMSG me :next"));
    server.sendLine(QStringLiteral("PING :held"));
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^PONG :held$")).isNull());
    ASSERT_TRUE(rec.waitFor(QStringLiteral("PMTextArrived")));
    // Slices ran, each in a turn of its own, and the line after the one that left the work
    // has not been handled.
    QTimer turns;
    int ticks = 0;
    QObject::connect(&turns, &QTimer::timeout, [&] { ++ticks; });
    turns.start(0);
    QElapsedTimer guard;
    guard.start();
    while ((slices < 5 || ticks < 5) && guard.elapsed() < 10000)
        QCoreApplication::processEvents();
    EXPECT_GE(slices, 5);
    EXPECT_EQ(rec.count(QStringLiteral("PMTextArrived")), 1);
    release = true;
    ASSERT_TRUE(rec.waitFor(QStringLiteral("PMTextArrived"), 2));
    EXPECT_EQ(rec.last("PMTextArrived").args.value(3), QStringLiteral("next"));
    feed(QStringLiteral("PING :later"));
    EXPECT_FALSE(server.received().has(QStringLiteral("^PONG :held$")));
}

// A names list over hundreds of 353s is kept as the documented rule has it: the reply buffer,
// a blank and each line's text, one pass turning double blanks into one, then trimmed. The
// rule is applied here in full at each line and compared with what the control hands over.
TEST_F(IRCServScripted, NamesSpreadOverManyRepliesFollowTheBufferRule) {
    ASSERT_TRUE(login());
    const auto rule = [](const QStringList& tails) {
        QString buffer;
        for (const QString& t : tails) {
            buffer += QLatin1Char(' ') + t;
            buffer = buffer.replace(QStringLiteral("  "), QStringLiteral(" ")).trimmed();
        }
        return buffer.isEmpty() ? QStringList() : buffer.split(QLatin1Char(' '));
    };
    const QList<QStringList> cases = {
        // plain names over many lines
        [] {
            QStringList t;
            for (int i = 0; i < 300; ++i)
                t << QStringLiteral("a%1 @b%1 +c%1").arg(i);
            return t;
        }(),
        // runs of three and more blanks need several passes: later lines finish them
        {"x    y", "z     w", "   ", "v", "u       t", "s"},
        // blanks and tabs at the ends of lines
        {"  lead", "trail  ", "\tboth\t", "", "end"},
    };
    for (const QStringList& tails : cases) {
        for (const QString& t : tails)
            server.sendLine(QStringLiteral(":s 353 me = #c :") + t);
        feed(QStringLiteral(":s 366 me #c :End of NAMES list"));
        EXPECT_EQ(rec.last("NamesReceived").list, rule(tails)) << tails.first().toStdString();
    }
    // A WHO record that arrives in the middle becomes part of the buffer, as the rule says.
    const QStringList mixed = {"one", "two"};
    server.sendLine(QStringLiteral(":s 353 me = #c :one"));
    server.sendLine(QStringLiteral(":s 352 me #c u h s bob H :0 Bob  Real"));
    server.sendLine(QStringLiteral(":s 353 me = #c :two  three"));
    feed(QStringLiteral(":s 366 me #c :End of NAMES list"));
    QString buffer = QStringLiteral("one");
    buffer += QStringLiteral("\r\n") +
              QStringList{"#c", "u", "h", "s", "bob", "H", "0", "Bob  Real"}.join(QChar(5));
    buffer += QStringLiteral(" two  three");
    buffer = buffer.replace(QStringLiteral("  "), QStringLiteral(" ")).trimmed();
    EXPECT_EQ(rec.last("NamesReceived").list, buffer.split(QLatin1Char(' ')));
}
