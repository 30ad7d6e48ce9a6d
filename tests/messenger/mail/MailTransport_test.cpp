// The mail exchange's answers to the bot's replies, on real files in a throw-away messenger
// folder; what it sends to the bot is recorded.
#include "messenger/mail/MailTransport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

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
    EXPECT_EQ(key("IncomingID"), " 123");
    EXPECT_EQ(key("LocalMID"), " 31");
    EXPECT_TRUE(mail.MailReceiving);
    bot("DUMP   first line $  ");
    EXPECT_EQ(key("IncomingLine"), " 1");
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
    mail.CancelMailSend(); // the member's erase command abandons it; the keys stay
    ASSERT_TRUE(QFile::exists(mailFile("i1.ml")));
    bot("NOTEXIST");
    EXPECT_FALSE(QFile::exists(mailFile("i1.ml")));
    EXPECT_EQ(key("LocalMID"), "0");
}

TEST_F(MailTransportTest, ANewStartClosesTheMailThatWasArriving) {
    bot("START bob x 3 7 First");
    bot("DUMP a");
    bot("START carol x 1 8 Second");
    bot("DUMP b");
    bot("DONE");
    EXPECT_EQ(lines("i1.ml").last(), "a"); // the older one stays as it was
    EXPECT_EQ(lines("i2.tqm")[1], "From: carol");
    EXPECT_EQ(lines("i2.tqm").mid(5, 2), (QStringList{"", "b"}));
}

TEST_F(MailTransportTest, TheSameMailBegunAgainLeavesNoPartialFileBehind) {
    // Two polls crossed: the bot starts the same mail twice.
    bot("START bob x 2 7 Twice");
    bot("START bob x 2 7 Twice");
    bot("DUMP a");
    bot("DUMP b");
    bot("DONE");
    EXPECT_EQ(QDir(ctx.path("Mail")).entryList(QDir::Files), QStringList{"i2.tqm"});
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
