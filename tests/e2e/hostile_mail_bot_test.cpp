// A messenger in a process of its own against a hostile or confused service bot: a scripted IRC
// client on a real ngircd takes the bot's nick and sends the replies a real bot never would
// (lines of no reception, a RESUME of nothing, a storm of STARTs, numbers beyond 32 bits). The
// member's Mail/ folder may only ever hold whole mails, every later mail must still arrive, and
// no box may come up.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "messenger/core/TextCodec.h"
#include "messenger/mail/MailFiles.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/MessengerProcess.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using testsupport::IrcPeer;
using testsupport::MessengerProcess;
using testsupport::NgircdServer;
using testsupport::waitUntil;

namespace {

// The transfer time-out is 1.5 s and the mail check runs every 3 s: long enough that a burst
// of replies is never cut by the time-out, short enough to see the checks.
constexpr double TimerScale = 0.05;

class HostileMailBot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        ASSERT_TRUE(bot.login(server.host(), server.port()));
        bob.setTimerScale(TimerScale);
        ASSERT_TRUE(bob.start(server.host(), server.port()))
            << bob.output().join('\n').toStdString();
        mail = bob.messengerFolder() + QStringLiteral("/Mail");
        // The messenger's nick as the server knows it, from its first poll.
        const QString poll =
            bot.waitForLine(QStringLiteral("PRIVMSG ArdovanServ :\x01MAIL "), 20000);
        ASSERT_FALSE(poll.isNull());
        nick = poll.section(QLatin1Char('!'), 0, 0).mid(1);
    }

    // One reply of the bot ("MAIL START ...", "ANN NO").
    void reply(const QString& text) { bot.privmsg(nick, QChar(1) + text + QChar(1)); }
    // Waits until the messenger has sent `count` more requests matching `pattern` to the bot.
    bool await(const QString& pattern, int count = 1) {
        const QRegularExpression re(QStringLiteral("PRIVMSG ArdovanServ :\x01") + pattern);
        for (int i = 0; i < count; ++i)
            if (bot.received().waitFor(re, 20000).isNull())
                return false;
        return true;
    }
    QStringList files(const QString& pattern) const {
        return QDir(mail).entryList({pattern}, QDir::Files, QDir::Name);
    }
    // Every file named like a received mail begins as one.
    void expectOnlyWholeMail(const char* when) {
        for (const QString& name : files(QStringLiteral("i*"))) {
            QString text;
            ASSERT_TRUE(telvora::TextCodec::readFile(mail + QLatin1Char('/') + name, &text));
            EXPECT_EQ(telvora::TextCodec::splitLines(text).value(0),
                      telvora::MailFiles::signature())
                << when << ": " << name.toStdString();
        }
    }
    // The subjects of the complete mails.
    QStringList subjects() const {
        QStringList found;
        for (const QString& name : files(QStringLiteral("i*.tqm"))) {
            QString text;
            if (telvora::TextCodec::readFile(mail + QLatin1Char('/') + name, &text))
                found << telvora::TextCodec::splitLines(text).value(4);
        }
        return found;
    }
    // A well-formed mail from START to DONE; true once it is complete.
    bool wholeMail(int id, const QString& subject, const QStringList& lines) {
        reply(QStringLiteral("MAIL START carol 14/12/2026_10:00:00 %1 %2 %3")
                  .arg(lines.size())
                  .arg(id)
                  .arg(subject));
        for (const QString& line : lines)
            reply(QStringLiteral("MAIL DUMP ") + line);
        reply(QStringLiteral("MAIL DONE"));
        return waitUntil([&] { return subjects().contains(QStringLiteral("Subject: ") + subject); },
                         20000);
    }

    NgircdServer server;
    IrcPeer bot{QStringLiteral("ArdovanServ")};
    MessengerProcess bob{QStringLiteral("bob")};
    QString mail;
    QString nick;
};

