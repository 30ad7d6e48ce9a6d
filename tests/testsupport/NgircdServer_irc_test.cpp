/*
 * Tests NgircdServer from outside, through a real TCP probe and the file system. The first test
 * runs a server in a gtest death-test child. The child writes the port and configuration folder to
 * a file and then ends without normal cleanup. The parent then waits for the port to refuse
 * connections and the folder to disappear. The second test stops and restarts a server in-process
 * and checks that it comes back on the same port.
 */
#include "tests/support/NgircdServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using testsupport::NgircdServer;

namespace {

// Counts as listening only if a loopback connection completes within 200 ms.
bool accepts(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

// Starts a server, tells the parent where it is, then ends the way `end` does.
[[noreturn]] void startThenEnd(const QString& report, void (*end)()) {
    NgircdServer server;
    QFile out(report);
    // If the server is not running, no report is written, so the parent's open assertion fails for
    // that case.
    if (server.isRunning() && out.open(QIODevice::WriteOnly)) {
        out.write(QByteArray::number(server.port()) + '\n' +
                  QFileInfo(server.configPath()).path().toUtf8());
        out.close();
    }
    end();
    // Reached only if end returns. None of the cases does, and an exit code of 3 would not match
    // any of them.
    std::_Exit(3);
}

} // namespace

// A test program that dies leaves no server and no server folder behind.
TEST(NgircdServer, GoesAwayWithItsFolderHoweverTheTestProgramEnds) {
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* what;
        void (*end)();
        std::function<bool(int)> ended;
    };
    const Case cases[] = {
        {"SIGKILL, as a time-out ends it", [] { std::raise(SIGKILL); },
         ::testing::KilledBySignal(SIGKILL)},
        {"abort, as a failed check ends it", [] { std::abort(); },
         ::testing::KilledBySignal(SIGABRT)},
        {"exit without unwinding", [] { std::_Exit(1); }, ::testing::ExitedWithCode(1)},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("server"));
        EXPECT_EXIT(startThenEnd(report, c.end), c.ended, "") << c.what;
        QFile in(report);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << c.what;
        const QList<QByteArray> lines = in.readAll().split('\n');
        // Exactly two parts, because no newline is written after the folder.
        ASSERT_EQ(lines.size(), 2) << c.what;
        const quint16 port = quint16(lines[0].toUInt());
        const QString folder = QString::fromUtf8(lines[1]);
        // Polled for up to 5 s each, since the server and its folder may outlive the child
        // briefly.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !accepts(port); }, 5000)) << c.what;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QDir(folder).exists(); }, 5000)) << c.what;
    }
}

// stop() ends the server but keeps what start() needs to bring it back on the same port.
TEST(NgircdServer, StopsAndStartsAgainOnItsPort) {
    NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.errorString());
    const quint16 port = server.port();
    server.stop();
    EXPECT_FALSE(accepts(port));
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    EXPECT_EQ(server.port(), port);
    EXPECT_TRUE(accepts(port));
}
