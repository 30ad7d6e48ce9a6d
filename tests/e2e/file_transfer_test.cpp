// File transfer end to end: two messengers in processes of their own on 127.0.0.2 and 127.0.0.3
// (each binds its receiver and its connections there), a real ngircd and the stand-in service
// bot for the address look-up. The sender learns the receiver's address through "WIP"/"GIP",
// the receiver's member accepts, and the files arrive with the same SHA-256, at 512 and at 8,192
// bytes a block; a declined offer is sent whole on Retry, also on a Retry pressed at once.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

#include "servicebot/ServiceBot.h"
#include "tests/support/MessengerProcess.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using testsupport::MessengerProcess;
using testsupport::NgircdServer;
using testsupport::waitUntil;

namespace {

// The messengers' timers at a fifth of their length: a declined offer's connection closes after
// 1 s, the wait for the peer's address lasts 1 s.
constexpr double TimerScale = 0.2;

// A port free on both addresses.
quint16 freePort() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer first;
        if (!first.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0))
            return 0;
        QTcpServer second;
        if (second.listen(QHostAddress(QStringLiteral("127.0.0.3")), first.serverPort()))
            return first.serverPort();
    }
    return 0;
}

class FileTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        servicebot::BotOptions o;
        o.port = server.port();
        o.lookupPort = 0;
        o.home = botHome.path();
        bot = std::make_unique<servicebot::ServiceBot>(o);
        ASSERT_TRUE(bot->start());
        ASSERT_TRUE(waitUntil([&] { return bot->isLoggedIn(); }));
        const quint16 port = freePort();
        ASSERT_NE(port, 0);
        const struct {
            MessengerProcess* m;
            const char* address;
        } peers[] = {{&alice, "127.0.0.2"}, {&bob, "127.0.0.3"}};
        for (const auto& p : peers) {
            p.m->setTimerScale(TimerScale);
            p.m->setExtraArguments({"--lookup-port", QString::number(bot->lookupPort()),
                                    "--transfer-port", QString::number(port), "--bind", p.address});
            ASSERT_TRUE(p.m->start(server.host(), server.port()))
                << p.m->output().join('\n').toStdString();
        }
    }

    QString write(const QString& name, const QByteArray& content) {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        sums[name] = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
        sizes[name] = content.size();
        return f.fileName();
    }
    // "NAME SIZE SHA256" of every file in bob's Received/.
    QStringList received() {
        if (!bob.command("files Received"))
            return {"<no listing>"};
        QStringList lines;
        for (const QString& line : bob.lastLines())
            if (line.startsWith("file: "))
                lines << line.mid(6);
        return lines;
    }
    // One offer of `paths` from alice, accepted by bob, sent whole.
    void sendAccepted(const QStringList& paths) {
        ASSERT_TRUE(alice.command("sendfile bob " + paths.join('|')));
        EXPECT_TRUE(alice.lastLines().contains("target: 127.0.0.3")) // the look-up's answer
            << alice.lastLines().join('\n').toStdString();
        ASSERT_TRUE(bob.command("await-offer"));
        EXPECT_TRUE(bob.lastLines().value(0).startsWith(
            QString("offer: User alice (127.0.0.2) is sending you %1 file(s).").arg(paths.size())));
        ASSERT_TRUE(bob.command("accept"));
        ASSERT_TRUE(alice.command("await-sent", 60000)) << alice.output().join("\n").toStdString();
        ASSERT_TRUE(bob.command("await-listening"));
    }

    NgircdServer server;
    QTemporaryDir botHome;
    QTemporaryDir files;
    std::unique_ptr<servicebot::ServiceBot> bot;
    MessengerProcess alice{QStringLiteral("alice")};
    MessengerProcess bob{QStringLiteral("bob")};
    QHash<QString, QByteArray> sums;
    QHash<QString, qint64> sizes;
};

TEST_F(FileTransfer, FilesArriveWithTheSameDigestAtBothBlockSizes) {
    QByteArray big(3 * 1000 * 1000, Qt::Uninitialized);
    QRandomGenerator random(42);
    random.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    const QByteArray marks = QByteArray("\x01:.:\x01", 5).repeated(300) + "end\x01:.:";
    const QStringList paths = {write("empty", {}), write("odd.bin", QByteArray(1025, 'o')),
                               write("big.bin", big), write("marks.bin", marks)};
    ASSERT_TRUE(alice.command("set Settings PackageSplit 512"));
    sendAccepted(paths);
    ASSERT_TRUE(alice.command("set Settings PackageSplit 8192"));
    sendAccepted(paths);

    QStringList expected;
    for (const QString name : {"big.bin", "empty", "marks.bin", "odd.bin"}) {
        const QString dot = name.contains('.') ? name.section('.', 1) : QString();
        const QString second =
            dot.isEmpty() ? name + " (2)" : name.section('.', 0, 0) + " (2)." + dot;
        for (const QString& stored : {QString(name), second})
            expected << QString("%1 %2 %3").arg(stored).arg(sizes[name]).arg(QString(sums[name]));
    }
    QStringList got = received();
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(alice.quit());
    EXPECT_TRUE(bob.quit());
}

TEST_F(FileTransfer, ADeclinedOfferIsSentWholeOnRetry) {
    const QStringList paths = {write("one.txt", "first"), write("two.txt", "second")};
    ASSERT_TRUE(alice.command("sendfile bob " + paths.join('|')));
    ASSERT_TRUE(bob.command("await-offer"));
    ASSERT_TRUE(bob.command("decline"));
    ASSERT_TRUE(alice.command("await-cancelled"));
    ASSERT_TRUE(bob.command("await-listening"));
    EXPECT_TRUE(received().isEmpty());
    ASSERT_TRUE(alice.command("retry"));
    ASSERT_TRUE(bob.command("await-offer"));
    EXPECT_TRUE(bob.lastLines().value(0).contains("is sending you 2 file(s)."));
    ASSERT_TRUE(bob.command("accept"));
    ASSERT_TRUE(alice.command("await-sent")) << alice.output().join("\n").toStdString();
    QStringList got = received();
    got.sort();
    EXPECT_EQ(got, QStringList({QString("one.txt 5 ") + sums["one.txt"],
                                QString("two.txt 6 ") + sums["two.txt"]}));
}

TEST_F(FileTransfer, ARetryPressedAtOnceAfterADeclineIsShownAndSentWhole) {
    const QStringList paths = {write("three.txt", "third")};
    ASSERT_TRUE(alice.command("sendfile bob " + paths.join('|')));
    ASSERT_TRUE(bob.command("await-offer"));
    ASSERT_TRUE(bob.command("decline"));
    ASSERT_TRUE(alice.command("await-cancelled"));
    // Bob still holds the declined connection; he would close it 1 s after the decline.
    ASSERT_TRUE(alice.command("retry"));
    ASSERT_TRUE(bob.command("await-offer")) << alice.output().join("\n").toStdString();
    // Well past that second the new offer is still there to accept.
    waitUntil([] { return false; }, 2000);
    ASSERT_TRUE(bob.command("accept"));
    ASSERT_TRUE(alice.command("await-sent")) << alice.output().join("\n").toStdString();
    EXPECT_EQ(received(), QStringList{QString("three.txt 5 ") + sums["three.txt"]});
}

} // namespace
