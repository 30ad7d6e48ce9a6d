// A messenger in a process of its own and the stand-in service bot on one real IRC server: the
// driver's commands that the mail, announcement and file-transfer tests build on.
#include "servicebot/ServiceBot.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/MessengerProcess.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using testsupport::MessengerProcess;
using testsupport::waitUntil;

TEST(MessengerWithServiceBot, DriverSpeaksToTheBotAndReadsSettingsFilesAndPopups) {
    testsupport::NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    servicebot::BotOptions options;
    options.port = server.port();
    options.lookupPort = 0;
    servicebot::ServiceBot bot(options);
    ASSERT_TRUE(bot.start());
    ASSERT_TRUE(waitUntil([&] { return bot.isLoggedIn(); }));

    MessengerProcess alice(QStringLiteral("Alice"));
    ASSERT_TRUE(alice.start(server.host(), server.port()))
        << alice.output().join('\n').toStdString();

    // A CTCP through the messenger's own connection reaches the bot, under the member's nick.
    ASSERT_TRUE(alice.command(QStringLiteral("ctcp ArdovanServ ANN POST 100 0 From the driver")));
    ASSERT_TRUE(waitUntil([&] { return bot.announcements().size() == 1; }));
    EXPECT_EQ(bot.announcements()[0].poster, "Alice");
    EXPECT_EQ(bot.announcements()[0].hours, 48);

    // The mail timer's ticks run on command.
    EXPECT_TRUE(alice.command(QStringLiteral("mailtick 2")));
    EXPECT_FALSE(alice.command(QStringLiteral("mailtick 0")));

    // Settings, written and read back, and waited for.
    ASSERT_TRUE(alice.command(QStringLiteral("set Incompleted IncomingID  7")));
    EXPECT_EQ(alice.setting(QStringLiteral("Incompleted"), QStringLiteral("IncomingID")),
              QStringLiteral(" 7"));
    EXPECT_TRUE(alice.command(QStringLiteral("await-setting Incompleted IncomingID  7")));
    ASSERT_TRUE(alice.command(QStringLiteral("set Incompleted IncomingID")));
    EXPECT_EQ(alice.setting(QStringLiteral("Incompleted"), QStringLiteral("IncomingID")),
              QString(""));

    // Files of the messenger's folder, and only of it.
    const QString mail = alice.messengerFolder() + QStringLiteral("/Mail");
    ASSERT_TRUE(QDir(mail).exists());
    QFile file(mail + QStringLiteral("/o1.tqm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bob 1 Hi\r\nabc\r\n\r\n");
    file.close();
    ASSERT_TRUE(alice.command(QStringLiteral("await-file Mail/o1.tqm")));
    ASSERT_TRUE(alice.command(QStringLiteral("files Mail")));
    const QByteArray sum =
        QCryptographicHash::hash("bob 1 Hi\r\nabc\r\n\r\n", QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(alice.lastLines(),
              QStringList{QStringLiteral("file: o1.tqm 17 ") + QString::fromLatin1(sum)});
    file.remove();
    EXPECT_TRUE(alice.command(QStringLiteral("await-nofile Mail/o1.tqm")));
    EXPECT_FALSE(alice.command(QStringLiteral("files ../..")));
    EXPECT_FALSE(alice.command(QStringLiteral("await-file /etc/passwd")));

    // A private message while no window is open asks the host for a popup.
    testsupport::IrcPeer bob(QStringLiteral("Bob"));
    ASSERT_TRUE(bob.login(server.host(), server.port()));
    bob.privmsg(QStringLiteral("Alice"), QStringLiteral("are you there"));
    EXPECT_TRUE(alice.command(QStringLiteral("await-popup are you there")))
        << alice.output().join('\n').toStdString();

    EXPECT_TRUE(alice.quit());
}

// The bot's mail protocol against the messenger's own mail exchange: what one member queues
// arrives in the other's Mail/ folder line for line, and the sender's file goes on delivery.
TEST(MessengerWithServiceBot, AQueuedMailArrivesInTheRecipientsMailFolder) {
    testsupport::NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    servicebot::BotOptions options;
    options.port = server.port();
    options.lookupPort = 0;
    servicebot::ServiceBot bot(options);
    ASSERT_TRUE(bot.start());
    ASSERT_TRUE(waitUntil([&] { return bot.isLoggedIn(); }));

    MessengerProcess alice(QStringLiteral("Alice"));
    MessengerProcess bob(QStringLiteral("Bob"));
    // Checks every 0.6 s instead of every minute.
    alice.setTimerScale(0.01);
    bob.setTimerScale(0.01);
    ASSERT_TRUE(alice.start(server.host(), server.port()))
        << alice.output().join('\n').toStdString();
    ASSERT_TRUE(bob.start(server.host(), server.port())) << bob.output().join('\n').toStdString();

    const QByteArray body =
        (QStringLiteral("Γειά σου Bob, ").repeated(10) + QStringLiteral("end")).toUtf8();
    QFile out(alice.messengerFolder() + QStringLiteral("/Mail/o1.tqm"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Bob 2 Urgent:Hello there\r\n" + QStringLiteral("x").repeated(199).toUtf8() +
              " $\r\n" + body + "\r\n\r\n");
    out.close();
    ASSERT_TRUE(alice.command(QStringLiteral("sendmail o1.tqm")));
    ASSERT_TRUE(alice.command(QStringLiteral("await-nofile Mail/o1.tqm")))
        << alice.output().join('\n').toStdString() << bot.dumpStore().toStdString();

    ASSERT_TRUE(bob.command(QStringLiteral("await-file Mail/i1.tqm")))
        << bob.output().join('\n').toStdString() << bot.dumpStore().toStdString();
    QFile in(bob.messengerFolder() + QStringLiteral("/Mail/i1.tqm"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = in.readAll().split('\n');
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[1], "From: Alice\r");
    EXPECT_EQ(lines[4], "Subject: Hello there\r");
    EXPECT_EQ(lines[5], "Priority: High\r");
    // The continuation mark kept the blank; the rest arrived as it was sent.
    EXPECT_EQ(lines[7], QStringLiteral("x").repeated(199).toUtf8() + " \r");
    EXPECT_EQ(lines[8], body + "\r");
    EXPECT_TRUE(bot.mailFor(QStringLiteral("bob")).isEmpty() ||
                bot.mailFor(QStringLiteral("bob"))[0].doneSent);
}
