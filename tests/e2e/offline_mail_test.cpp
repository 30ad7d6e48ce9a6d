// Offline mail end to end: two messengers in processes of their own, a real ngircd on loopback
// and the stand-in service bot. A mail travels from one member's queue through the bot into the
// other member's Mail/ folder, byte for byte, also when the bot keeps dropping its connection.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "messenger/core/TextCodec.h"
#include "messenger/mail/MailFiles.h"
#include "servicebot/ServiceBot.h"
#include "tests/support/MessengerProcess.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using servicebot::MailMode;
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
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        servicebot::BotOptions o;
        o.port = server.port();
        o.lookupPort = 0;
        o.home = botHome.path();
        o.reconnectMs = 20;
        bot = std::make_unique<servicebot::ServiceBot>(o);
        ASSERT_TRUE(bot->start());
        ASSERT_TRUE(waitUntil([&] { return bot->isLoggedIn(); }));
        for (MessengerProcess* m : {&alice, &bob}) {
            m->setTimerScale(TimerScale);
            ASSERT_TRUE(m->start(server.host(), server.port()))
                << m->output().join('\n').toStdString();
        }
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

} // namespace
