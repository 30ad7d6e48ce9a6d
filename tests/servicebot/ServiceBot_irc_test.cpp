/*
 * Runs the bot end to end against a real IRC server from the test support, with two IrcPeer
 * clients, alice and bob, speaking the CTCP MAIL, ANN and INFO protocol. `ask` sends one CTCP and
 * waits for the bot's matching reply. `sendMail` and `receiveAll` go through each step of a
 * transfer and check every answer. The fixture starts the server, starts the bot with its home in
 * a temporary folder, and logs both peers in. `bot.reset()` followed by `startBot()` restarts the
 * bot on the same home, to check what it keeps. `setDropAfterLines` makes the bot drop its
 * connection part way through a transfer.
 */
#include "servicebot/ServiceBot.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/Wait.h"

using servicebot::BotOptions;
using servicebot::MailMode;
using servicebot::ServiceBot;
using testsupport::IrcPeer;
using testsupport::NgircdServer;
using testsupport::waitUntil;

namespace {

const QString Bot = QStringLiteral("ArdovanServ");

// The text of the bot's next CTCP of this command to the peer ("MAIL DUMP x" gives
// "DUMP x"); a null string when none came.
QString nextReply(IrcPeer& peer, const QString& command, int timeoutMs = 5000) {
    // Matches a PRIVMSG from the bot to any target whose CTCP starts with the command, followed by
    // a space or the closing \x01.
    const QString line = peer.received().waitFor(
        QRegularExpression(
            QStringLiteral("^:%1!\\S+ PRIVMSG \\S+ :\\x01%2( |\\x01)").arg(Bot, command)),
        timeoutMs);
    if (line.isNull())
        return {};
    // The section after " :\x01" is, say, "MAIL DUMP x\x01". Chopping the \x01 and skipping "MAIL
    // " leaves "DUMP x".
    QString text = line.section(QStringLiteral(" :\x01"), 1);
    text.chop(1);
    return text.mid(command.size() + 1);
}

QString ask(IrcPeer& peer, const QString& command, const QString& args) {
    peer.ctcp(Bot, command, args);
    return nextReply(peer, command);
}

struct ReceivedMail {
    QString start;
    QStringList lines;
};

class ServiceBotIrc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        startBot();
        ASSERT_TRUE(alice.login(server.host(), server.port()));
        ASSERT_TRUE(bob.login(server.host(), server.port()));
    }

    void startBot() {
        BotOptions o;
        o.port = server.port();
        // Port 0 lets the lookup service take any free port. The short reconnect delay keeps the
        // drop tests quick.
        o.lookupPort = 0;
        o.home = home.path();
        o.reconnectMs = 20;
        bot = std::make_unique<ServiceBot>(o);
        ASSERT_TRUE(bot->start());
        ASSERT_TRUE(waitUntil([&] { return bot->isLoggedIn(); }));
    }

    // Sends a whole mail the way the messenger does, checking every reply.
    void sendMail(IrcPeer& from, const QString& header, const QStringList& body) {
        ASSERT_EQ(ask(from, "MAIL", "SENDREQUEST"), "SENDOK");
        // With an empty body, the header alone completes the mail, so it is answered SENTDONE
        // instead of OK.
        ASSERT_EQ(ask(from, "MAIL", "SEND " + header), body.isEmpty() ? "SENTDONE" : "OK");
        const QString to = header.section(' ', 0, 0);
        for (qsizetype i = 0; i < body.size(); ++i) {
            const bool last = i + 1 == body.size();
            // Each line is sent as DUMP, except the last, which is SENT. Both repeat the recipient
            // from the header's first word.
            ASSERT_EQ(ask(from, "MAIL", (last ? "SENT " : "DUMP ") + to + ' ' + body[i]),
                      last ? "SENTDONE" : "OK");
        }
    }

    // Receives until the bot has no more mail, the way the messenger does.
    QList<ReceivedMail> receiveAll(IrcPeer& to) {
        QList<ReceivedMail> mail;
        // "0 0" is a fresh poll: no mail id and no lines saved yet.
        QString reply = ask(to, "MAIL", "0 0");
        while (reply.startsWith("START ")) {
            ReceivedMail m{reply, {}};
            // Each OK fetches the next body line as "DUMP text" until the bot answers DONE.
            while ((reply = ask(to, "MAIL", "OK")).startsWith("DUMP"))
                m.lines << reply.mid(5);
            EXPECT_EQ(reply, "DONE");
            // The OK after DONE acknowledges the whole mail and waits for no answer. The next "0
            // 0" poll then starts the following mail or gets NOMAIL.
            to.ctcp(Bot, "MAIL", "OK");
            mail << m;
            reply = ask(to, "MAIL", "0 0");
        }
        EXPECT_EQ(reply, "NOMAIL");
        return mail;
    }

    NgircdServer server;
    QTemporaryDir home;
    std::unique_ptr<ServiceBot> bot;
    IrcPeer alice{QStringLiteral("alice")};
    IrcPeer bob{QStringLiteral("bob")};
};

} // namespace

