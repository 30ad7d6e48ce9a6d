// A receiving messenger killed with SIGKILL at points of a reception and started again in the
// same home, round after round: its Received/ folder then holds whole files only, never the
// hidden partial file of a reception that could not end. A real ngircd for the login, a
// scripted sender on loopback, the messenger in a process of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include "messenger/mail/FileTransferProtocol.h"
#include "tests/support/MessengerProcess.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/TransferPeer.h"

#include "tests/support/QtPrinters.h"

using testsupport::MessengerProcess;
using testsupport::NgircdServer;
using testsupport::TransferPeer;
namespace P = telvora::FileTransferProtocol;

namespace {

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0) ? probe.serverPort() : 0;
}

QByteArray pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 7) & 0xff);
    return bytes;
}

TEST(ReceiverKilled, ItsNextStartLeavesWholeFilesOnlyInReceived) {
    NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    MessengerProcess bob(QStringLiteral("bob"));
    bob.setExtraArguments({"--transfer-port", QString::number(port)});
    ASSERT_TRUE(bob.start(server.host(), server.port())) << bob.output().join('\n').toStdString();
    const QDir received(bob.messengerFolder() + "/Received");
    const auto partials = [&] {
        return received.entryList({".receiving-*"}, QDir::Files | QDir::Hidden | QDir::System);
    };

    const QByteArray content = pattern(300000);
    constexpr int Block = 1024;
    struct Case {
        const char* what;
        int blocks; // blocks the receiver gets before it is killed; -1: all of them
    } cases[] = {
        {"right after the file was announced", 0},
        {"half-way through the file", 150},
        {"the moment the last block went", -1},
    };
    constexpr int Rounds = 3;
    for (int round = 1; round <= Rounds; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", round " << round);
            TransferPeer alice;
            ASSERT_TRUE(alice.connectTo("127.0.0.1", port));
            alice.sendFrame('C', "alice 1");
            ASSERT_TRUE(bob.command("await-offer"));
            ASSERT_TRUE(bob.command("accept"));
            ASSERT_TRUE(alice.waitFor('W'));
            alice.sendFrame('S', QByteArray::number(content.size()) + " big.bin");
            for (int served = 0; c.blocks < 0 || served < c.blocks; ++served) {
                const telvora::FileTransferFrame request = alice.take();
                ASSERT_EQ(request.letter, 'G');
                const qint64 at = request.argument.toLongLong() - 1;
                const qsizetype length = P::safeBlockLength(
                    content.constData() + at, qMin<qint64>(Block, content.size() - at));
                alice.sendFrame('D', content.mid(at, length));
                if (at + length >= content.size())
                    break;
            }
            if (c.blocks >= 0) {
                // It waits for the next block: the partial file is there to be left behind.
                ASSERT_EQ(alice.take().letter, 'G');
                EXPECT_FALSE(partials().isEmpty());
            }
            ASSERT_TRUE(bob.kill());
            ASSERT_TRUE(bob.start(server.host(), server.port()))
                << bob.output().join('\n').toStdString();
            ASSERT_TRUE(bob.command("await-listening"));
            EXPECT_EQ(partials(), QStringList());
            // What has a name is whole.
            for (const QString& name : received.entryList(QDir::Files | QDir::Hidden)) {
                QFile f(received.filePath(name));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
                EXPECT_EQ(f.readAll(), content) << name.toStdString();
            }
        }
    }
    EXPECT_TRUE(bob.quit());
}

} // namespace
