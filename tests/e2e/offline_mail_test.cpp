// Offline mail end to end: two messengers in processes of their own, a real ngircd on loopback
// and the stand-in service bot. A mail travels from one member's queue through the bot into the
// other member's Mail/ folder, byte for byte, also when the bot keeps dropping its connection;
// and the mail windows carry a mail from one member's compose window to the other's list,
// popup and viewer, and the reply back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "messenger/core/TextCodec.h"
#include "messenger/mail/MailFiles.h"
#include "servicebot/ServiceBot.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/MessengerProcess.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using servicebot::MailMode;
using testsupport::IrcPeer;
using testsupport::MessengerProcess;
using testsupport::NgircdServer;
using testsupport::waitUntil;

namespace {

// Timers of the messengers run at this multiple: the 30 s transfer time-out is 60 ms, the
// mail check 120 ms.
constexpr double TimerScale = 0.002;

class OfflineMail : public ::testing::Test {
protected:
    void SetUp() override {
        startBot();
        for (MessengerProcess* m : {&alice, &bob})
            startMessenger(*m);
    }
    void startBot() {
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        servicebot::BotOptions o;
        o.port = server.port();
        o.lookupPort = 0;
        o.home = botHome.path();
        o.reconnectMs = 20;
        bot = std::make_unique<servicebot::ServiceBot>(o);
        ASSERT_TRUE(bot->start());
        ASSERT_TRUE(waitUntil([&] { return bot->isLoggedIn(); }));
    }
    void startMessenger(MessengerProcess& m) {
        m.setTimerScale(TimerScale);
        ASSERT_TRUE(m.start(server.host(), server.port())) << m.output().join('\n').toStdString();
    }

    static QString mailFolder(MessengerProcess& m) {
        if (!m.command(QStringLiteral("mailfolder")))
            return {};
        const QStringList lines = m.output().filter(QStringLiteral("mailfolder: "));
        return lines.isEmpty() ? QString() : lines.last().mid(12);
    }
    static QStringList complete(const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("i*.tqm")}, QDir::Files, QDir::Name);
    }
    // The body lines of a received mail: between the header's empty line and the end lines.
    static QStringList bodyOf(const QString& file) {
        QString text;
        if (!telvora::TextCodec::readFile(file, &text))
            return {QStringLiteral("<unreadable>")};
        QStringList lines = telvora::TextCodec::splitLines(text);
        const qsizetype start = lines.indexOf(QString()) + 1;
        return lines.mid(start, lines.size() - start - 2);
    }

    NgircdServer server;
    QTemporaryDir botHome;
    std::unique_ptr<servicebot::ServiceBot> bot;
    MessengerProcess alice{QStringLiteral("alice")};
    MessengerProcess bob{QStringLiteral("bob")};
};

TEST_F(OfflineMail, AMailTravelsByteForByteAndTheSentFileGoes) {
    const QString aliceMail = mailFolder(alice);
    const QString bobMail = mailFolder(bob);
    ASSERT_FALSE(bobMail.isEmpty());
    // Greek, a blank at a chunk's end, a line break and more than one chunk.
    const QString body = QString::fromUtf8("Καλημέρα from the north ") +
                         QString(180, QLatin1Char('x')) + QStringLiteral(" \\nsecond line");
    ASSERT_TRUE(alice.command(QStringLiteral("mail bob Lunch plans|") + body));
    // Delivered: the bot confirmed and the outgoing file is gone.
    ASSERT_TRUE(waitUntil([&] { return QDir(aliceMail).entryList({"o*.tqm"}).isEmpty(); }, 20000));
    ASSERT_TRUE(bob.command(QStringLiteral("mailcheck")));
    ASSERT_TRUE(waitUntil([&] { return complete(bobMail).size() == 1; }, 20000));

    const QString file = bobMail + QLatin1Char('/') + complete(bobMail).first();
    QString text;
    ASSERT_TRUE(telvora::TextCodec::readFile(file, &text));
    const QStringList lines = telvora::TextCodec::splitLines(text);
    EXPECT_EQ(lines.value(1), "From: alice");
    EXPECT_EQ(lines.value(4), "Subject: Lunch plans");
    QString sentBody = body;
    sentBody.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    EXPECT_EQ(telvora::MailFiles::decodeBody(bodyOf(file)), sentBody);
    // The bot lets the mail go once bob confirmed it.
    EXPECT_TRUE(waitUntil([&] { return bot->mailFor(QStringLiteral("bob")).isEmpty(); }));
}

