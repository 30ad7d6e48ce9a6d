// The mail exchange's answers to the bot's replies, on real files in a throw-away messenger
// folder; what it sends to the bot is recorded.
#include "messenger/mail/MailTransport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "messenger/mail/MailFiles.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using telvora::MailFiles;
using telvora::MailTransport;
using testsupport::waitUntil;

namespace {

class MailTransportTest : public ::testing::Test {
protected:
    MailTransportTest() {
        ctx.ensureFolders();
        mail.sendToBot = [this](const QString& text) { sent << text; };
        mail.setCheckPeriod = [this](int ms) { periods << ms; };
        ctx.services().RefreshMailList = [this] { ++refreshed; };
        ctx.services().showReceivedMail = [this] { ++shownReceived; };
    }

    QString mailFile(const QString& name) const { return ctx.path("Mail/" + name); }
    QStringList lines(const QString& name) const {
        QString text;
        if (!telvora::TextCodec::readFile(mailFile(name), &text))
            return {"<missing>"};
        return telvora::TextCodec::splitLines(text);
    }
    QString key(const char* k) { return ctx.settings().ReadSetting("Incompleted", k, "0"); }
    void bot(const QString& reply) { mail.HandleMailCmd(reply); }
    // Writes an outgoing file and queues it.
    void queue(const QString& name, const QStringList& fileLines) {
        EXPECT_TRUE(telvora::TextCodec::writeLines(mailFile(name), fileLines));
        mail.SendMail(name);
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    MailTransport mail{ctx};
    QStringList sent;
    QList<int> periods;
    int refreshed = 0;
    int shownReceived = 0;
};

TEST_F(MailTransportTest, WithNothingPendingThePollIsMail00) {
    mail.CheckRCVMail();
    EXPECT_EQ(sent, QStringList{"MAIL 0 0"});
    EXPECT_EQ(periods, QList<int>{MailTransport::CheckIdle});
}

TEST_F(MailTransportTest, AMailArrivesLineByLineAndIsCompletedUnderItsFinalName) {
    ctx.settings().WriteSetting("Information", "MailID", "30");
    bot("START bob 2005/01/21_12:00 2 123 Urgent:Meeting moved:48:E");
    EXPECT_TRUE(mail.MailReceiving);
    // The mail is named in the settings with its first line; the file counts the lines.
    bot("DUMP   first line $  ");
    EXPECT_EQ(key("IncomingID"), " 123");
    EXPECT_EQ(key("LocalMID"), " 31");
    EXPECT_EQ(key("IncomingTotal"), " 2");
    EXPECT_EQ(ctx.settings().ReadSetting("Information", "MailID", ""), "31");
    bot("DUMP");
    EXPECT_FALSE(QFile::exists(mailFile("i1F.tqm")));
    bot("DONE");

    EXPECT_FALSE(QFile::exists(mailFile("i1F.ml")));
    const QStringList got = lines("i1F.tqm");
    ASSERT_EQ(got.size(), 11) << got.join('|').toStdString();
    EXPECT_EQ(got[0], MailFiles::signature());
    EXPECT_EQ(got[1], "From: bob");
    EXPECT_TRUE(got[2].startsWith("Received Date: "));
    EXPECT_EQ(got[3], "Sent Date: 2005/01/21 12:00");
    EXPECT_EQ(got[4], "Subject: Meeting moved");
    EXPECT_EQ(got[5], "Priority: High");
    EXPECT_EQ(got.mid(6), (QStringList{"", "first line ", "", "", "-- EOF --"}));
    EXPECT_EQ(sent, (QStringList{"MAIL OK", "MAIL OK", "MAIL OK", "MAIL OK", "MAIL 0 0"}));
    for (const char* k : {"IncomingID", "LocalMID", "IncomingLine", "IncomingTotal"})
        EXPECT_EQ(key(k), "0") << k;
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(mail.MailReceiving);
    EXPECT_EQ(mail.status(), "Waitting for next message...");
}

TEST_F(MailTransportTest, AnInterruptedReceptionResumesIntoTheSameFile) {
    mail.setTimerScale(0.001);
    bot("START bob 2005/01/21_12:00 3 123 Hello there");
    bot("DUMP one");
    // Silence: the time-out abandons the reception and keeps the keys.
    ASSERT_TRUE(waitUntil([&] { return !mail.MailReceiving; }));
    sent.clear();
    mail.CheckRCVMail();
    EXPECT_EQ(sent, QStringList{"MAIL 123 1"});
    // A line that arrives while nothing is open is dropped unanswered.
    sent.clear();
    bot("DUMP stray");
    EXPECT_TRUE(sent.isEmpty());
    bot("RESUME");
    EXPECT_EQ(sent, QStringList{"MAIL OK"});
    bot("DUMP two");
    bot("DUMP three");
    bot("DONE");
    EXPECT_EQ(lines("i1.tqm").mid(5, 4), (QStringList{"", "one", "two", "three"}));
}

TEST_F(MailTransportTest, RepliesWithoutAnOpenReceptionChangeNothing) {
    bot("DONE");
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(refreshed, 0);
    // NOTEXIST for a partial file that is gone still ends the pending mail, with no box.
    ctx.settings().WriteSetting("Incompleted", "IncomingID", " 9");
    ctx.settings().WriteSetting("Incompleted", "LocalMID", " 4");
    bot("NOTEXIST");
    EXPECT_EQ(sent, QStringList{"MAIL 0 0"});
    EXPECT_EQ(key("IncomingID"), "0");
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MailTransportTest, NotExistDeletesThePartialFile) {
    bot("START bob x 3 7 Hi");
    bot("DUMP a");
    mail.CancelMailSend(); // the member's erase command abandons it; the keys stay
    ASSERT_TRUE(QFile::exists(mailFile("i1.ml")));
    bot("NOTEXIST");
    EXPECT_FALSE(QFile::exists(mailFile("i1.ml")));
    EXPECT_EQ(key("LocalMID"), "0");
}

TEST_F(MailTransportTest, ANewStartEndsTheMailThatWasArrivingAndItsPartialFile) {
    bot("START bob x 3 7 First");
    bot("DUMP a");
    bot("START carol x 1 8 Second");
    bot("DUMP b");
    bot("DONE");
    // The bot offers the first one again from its first line: its partial file has no use.
    EXPECT_EQ(QDir(ctx.path("Mail")).entryList(QDir::Files), QStringList{"i2.tqm"});
    EXPECT_EQ(lines("i2.tqm")[1], "From: carol");
    EXPECT_EQ(lines("i2.tqm").mid(5, 2), (QStringList{"", "b"}));
}

TEST_F(MailTransportTest, TheSameMailBegunAgainLeavesNoPartialFileBehind) {
    // Two polls crossed: the bot starts the same mail twice, and the second start takes the
    // number that the first one never used.
    bot("START bob x 2 7 Twice");
    bot("START bob x 2 7 Twice");
    bot("DUMP a");
    bot("DUMP b");
    bot("DONE");
    EXPECT_EQ(QDir(ctx.path("Mail")).entryList(QDir::Files), QStringList{"i1.tqm"});
    EXPECT_EQ(lines("i1.tqm").mid(6, 2), (QStringList{"a", "b"}));
    // Acknowledged once: a second acknowledgement would have the bot send a second chain of
    // lines and take the spare one after its DONE as the confirmation.
    EXPECT_EQ(sent, (QStringList{"MAIL OK", "MAIL OK", "MAIL OK", "MAIL OK", "MAIL 0 0"}));
    // Once a line came, the same mail begun again begins anew.
    sent.clear();
    bot("START bob x 2 8 Again");
    bot("DUMP a");
    bot("START bob x 2 8 Again");
    EXPECT_EQ(sent, (QStringList{"MAIL OK", "MAIL OK", "MAIL OK"}));
    EXPECT_EQ(lines("i2.ml").mid(6), QStringList{});
}

// What a kill or a power cut leaves of a mail being received, and where it resumes: the lines
// its partial file holds whole, whatever the settings said, so every line arrives once.
TEST_F(MailTransportTest, AReceptionCutAnywhereResumesAfterTheLinesThePartialFileHolds) {
    struct Case {
        const char* what;
        QByteArray tail;        // what follows the third whole line on disk
        const char* storedLine; // Incompleted\IncomingLine as the cut left it (null: as is)
        int resumesAfter;
    } cases[] = {
        {"cut between two lines", "", nullptr, 3},
        // Written, but cut before its acknowledgement: the bot need not send it again.
        {"cut after a line, before its acknowledgement", "line 4\r\n", nullptr, 4},
        {"cut inside a write", "line 4 of", nullptr, 3},
        {"bytes that never reached the disk", QByteArray("\0\0\0\0\0\0\0", 7), nullptr, 3},
        // A count saved ahead of the lines (a power cut after the count, before the line).
        {"a saved count ahead of the file", "", " 9", 3},
        {"a saved count behind the file", "line 4\r\n", " 2", 4},
    };
    for (const Case& c : cases) {
        for (const QString& name : QDir(ctx.path("Mail")).entryList(QDir::Files))
            QFile::remove(mailFile(name));
        ctx.settings().WriteSetting("Information", "MailID", "0");
        {
            MailTransport before(ctx);
            before.HandleMailCmd("START bob x 5 123 Cut");
            for (int i = 1; i <= 3; ++i)
                before.HandleMailCmd(QString("DUMP line %1").arg(i));
        }
        QFile partial(mailFile("i1.ml"));
        ASSERT_TRUE(partial.open(QIODevice::Append));
        partial.write(c.tail);
        partial.close();
        if (c.storedLine)
            ctx.settings().WriteSetting("Incompleted", "IncomingLine", c.storedLine);

        MailTransport after(ctx);
        QStringList toBot;
        after.sendToBot = [&](const QString& text) { toBot << text; };
        after.CheckRCVMail();
        EXPECT_EQ(toBot, QStringList{QString("MAIL 123 %1").arg(c.resumesAfter)}) << c.what;
        after.HandleMailCmd("RESUME");
        for (int i = c.resumesAfter + 1; i <= 5; ++i)
            after.HandleMailCmd(QString("DUMP line %1").arg(i));
        after.HandleMailCmd("DONE");
        EXPECT_EQ(lines("i1.tqm").mid(6),
                  (QStringList{"line 1", "line 2", "line 3", "line 4", "line 5", "", "-- EOF --"}))
            << c.what;
        EXPECT_EQ(QDir(ctx.path("Mail")).entryList(QDir::Files), QStringList{"i1.tqm"}) << c.what;
    }
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MailTransportTest, APendingMailThatCannotGoOnIsAskedForAfresh) {
    struct Case {
        const char* what;
        QStringList partial; // empty: no partial file
        bool complete;       // the complete file is there already
    } cases[] = {
        {"its partial file is gone", {}, false},
        {"its header was cut", {MailFiles::signature(), "From: bob"}, false},
        {"a file of another kind", {"line 1", "line 2"}, false},
        // Killed after the complete file was written, before the keys were cleared.
        {"it is complete already",
         {MailFiles::signature(), "From: bob", "Received Date: r", "Sent Date: s", "Subject: x", "",
          "line 1"},
         true},
    };
    for (const Case& c : cases) {
        for (const QString& name : QDir(ctx.path("Mail")).entryList(QDir::Files))
            QFile::remove(mailFile(name));
        ctx.settings().WriteSetting("Incompleted", "IncomingID", " 123");
        ctx.settings().WriteSetting("Incompleted", "LocalMID", " 4");
        ctx.settings().WriteSetting("Incompleted", "IncomingLine", " 1");
        ctx.settings().WriteSetting("Incompleted", "IncomingTotal", " 2");
        if (!c.partial.isEmpty()) {
            ASSERT_TRUE(telvora::TextCodec::writeLines(mailFile("i4.ml"), c.partial));
        }
        if (c.complete) {
            ASSERT_TRUE(telvora::TextCodec::writeLines(mailFile("i4.tqm"), {"complete"}));
        }
        sent.clear();
        mail.CheckRCVMail();
        EXPECT_EQ(sent, QStringList{"MAIL 0 0"}) << c.what;
        for (const char* k : {"IncomingID", "LocalMID", "IncomingLine", "IncomingTotal"})
            EXPECT_EQ(key(k), "0") << c.what << " " << k;
        EXPECT_EQ(QDir(ctx.path("Mail")).entryList({"i*"}, QDir::Files),
                  c.complete ? QStringList{"i4.tqm"} : QStringList{})
            << c.what;
    }
    EXPECT_TRUE(prompts.asked().empty());
}

// A RESUME for more lines than the partial file holds (a power cut took the last ones after
// the count was named): the messenger names what is there instead of going on after a gap.
TEST_F(MailTransportTest, AResumeBeyondTheLinesOnDiskIsAnsweredByNamingWhatIsThere) {
    ASSERT_TRUE(telvora::TextCodec::writeLines(
        mailFile("i3.ml"), {MailFiles::signature(), "From: bob", "Received Date: r", "Sent Date: s",
                            "Subject: x", "", "a", "b"}));
    ctx.settings().WriteSetting("Incompleted", "IncomingID", " 9");
    ctx.settings().WriteSetting("Incompleted", "LocalMID", " 3");
    ctx.settings().WriteSetting("Incompleted", "IncomingLine", " 5");
    ctx.settings().WriteSetting("Incompleted", "IncomingTotal", " 3");
    bot("RESUME");
    EXPECT_EQ(sent, QStringList{"MAIL 9 2"});
    EXPECT_EQ(key("IncomingLine"), " 2");
    bot("RESUME");
    bot("DUMP c");
    bot("DONE");
    EXPECT_EQ(lines("i3.tqm").mid(6), (QStringList{"a", "b", "c", "", "-- EOF --"}));
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MailTransportTest, PartialFilesThatNothingNamesGoAtThePoll) {
    const QStringList header{MailFiles::signature(), "From: bob",  "Received Date: r",
                             "Sent Date: s",         "Subject: x", ""};
    ASSERT_TRUE(telvora::TextCodec::writeLines(mailFile("i3.ml"), header + QStringList{"a"}));
    for (const char* orphan : {"i5.ml", "i2B.ml"})
        ASSERT_TRUE(telvora::TextCodec::writeLines(mailFile(orphan), header));
    ASSERT_TRUE(telvora::TextCodec::writeLines(mailFile("iZZ.ml"), {"not ours"}));
    ctx.settings().WriteSetting("Incompleted", "IncomingID", " 9");
    ctx.settings().WriteSetting("Incompleted", "LocalMID", " 3");
    mail.CheckRCVMail();
    EXPECT_EQ(sent, QStringList{"MAIL 9 1"});
    EXPECT_EQ(QDir(ctx.path("Mail")).entryList(QDir::Files, QDir::Name),
              (QStringList{"i3.ml", "iZZ.ml"}));
}

// Replies of a confused or hostile bot around a reception: nothing may write a received mail
// without its header, or list one.
TEST_F(MailTransportTest, StrayRepliesWriteNoMailWithoutItsHeader) {
    struct Case {
        const char* what;
        QStringList replies;
        QStringList sent; // what goes to the bot
    } cases[] = {
        {"RESUME with nothing pending", {"RESUME", "DUMP x", "DONE"}, {}},
        {"NOTEXIST with nothing pending, then lines", {"NOTEXIST", "DUMP x", "DONE"}, {"MAIL 0 0"}},
        {"NOTEXIST in the middle of a mail",
         {"START bob x 3 9 S", "DUMP a", "NOTEXIST", "DUMP b", "DONE"},
         {"MAIL OK", "MAIL OK", "MAIL 0 0"}},
        {"NOMAIL in the middle of a mail",
         {"START bob x 3 9 S", "DUMP a", "NOMAIL", "DUMP b", "DONE"},
         {"MAIL OK", "MAIL OK"}},
        {"RESUME after NOTEXIST",
         {"START bob x 3 9 S", "DUMP a", "NOTEXIST", "RESUME", "DUMP b", "DONE"},
         {"MAIL OK", "MAIL OK", "MAIL 0 0"}},
        {"RESUME while a mail arrives",
         {"START bob x 3 9 S", "RESUME", "DUMP a"},
         {"MAIL OK", "MAIL OK"}},
    };
    for (const Case& c : cases) {
        MailTransport fresh(ctx);
        QStringList toBot;
        fresh.sendToBot = [&](const QString& text) { toBot << text; };
        for (const QString& reply : c.replies)
            fresh.HandleMailCmd(reply);
        EXPECT_EQ(toBot, c.sent) << c.what;
        EXPECT_TRUE(QDir(ctx.path("Mail")).entryList({"i*.tqm"}, QDir::Files).isEmpty()) << c.what;
        for (const QString& name : QDir(ctx.path("Mail")).entryList({"i*"}, QDir::Files)) {
            EXPECT_EQ(lines(name).value(0), MailFiles::signature()) << c.what;
            QFile::remove(mailFile(name));
        }
        fresh.CancelMailSend();
        for (const char* k : {"IncomingID", "LocalMID", "IncomingLine", "IncomingTotal"})
            ctx.settings().WriteSetting("Incompleted", k, "0");
    }
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MailTransportTest, NomailAbandonsAReceptionThatTheNextPollResumes) {
    bot("START bob x 3 9 S");
    bot("DUMP a");
    bot("NOMAIL");
    EXPECT_FALSE(mail.MailReceiving);
    EXPECT_EQ(mail.status(), "Finished receiving messages");
    sent.clear();
    mail.CheckRCVMail();
    EXPECT_EQ(sent, QStringList{"MAIL 9 1"});
}

TEST_F(MailTransportTest, ARunOfStartsLeavesOnlyTheLastMailAndCostsNoSettingsWrite) {
    const QString settings = ctx.settings().filePath();
    ctx.settings().WriteSetting("Information", "MailID", "6");
    const QDateTime written = QFileInfo(settings).lastModified();
    for (int id = 1; id <= 300; ++id)
        bot(QString("START bob x 2 %1 Mail %1").arg(id));
    EXPECT_EQ(sent, QStringList(300, "MAIL OK"));
    EXPECT_EQ(QDir(ctx.path("Mail")).entryList(QDir::Files), QStringList{"i7.ml"});
    EXPECT_EQ(QFileInfo(settings).lastModified(), written);
    EXPECT_EQ(key("IncomingID"), "0");
    bot("DUMP a");
    bot("DUMP b");
    bot("DONE");
    EXPECT_EQ(lines("i7.tqm")[4], "Subject: Mail 300");
    EXPECT_EQ(QDir(ctx.path("Mail")).entryList(QDir::Files), QStringList{"i7.tqm"});
    EXPECT_EQ(ctx.settings().ReadSetting("Information", "MailID", ""), "7");

    // A run that the bot leaves without a line: the time-out leaves no partial file, and the
    // next poll asks for mail as if nothing had begun.
    mail.setTimerScale(0.001);
    for (int id = 301; id <= 600; ++id)
        bot(QString("START bob x 2 %1 Mail %1").arg(id));
    ASSERT_TRUE(waitUntil([&] { return !mail.MailReceiving; }));
    EXPECT_EQ(QDir(ctx.path("Mail")).entryList(QDir::Files), QStringList{"i7.tqm"});
    sent.clear();
    mail.CheckRCVMail();
    EXPECT_EQ(sent, QStringList{"MAIL 0 0"});
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MailTransportTest, ProgressFollowsTheAnnouncedLines) {
    bot("START bob x 160 7 Long");
    for (int i = 0; i < 40; ++i)
        bot("DUMP line");
    EXPECT_FLOAT_EQ(mail.MailProgress, 25.0f);
    EXPECT_TRUE(mail.progressShown());
    // A mail that announced no line takes a line without dividing by zero.
    bot("START bob x 0 8 Empty");
    bot("DUMP extra");
    EXPECT_FLOAT_EQ(mail.MailProgress, 100.0f);
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MailTransportTest, AMalformedStartGoesToTheErrorTrap) {
    prompts.script(platform::ui::PromptAnswer::Abort);
    bot("START bob x 3");
    EXPECT_TRUE(prompts.sawText("HandleMailCmd"));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(MailTransportTest, AQueuedMailIsSentLineByLineAndDeletedOnDelivery) {
    queue("o1.tqm", {"bob 3 Urgent:Hi:48:E", "one", "two $", "three", ""});
    EXPECT_EQ(sent, QStringList{"MAIL SENDREQUEST"});
    EXPECT_EQ(ctx.settings().ReadSetting("Incompleted", "SendQueue", ""), "o1.tqm|");
    EXPECT_EQ(periods.last(), MailTransport::CheckSoon);
    // A second mail queued while the first goes out waits without a second request.
    bot("SENDOK");
    queue("o2.tqm", {"carol 1 Second", "only", ""});
    bot("OK");
    bot("OK");
    bot("OK");
    bot("OK"); // late: everything went already
    EXPECT_EQ(sent,
              (QStringList{"MAIL SENDREQUEST", "MAIL SEND bob 3 Urgent:Hi:48:E",
                           "MAIL DUMP bob one", "MAIL DUMP bob two $", "MAIL SENT bob three"}));
    bot("SENTDONE");
    EXPECT_FALSE(QFile::exists(mailFile("o1.tqm")));
    EXPECT_TRUE(QFile::exists(mailFile("o2.tqm")));
    EXPECT_EQ(mail.MailQueue, "o2.tqm|");
    EXPECT_EQ(ctx.settings().ReadSetting("Incompleted", "SendQueue", ""), "o2.tqm|");
    EXPECT_EQ(shownReceived, 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(mail.status(), "Message sent. Idle");
    // The next check asks for the second one; its only line goes as SENT, never as DUMP.
    sent.clear();
    mail.CheckRCVMail();
    bot("SENDOK");
    bot("OK");
    EXPECT_EQ(sent, (QStringList{"MAIL SENDREQUEST", "MAIL SEND carol 1 Second",
                                 "MAIL SENT carol only"}));
}

TEST_F(MailTransportTest, AStraySentDoneDeletesNothing) {
    queue("o1.tqm", {"bob 2 Hi", "one", "two", ""});
    bot("SENTDONE");
    bot("SENDOK");
    bot("OK");
    bot("SENTDONE"); // before the last line went
    EXPECT_TRUE(QFile::exists(mailFile("o1.tqm")));
    EXPECT_EQ(mail.MailQueue, "o1.tqm|");
}

TEST_F(MailTransportTest, ARefusedOrCancelledMailStaysFirstInTheQueue) {
    queue("o1.tqm", {"bob 2 Hi", "one", "two", ""});
    bot("SENDOK");
    bot("OK");
    sent.clear();
    bot("SENDERROR");
    EXPECT_EQ(sent, QStringList{"MAIL SENDCANCEL bob"});
    EXPECT_EQ(mail.status(), "Message transmittion error");
    EXPECT_FALSE(mail.MailSending);
    EXPECT_EQ(mail.MailQueue, "o1.tqm|");
    EXPECT_EQ(periods.last(), MailTransport::CheckIdle);
    // Offered again from its header line.
    sent.clear();
    bot("SENDOK");
    EXPECT_EQ(sent, QStringList{"MAIL SEND bob 2 Hi"});
}

TEST_F(MailTransportTest, ADamagedQueuedFileLeavesTheQueueAndIsKept) {
    struct Case {
        const char* why;
        QStringList file;
    } cases[] = {
        {"fewer lines than announced", {"bob 5 Hi", "one", ""}},
        {"no line announced", {"bob 0 Hi", ""}},
    };
    for (const Case& c : cases) {
        sent.clear();
        queue("o9.tqm", c.file);
        bot("SENDOK");
        EXPECT_EQ(sent, QStringList{"MAIL SENDREQUEST"}) << c.why;
        EXPECT_EQ(mail.MailQueue, "") << c.why;
        EXPECT_EQ(ctx.settings().ReadSetting("Incompleted", "SendQueue", "x"), "") << c.why;
        EXPECT_TRUE(QFile::exists(mailFile("o9.tqm"))) << c.why;
        EXPECT_EQ(mail.status(), "Error transfering message!") << c.why;
    }
}

TEST_F(MailTransportTest, WithoutAnAcknowledgementOneLineRunsAheadAndTheTimeOutCancels) {
    mail.setTimerScale(0.01);
    queue("o1.tqm", {"bob 3 Hi", "one", "two", "three", ""});
    bot("SENDOK");
    sent.clear();
    // The pacing timer releases one line after 20 ms, then waits for the bot.
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 1; }));
    EXPECT_EQ(sent[0], "MAIL DUMP bob one");
    ASSERT_TRUE(waitUntil([&] { return !mail.MailSending; }, 5000));
    EXPECT_EQ(sent, (QStringList{"MAIL DUMP bob one", "MAIL SENDCANCEL bob"}));
    EXPECT_EQ(mail.MailQueue, "o1.tqm|");
}

TEST_F(MailTransportTest, ChecksAskForASlotWhileMailWaitsAndPollEveryIntervalOtherwise) {
    ctx.settings().WriteSetting("Settings", "MailInterval", "5");
    int polls = 0;
    mail.sendToBot = [&](const QString& text) { polls += text == "MAIL 0 0"; };
    mail.CheckRCVMail(); // picks up the interval
    polls = 0;
    for (int tick = 0; tick < 10; ++tick)
        mail.tmMailRefresh_Timer();
    EXPECT_EQ(polls, 2);
    mail.sendToBot = [this](const QString& text) { sent << text; };
    queue("o1.tqm", {"bob 1 Hi", "one", ""});
    sent.clear();
    // The interval still counts until the next check, which then asks at every tick.
    for (int tick = 0; tick < 5; ++tick)
        mail.tmMailRefresh_Timer();
    EXPECT_EQ(sent, QStringList{"MAIL SENDREQUEST"});
    EXPECT_EQ(periods.last(), MailTransport::CheckQueued);
    mail.tmMailRefresh_Timer();
    EXPECT_EQ(sent, (QStringList{"MAIL SENDREQUEST", "MAIL SENDREQUEST"}));
}

} // namespace