TEST_F(ServiceBotIrc, MailFromOneMemberReachesAnotherByteExactOldestFirst) {
    const QStringList first = {QStringLiteral("  blanks kept at both ends $"),
                               QString::fromUtf8("\xce\x93\xce\xb5\xce\xb9\xce\xac [#n]second"),
                               QString()};
    // The header is the recipient, the number of body lines, then the subject.
    sendMail(alice, "bob 3 Urgent:Meeting moved:48:E", first);
    // "BOB" still reaches bob, so the recipient nick is matched regardless of case.
    sendMail(alice, "BOB 1 Re: lunch", {QStringLiteral("ok")});

    const QList<ReceivedMail> mail = receiveAll(bob);
    ASSERT_EQ(mail.size(), 2);
    // A START reply carries the sender, the send time as day/month/year_time, the line count, the
    // id and the subject.
    const QRegularExpression start(
        QStringLiteral("^START alice \\d\\d/\\d\\d/\\d{4}_\\d\\d:\\d\\d:\\d\\d 3 \\d+ "
                       "Urgent:Meeting moved:48:E$"));
    EXPECT_TRUE(start.match(mail[0].start).hasMatch()) << mail[0].start.toStdString();
    EXPECT_EQ(mail[0].lines, first);
    // Field 4 of the START reply (START, sender, time, count, id) is the id.
    EXPECT_TRUE(mail[1].start.endsWith(" 1 " + mail[1].start.section(' ', 4, 4) + " Re: lunch"));
    EXPECT_EQ(mail[1].lines, QStringList{"ok"});
    EXPECT_TRUE(bot->mailFor("bob").isEmpty());
    EXPECT_EQ(receiveAll(alice).size(), 0);
}

TEST_F(ServiceBotIrc, ReceptionCutByTheBotsDroppedConnectionResumesWithoutLossOrDuplicates) {
    QStringList body;
    for (int i = 1; i <= 7; ++i)
        body << QStringLiteral("line %1").arg(i);
    const qint32 id = bot->injectMail(
        "alice", "bob", "Long one",
        QList<QByteArray>{body[0].toUtf8(), body[1].toUtf8(), body[2].toUtf8(), body[3].toUtf8(),
                          body[4].toUtf8(), body[5].toUtf8(), body[6].toUtf8()});
    ASSERT_GT(id, 0);
    // During reception the bot drops its connection after every second line it sends.
    bot->setDropAfterLines(2, -1);

    QStringList got;
    QString reply = ask(bob, "MAIL", "0 0");
    ASSERT_TRUE(reply.startsWith("START alice ")) << reply.toStdString();
    int logins = bot->loginCount();
    // The messenger's loop: acknowledge until DONE; when the bot is gone, wait for it and
    // poll with the lines saved so far.
    for (int rounds = 0; rounds < 20 && reply != "DONE"; ++rounds) {
        bob.ctcp(Bot, "MAIL", "OK");
        // Either the bot answered the OK, or it reconnected without answering.
        ASSERT_TRUE(waitUntil([&] {
            return bob.received().has(QStringLiteral(" PRIVMSG bob :\\x01MAIL ")) ||
                   bot->loginCount() > logins;
        }));
        if (bob.received().has(QStringLiteral(" PRIVMSG bob :\\x01MAIL "))) {
            reply = nextReply(bob, "MAIL");
            if (reply.startsWith("DUMP"))
                got << reply.mid(5);
            continue;
        }
        // The bot went before it saw the OK; the messenger times out and polls again.
        ASSERT_TRUE(waitUntil([&] { return bot->isLoggedIn(); }));
        logins = bot->loginCount();
        // Polling with the mail id and the number of lines already saved asks the bot to continue
        // from there. It answers RESUME, and the next OK brings the first missing line.
        ASSERT_EQ(ask(bob, "MAIL", QStringLiteral("%1 %2").arg(id).arg(got.size())), "RESUME");
    }
    EXPECT_EQ(reply, "DONE");
    EXPECT_EQ(got, body);
    EXPECT_EQ(bot->loginCount(), 4); // dropped after lines 2, 4 and 6
    bob.ctcp(Bot, "MAIL", "OK");
    EXPECT_EQ(ask(bob, "MAIL", "0 0"), "NOMAIL");
}

TEST_F(ServiceBotIrc, SendingCutByTheBotsDroppedConnectionIsSentAgainAndStoredOnce) {
    // During sending the bot drops its connection after one body line.
    bot->setDropAfterLines(1, 1);
    ASSERT_EQ(ask(alice, "MAIL", "SENDREQUEST"), "SENDOK");
    ASSERT_EQ(ask(alice, "MAIL", "SEND bob 2 s"), "OK");
    ASSERT_EQ(ask(alice, "MAIL", "DUMP bob one"), "OK");
    // A login count of two means exactly one reconnection.
    ASSERT_TRUE(waitUntil([&] { return bot->loginCount() == 2 && bot->isLoggedIn(); }));
    // The messenger's line ahead, then its time-out: a cancel; the bot lost the transfer.
    alice.ctcp(Bot, "MAIL", "SENT bob two");
    alice.ctcp(Bot, "MAIL", "SENDCANCEL bob");
    // A transfer cut off by the drop and then cancelled stores nothing.
    EXPECT_TRUE(bot->mailFor("bob").isEmpty());
    // Sent again in full, the mail is stored exactly once with both lines.
    sendMail(alice, "bob 2 s", {"one", "two"});
    ASSERT_EQ(bot->mailFor("bob").size(), 1);
    EXPECT_EQ(bot->mailFor("bob")[0].body, (QList<QByteArray>{"one", "two"}));
}