TEST_F(OfflineMail, ReceptionResumesAfterEveryDropAndNothingIsLostOrDoubled) {
    const QString bobMail = mailFolder(bob);
    QList<QByteArray> lines;
    for (int i = 1; i <= 101; ++i)
        lines << QByteArray("line ") + QByteArray::number(i);
    ASSERT_NE(bot->injectMail(QStringLiteral("carol"), QStringLiteral("bob"), "Many", lines), 0);
    // The bot leaves IRC after every body line, a hundred times in a row.
    bot->setDropAfterLines(1, 100);
    ASSERT_TRUE(bob.command(QStringLiteral("mailcheck")));
    ASSERT_TRUE(waitUntil([&] { return complete(bobMail).size() == 1; }, 120000))
        << bob.output().join('\n').toStdString();
    QStringList expected;
    for (const QByteArray& l : lines)
        expected << QString::fromLatin1(l);
    EXPECT_EQ(bodyOf(bobMail + QLatin1Char('/') + complete(bobMail).first()), expected);
    EXPECT_TRUE(QDir(bobMail).entryList({"*.ml"}).isEmpty())
        << QDir(bobMail).entryList().join(" ").toStdString();
}

// The messenger killed (SIGKILL, nothing flushed) again and again while mail comes in: at a
// START, in the middle of the lines, at DONE, a few milliseconds after a reply left the bot so
// the kill lands anywhere in the messenger's handling of it. Every mail arrives once, and each
// body exactly as it was sent.
TEST_F(OfflineMail, EveryMailArrivesOnceAndWholeThroughKillsOfTheMessenger) {
    const QString bobMail = mailFolder(bob);
    ASSERT_FALSE(bobMail.isEmpty());
    // Eight mails of 125 to 300 lines: STARTs and DONEs come often enough to be cut too. Each
    // is expected line by line as its chunks are stored.
    QList<QStringList> texts;
    for (int m = 1; m <= 8; ++m) {
        QString text;
        for (int i = 1; text.size() < 20000 + 5000 * m; ++i)
            text += QStringLiteral("Mail %1, sentence %2 ends here. ").arg(m).arg(i);
        QList<QByteArray> chunks;
        QStringList stored;
        for (const QString& chunk : telvora::MailFiles::encodeBody(text)) {
            chunks << chunk.toUtf8();
            stored << telvora::MailFiles::storedBodyLine(chunk);
        }
        texts << stored;
        ASSERT_NE(bot->injectMail(QStringLiteral("carol"), QStringLiteral("bob"),
                                  "Part " + QByteArray::number(m), chunks),
                  0);
    }

    // Each kill: after this many MAIL replies to bob since his start (0: at the next START or
    // DONE), this many milliseconds later.
    struct Kill {
        int replies;
        int delayMs;
    };
    const QList<Kill> kills{{3, 0}, {0, 0}, {7, 2}, {1, 5}, {12, 1}, {2, 8},  {0, 3},  {5, 4},
                            {1, 0}, {9, 6}, {0, 1}, {4, 3}, {2, 2},  {15, 7}, {0, 6},  {6, 1},
                            {1, 9}, {3, 4}, {0, 2}, {8, 0}, {2, 5},  {11, 3}, {0, 10}, {1, 1}};
    QString bobNick;
    int replies = 0;
    int next = -1; // the kill armed, -1 none
    QObject::connect(bot.get(), &servicebot::ServiceBot::lineSent, [&](const QByteArray& line) {
        static const QRegularExpression toBob(
            QStringLiteral("^PRIVMSG (bob\\S*) :\x01MAIL (START|DUMP|DONE|RESUME)\\b"));
        const QRegularExpressionMatch m = toBob.match(QString::fromUtf8(line));
        if (!m.hasMatch() || next < 0)
            return;
        bobNick = m.captured(1);
        const Kill& k = kills.at(next);
        const bool endOrStart = m.captured(2) == "START" || m.captured(2) == "DONE";
        if (k.replies == 0 ? !endOrStart : ++replies < k.replies)
            return;
        next = -1;
        QTimer::singleShot(k.delayMs, &bob, [&] { bob.killNow(); });
    });

    IrcPeer watcher{QStringLiteral("watcher")};
    ASSERT_TRUE(watcher.login(server.host(), server.port()));
    const auto restart = [&] {
        ASSERT_TRUE(bob.waitForEnd());
        // The server lets the nick go before the messenger comes back under it.
        ASSERT_TRUE(waitUntil(
            [&] {
                watcher.sendLine(QStringLiteral("ISON ") + bobNick);
                const QString reply = watcher.waitForLine(QStringLiteral(" 303 watcher "), 2000);
                return reply.endsWith(QLatin1Char(':'));
            },
            10000));
        startMessenger(bob);
    };
    int done = 0;
    for (int i = 0; i < kills.size(); ++i) {
        replies = 0;
        next = i;
        ASSERT_TRUE(bob.command(QStringLiteral("mailcheck")));
        ASSERT_TRUE(waitUntil(
            [&] { return !bob.isRunning() || complete(bobMail).size() == texts.size(); }, 60000));
        next = -1;
        if (bob.isRunning())
            break; // every mail is in: no reception left to cut
        ++done;
        restart();
    }
    EXPECT_GE(done, 20);
    // A kill armed as the last mail came in may still land.
    if (!bob.isRunning() || !bob.command(QStringLiteral("mailcheck"))) {
        restart();
        ASSERT_TRUE(bob.command(QStringLiteral("mailcheck")));
    }
    ASSERT_TRUE(waitUntil([&] { return bot->mailFor(QStringLiteral("bob")).isEmpty(); }, 120000))
        << bot->dumpStore().toStdString();
    QList<QStringList> got;
    for (const QString& name : complete(bobMail))
        got << bodyOf(bobMail + QLatin1Char('/') + name);
    std::sort(got.begin(), got.end(),
              [](const QStringList& a, const QStringList& b) { return a.value(0) < b.value(0); });
    ASSERT_EQ(got.size(), texts.size()) << complete(bobMail).join(' ').toStdString();
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(got[i] == texts[i]) << "mail " << i + 1 << " differs: " << got[i].size()
                                        << " lines against " << texts[i].size();
    EXPECT_TRUE(QDir(bobMail).entryList({"*.ml"}).isEmpty())
        << QDir(bobMail).entryList().join(" ").toStdString();
    EXPECT_TRUE(bob.prompts().isEmpty()) << bob.prompts().join('\n').toStdString();
}