TEST_F(HostileMailBot, RepliesOfNoReceptionWriteNothingAndTheNextMailArrives) {
    const struct {
        const char* what;
        QStringList replies;
    } cases[] = {
        {"RESUME with nothing pending", {"RESUME", "DUMP stray", "DONE"}},
        {"NOTEXIST, then lines", {"NOTEXIST", "DUMP stray", "DONE"}},
        {"NOTEXIST in the middle of a mail",
         {"START carol x 3 41 One", "DUMP a", "NOTEXIST", "DUMP stray", "DONE"}},
        {"NOMAIL in the middle of a mail",
         {"START carol x 3 42 Two", "DUMP a", "NOMAIL", "DUMP stray", "DONE"}},
        {"DONE twice", {"START carol x 1 43 Three", "DUMP a", "DONE", "DONE", "DUMP stray"}},
    };
    int after = 0;
    for (const auto& c : cases) {
        for (const QString& r : c.replies)
            reply(QStringLiteral("MAIL ") + r);
        // A mail after them, whole: once it is in, every reply before it was handled.
        ++after;
        ASSERT_TRUE(wholeMail(100 + after, QStringLiteral("After %1").arg(after), {"x", "y"}))
            << c.what;
        // Its partial file goes just after the complete one is written.
        EXPECT_TRUE(waitUntil([&] { return files(QStringLiteral("i*.ml")).isEmpty(); }))
            << c.what << ": " << files(QStringLiteral("i*")).join(' ').toStdString();
        expectOnlyWholeMail(c.what);
    }
    // Only whole mails are listed, each once, with no box at any refresh.
    ASSERT_TRUE(bob.command(QStringLiteral("mailpanel")));
    ASSERT_TRUE(bob.command(QStringLiteral("mailpanel")));
    const QStringList rows = bob.lastLines().filter(QStringLiteral("mailrow: "));
    EXPECT_EQ(rows.size(), files(QStringLiteral("i*.tqm")).size());
    EXPECT_EQ(rows.filter(QStringLiteral("|After")).size(), int(std::size(cases)));
    // The mails cut by NOTEXIST and NOMAIL are not completed by the late DONE; the one that
    // got its DONE is there once.
    EXPECT_EQ(rows.filter(QStringLiteral("|Three")).size(), 1);
    EXPECT_EQ(rows.size(), int(std::size(cases)) + 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(bob.prompts().isEmpty()) << bob.prompts().join('\n').toStdString();
}

TEST_F(HostileMailBot, AStormOfStartsLeavesOnePartialFileAtMostAndTheChecksGoOn) {
    // 300 STARTs of different mails, each acknowledged, in bursts the server takes.
    for (int id = 1; id <= 300; id += 50) {
        for (int i = id; i < id + 50; ++i)
            reply(QStringLiteral("MAIL START carol x 2 %1 Storm %1").arg(i));
        ASSERT_TRUE(await(QStringLiteral("MAIL OK"), 50));
        EXPECT_LE(files(QStringLiteral("i*.ml")).size(), 1);
    }
    reply(QStringLiteral("MAIL DUMP a"));
    reply(QStringLiteral("MAIL DUMP b"));
    ASSERT_TRUE(await(QStringLiteral("MAIL OK"), 2));
    reply(QStringLiteral("MAIL DONE"));
    ASSERT_TRUE(await(QStringLiteral("MAIL 0 0")));
    ASSERT_EQ(files(QStringLiteral("i*")).size(), 1);
    QString text;
    ASSERT_TRUE(
        telvora::TextCodec::readFile(mail + "/" + files(QStringLiteral("i*")).first(), &text));
    EXPECT_EQ(telvora::TextCodec::splitLines(text).value(4), "Subject: Storm 300");

    // A storm the bot leaves without a line: the time-out ends the last one, no partial file
    // outlives it, and the checks poll again as if nothing had begun.
    for (int i = 301; i <= 350; ++i)
        reply(QStringLiteral("MAIL START carol x 2 %1 Storm %1").arg(i));
    ASSERT_TRUE(await(QStringLiteral("MAIL OK"), 50));
    bot.received().clear();
    ASSERT_TRUE(await(QStringLiteral("MAIL 0 0")));
    EXPECT_TRUE(files(QStringLiteral("i*.ml")).isEmpty()) << files("i*").join(' ').toStdString();
    EXPECT_TRUE(bob.prompts().isEmpty()) << bob.prompts().join('\n').toStdString();
}

TEST_F(HostileMailBot, AnAnnouncementNumberBeyond32BitsMovesNothing) {
    ASSERT_TRUE(await(QStringLiteral("ANN HAS 0")));
    reply(QStringLiteral("ANN ANN 5 carol 24 14/12/2026_10:00:00 0 first"));
    ASSERT_TRUE(await(QStringLiteral("ANN HAS 5\x01")));
    reply(QStringLiteral("ANN ANN 99999999999 carol 24 14/12/2026_10:00:00 0 broken"));
    reply(QStringLiteral("ANN ANNID 99999999999"));
    // Two checks later it still asks after 5, and the next real one is taken.
    bot.received().clear();
    ASSERT_TRUE(await(QStringLiteral("ANN HAS 5\x01"), 2));
    reply(QStringLiteral("ANN ANN 6 carol 24 14/12/2026_10:00:00 0 second"));
    ASSERT_TRUE(await(QStringLiteral("ANN HAS 6\x01")));
    QString text;
    ASSERT_TRUE(telvora::TextCodec::readFile(mail + QStringLiteral("/Announcements.lst"), &text));
    EXPECT_EQ(telvora::TextCodec::splitLines(text),
              (QStringList{"5 carol 24 14/12/2026_10:00:00 0 first",
                           "6 carol 24 14/12/2026_10:00:00 0 second"}));
    EXPECT_EQ(bob.setting(QStringLiteral("Information"), QStringLiteral("AnnID")), "6");
}

} // namespace