TEST_F(ServiceBotIrc, SendRequestsAreAnsweredAsTheModeSays) {
    const struct {
        MailMode mode;
        QString reply;
    } cases[] = {{MailMode::Normal, "SENDOK"},
                 {MailMode::SendWait, "SENDWAIAT"},
                 {MailMode::SendError, "SENDERROR"},
                 {MailMode::Silent, QString()}};
    // For each mode, a send request and a poll are sent. Silent mode answers neither. Every other
    // mode answers the request with its own reply and the poll with NOMAIL.
    for (const auto& c : cases) {
        bot->setMailMode(c.mode);
        alice.ctcp(Bot, "MAIL", "SENDREQUEST");
        alice.ctcp(Bot, "MAIL", "0 0");
        // Answered in every mode: once it is here, the bot has seen the requests before it.
        alice.ctcp(Bot, "INFO", "IP x");
        ASSERT_FALSE(nextReply(alice, "IP").isNull());
        QStringList replies;
        QString line;
        // Takes every MAIL reply that has arrived, in order, and strips the prefix and the
        // trailing \x01.
        while (!(line = alice.received().takeIfPresent(QRegularExpression("MAIL"))).isNull())
            replies << line.section("\x01MAIL ", 1).chopped(1);
        EXPECT_EQ(replies, c.reply.isNull() ? QStringList() : QStringList({c.reply, "NOMAIL"}));
    }
}

TEST_F(ServiceBotIrc, ARestartedBotStillHasTheMail) {
    sendMail(alice, "bob 1 kept", {"across the restart"});
    bot.reset();
    startBot();
    const QList<ReceivedMail> mail = receiveAll(bob);
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0].lines, QStringList{"across the restart"});
}

TEST_F(ServiceBotIrc, AnnouncementsReachEveryMemberWithinTheirCategorysLimitAndOutliveARestart) {
    // POST takes hours, category and text. Neither valid post is answered.
    alice.ctcp(Bot, "ANN", "POST 100 0 Hello[#n]all");
    alice.ctcp(Bot, "ANN", "POST 100 1 Urgent one");
    // Category 9 is refused, so no third announcement exists.
    alice.ctcp(Bot, "ANN", "POST 24 9 no such category");
    // Posts get no answer; once this one is answered the bot has taken them.
    alice.ctcp(Bot, "INFO", "IP x");
    ASSERT_FALSE(nextReply(alice, "IP").isNull());

    const QString posted = QString::fromLatin1(
        servicebot::AnnouncementBoard::postedText(bot->announcements().value(0).posted));
    // Asked with the id 0, the bot gives the next announcement. The 100 hours asked for are cut to
    // 48 in category 0, while category 1 keeps 100.
    EXPECT_EQ(ask(bob, "ANN", "HAS 0"), "ANN 1 alice 48 " + posted + " 0 Hello[#n]all");
    EXPECT_TRUE(ask(bob, "ANN", "HAS 1").startsWith("ANN 2 alice 100 "));
    EXPECT_EQ(ask(bob, "ANN", "HAS 2"), "NO");

    bot.reset();
    startBot();
    EXPECT_TRUE(ask(bob, "ANN", "HAS 1").endsWith(" 1 Urgent one"));
    // Asked past the newest id, the bot answers ANNID with its newest id, which is 2 here, and
    // does so after the restart as well.
    EXPECT_EQ(ask(bob, "ANN", "HAS 3"), "ANNID 2");
}

// An old connection still holding the bot's nick pushes the bot onto the nick with "_" appended.
// The bot does not count as logged in there. Once that connection quits, the bot takes its own
// nick back and serves peers again.
TEST(ServiceBotNick, ANickStillHeldIsTakenBackOnceFree) {
    NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    // The bot's last connection, not yet gone.
    IrcPeer stale(Bot);
    ASSERT_TRUE(stale.login(server.host(), server.port()));
    BotOptions o;
    o.port = server.port();
    o.lookupPort = 0;
    o.reconnectMs = 20;
    ServiceBot bot(o);
    ASSERT_TRUE(bot.start());
    ASSERT_TRUE(waitUntil([&] { return bot.nick() == Bot + "_"; }));
    EXPECT_FALSE(bot.isLoggedIn());

    stale.quit();
    ASSERT_TRUE(waitUntil([&] { return bot.isLoggedIn(); }));
    EXPECT_EQ(bot.nick(), Bot);
    IrcPeer carol(QStringLiteral("carol"));
    ASSERT_TRUE(carol.login(server.host(), server.port()));
    EXPECT_EQ(ask(carol, "MAIL", "0 0"), "NOMAIL");
}