TEST_F(OfflineMail, ARefusedOrWaitingSendKeepsTheMailQueuedUntilItGoes) {
    const QString aliceMail = mailFolder(alice);
    int refusals = 0;
    QObject::connect(bot.get(), &servicebot::ServiceBot::lineSent, [&](const QByteArray& line) {
        refusals += line.contains("SENDWAIAT") || line.contains("SENDERROR");
    });
    for (MailMode mode : {MailMode::SendWait, MailMode::SendError}) {
        bot->setMailMode(mode);
        refusals = 0;
        ASSERT_TRUE(alice.command(QStringLiteral("mail bob Later|kept")));
        // The messenger keeps asking; the file stays queued meanwhile.
        ASSERT_TRUE(waitUntil([&] { return refusals >= 3; }, 20000));
        EXPECT_EQ(QDir(aliceMail).entryList({"o*.tqm"}).size(), 1);
        bot->setMailMode(MailMode::Normal);
        ASSERT_TRUE(
            waitUntil([&] { return QDir(aliceMail).entryList({"o*.tqm"}).isEmpty(); }, 20000));
    }
    // Both reach bob at his next checks.
    const QString bobMail = mailFolder(bob);
    EXPECT_TRUE(waitUntil([&] { return complete(bobMail).size() == 2; }, 20000));
}

// Bob is away while Alice writes: he meets the mail when he logs in.
class MailWindows : public OfflineMail {
protected:
    void SetUp() override {
        startBot();
        startMessenger(alice);
    }
};

TEST_F(MailWindows, AnUrgentMailIsListedPoppedUpReadAndAnswered) {
    // Alice writes through the compose window: Priority pressed, 48 hours in the chooser.
    ASSERT_TRUE(alice.command(QStringLiteral("compose bob|Meeting moved|The meeting moves to "
                                             "Saturday.\\nSee you there|urgent,48h")))
        << alice.lastLines().join('\n').toStdString();
    const QString aliceMail = mailFolder(alice);
    ASSERT_TRUE(waitUntil([&] { return QDir(aliceMail).entryList({"o*.tqm"}).isEmpty(); }, 20000));
    const QList<servicebot::StoredMail> stored = bot->mailFor(QStringLiteral("bob"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].subject, "Urgent:Meeting moved:48:E");
    EXPECT_EQ(stored[0].expiryHours, 48);

    // Bob logs in; the first mail check fetches the mail and the listing raises the popup.
    startMessenger(bob);
    ASSERT_TRUE(bob.command(QStringLiteral("await-popup New message")))
        << bob.output().join('\n').toStdString();
    const QString bobMail = mailFolder(bob);
    ASSERT_EQ(complete(bobMail).size(), 1);
    const QString name = complete(bobMail).first();
    ASSERT_TRUE(bob.command(QStringLiteral("mailpanel")));
    EXPECT_EQ(bob.lastLines(),
              (QStringList{"mailrow: 3 alice|Meeting moved",
                           "mailstatus: Incoming: You have 1 urgent message(s)!"}));
    EXPECT_EQ(bob.popups(), (QStringList{"New message: You have 1 new message(s) and 1 urgent! "
                                         "[key " +
                                         name + "]"}));

    // A click on the popup opens the mail and marks it read.
    ASSERT_TRUE(bob.command(QStringLiteral("click-popup ") + name));
    ASSERT_TRUE(bob.command(QStringLiteral("viewers")));
    ASSERT_EQ(bob.lastLines().size(), 1);
    const QString viewer = bob.lastLines().first();
    EXPECT_TRUE(viewer.startsWith("viewer: Message from alice, sent at ")) << viewer.toStdString();
    EXPECT_TRUE(viewer.endsWith(
        "|alice|Meeting moved|urgent|The meeting moves to Saturday.\\nSee you there"))
        << viewer.toStdString();
    const QString caption = viewer.mid(8).section(QLatin1Char('|'), 0, 0);
    QString text;
    ASSERT_TRUE(telvora::TextCodec::readFile(bobMail + QLatin1Char('/') + name, &text));
    EXPECT_EQ(telvora::TextCodec::splitLines(text).value(1), "Readed: yes");
    ASSERT_TRUE(bob.command(QStringLiteral("mailpanel")));
    EXPECT_EQ(bob.lastLines(), (QStringList{"mailrow: 2 alice|Meeting moved",
                                            "mailstatus: Incoming: There are no new messages"}));
    EXPECT_EQ(bob.popups().size(), 1);

    // The reply quotes the mail, and goes back to Alice.
    ASSERT_TRUE(bob.command(QStringLiteral("reply")));
    ASSERT_TRUE(bob.command(QStringLiteral("composers")));
    EXPECT_EQ(bob.lastLines(),
              (QStringList{"composer: alice|RE: Meeting moved|\\n\\nOriginal " + caption +
                           "\\n> The meeting moves to Saturday.\\n> See you there"}));
    ASSERT_TRUE(bob.command(QStringLiteral("compose-send")));
    ASSERT_TRUE(alice.command(QStringLiteral("mailcheck")));
    ASSERT_TRUE(waitUntil([&] { return complete(aliceMail).size() == 1; }, 20000));
    ASSERT_TRUE(telvora::TextCodec::readFile(
        aliceMail + QLatin1Char('/') + complete(aliceMail).first(), &text));
    const QStringList reply = telvora::TextCodec::splitLines(text);
    EXPECT_EQ(reply.value(1), "From: bob");
    EXPECT_EQ(reply.value(4), "Subject: RE: Meeting moved");
    EXPECT_EQ(reply.value(5), ""); // not urgent
}

// A mail sent by another client than ours, straight to the bot: what the bot hands on must
// reach the member whatever the subject holds.
class RawSender : public OfflineMail {
protected:
    void SetUp() override {
        startBot();
        startMessenger(bob);
        ASSERT_TRUE(carol.login(server.host(), server.port()));
    }
    // The text of the bot's next "MAIL" reply to carol, without the word MAIL.
    QString ask(const QString& request) {
        carol.ctcp(bot->nick(), QStringLiteral("MAIL"), request);
        const QString line = carol.received().waitFor(QRegularExpression(
            QStringLiteral("^:%1!\\S+ PRIVMSG \\S+ :\\x01MAIL ").arg(bot->nick())));
        QString text = line.section(QStringLiteral(" :\x01MAIL "), 1);
        text.chop(1);
        return text;
    }
    void send(const QString& header, const QString& line) {
        ASSERT_EQ(ask(QStringLiteral("SENDREQUEST")), "SENDOK");
        ASSERT_EQ(ask(QStringLiteral("SEND ") + header), "OK");
        ASSERT_EQ(ask(QStringLiteral("SENT bob ") + line), "SENTDONE");
    }

    IrcPeer carol{QStringLiteral("carol")};
};

TEST_F(RawSender, ASubjectOfBlanksIsReceivedAndTheNextMailAfterIt) {
    const QString bobMail = mailFolder(bob);
    ASSERT_FALSE(bobMail.isEmpty());
    // The IRC control trims the blanks away: the bot's START reaches bob with four fields.
    send(QStringLiteral("bob 1    "), QStringLiteral("first"));
    send(QStringLiteral("bob 1 Next"), QStringLiteral("second"));
    ASSERT_EQ(bot->mailFor(QStringLiteral("bob")).size(), 2);
    ASSERT_TRUE(waitUntil([&] { return complete(bobMail).size() == 2; }, 10000))
        << bob.output().join('\n').toStdString();
    QStringList subjects;
    QStringList bodies;
    for (const QString& name : complete(bobMail)) {
        QString text;
        ASSERT_TRUE(telvora::TextCodec::readFile(bobMail + QLatin1Char('/') + name, &text));
        subjects << telvora::TextCodec::splitLines(text).value(4);
        bodies << bodyOf(bobMail + QLatin1Char('/') + name);
    }
    subjects.sort();
    bodies.sort();
    EXPECT_EQ(subjects, (QStringList{"Subject: ", "Subject: Next"}));
    EXPECT_EQ(bodies, (QStringList{"first", "second"}));
    EXPECT_TRUE(bob.prompts().isEmpty()) << bob.prompts().join('\n').toStdString();
    // Both acknowledged: the bot lets them go.
    EXPECT_TRUE(waitUntil([&] { return bot->mailFor(QStringLiteral("bob")).isEmpty(); }));
    ASSERT_TRUE(bob.command(QStringLiteral("mailpanel")));
    EXPECT_EQ(bob.lastLines().filter(QStringLiteral("mailrow: ")).size(), 2);
}

} // namespace
