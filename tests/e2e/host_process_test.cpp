// The host as a program: one instance per user, ended by the instance message.
#include "host/shell/SingleInstance.h"
#include "platform/core/Paths.h"
#include "tests/support/TestPluginLib.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

const QString Host = QStringLiteral(ARDOVAN_BIN_DIR "/ardovan");

// Empty parts are skipped so that a trailing newline adds no blank entry; an unreadable file
// yields an empty list, so the waits keep polling.
QStringList readLog(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A program folder whose plug-in list starts the test plug-in, which logs to a file the test
// reads, and the environment the host process runs in.
void prepareHost(QString* log, QProcessEnvironment* env) {
    ASSERT_TRUE(testsupport::registerTestPlugin());
    const QString folder = platform::paths::programDir();
    ASSERT_TRUE(platform::paths::ensureDir(folder));
    QFile list(folder + QStringLiteral("/plugin.lst"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncate replaces any existing list, so the test plug-in is the only one the host starts.
    list.write("Ardovan.TestPlugin; 65536;testplugin ;Startup\r\n");
    list.close();
    *log = folder + QStringLiteral("/testplugin.log");
    QFile::remove(*log);
    *env = QProcessEnvironment::systemEnvironment();
    env->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env->insert(QStringLiteral("ARDOVAN_TESTPLUGIN_LOG"), *log);
}

} // namespace

TEST(HostProcess, SingleInstanceAndShutdownByMessage) {
    QString log;
    QProcessEnvironment env;
    // prepareHost's ASSERTs only return from that void function, so this wrapper is what stops the
    // test when one of them fails.
    ASSERT_NO_FATAL_FAILURE(prepareHost(&log, &env));

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(Host, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return readLog(log).contains(QStringLiteral("plugin:init:0")); }, 20000));
    // The wait also ends if the first host exits early; that case is caught later by the
    // running-state check.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QFile::exists(ardovan::SingleInstance::socketPath()) ||
                   first.state() != QProcess::Running;
        },
        20000));

    QProcess second;
    second.setProcessEnvironment(env);
    // With the first instance running, the second should find it and exit normally with code 0 on
    // its own.
    second.start(Host, {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // A single init line shows that the second process never loaded the plug-ins.
    EXPECT_EQ(readLog(log).count(QStringLiteral("plugin:init:0")), 1);

    ASSERT_TRUE(ardovan::SingleInstance::broadcast(QStringLiteral("arSMsgGeneral"), 1000));
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    const QStringList lines = readLog(log);
    // indexOf gives -1 for a missing line, which the ASSERT_GE checks turn into a failure before
    // the two positions are compared.
    const qsizetype shutdown = lines.indexOf(QStringLiteral("plugin:8:-2:-1"));
    const qsizetype released = lines.indexOf(QStringLiteral("plugin:released:0"));
    ASSERT_GE(shutdown, 0) << lines.join(QLatin1Char(',')).toStdString();
    ASSERT_GE(released, 0) << lines.join(QLatin1Char(',')).toStdString();
    // The shutdown notification must reach the plug-in before it is released.
    EXPECT_LT(shutdown, released);
}

TEST(HostProcess, TheSessionsCloseRequestTakesTheShutdownRoad) {
    // Logging out sends SIGTERM: the plug-ins still hear HubShutdown before they are released,
    // and the instance socket and lock are given back.
    QString log;
    QProcessEnvironment env;
    ASSERT_NO_FATAL_FAILURE(prepareHost(&log, &env));

    QProcess host;
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(Host, {});
    ASSERT_TRUE(host.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QFile::exists(ardovan::SingleInstance::socketPath()) ||
                   host.state() != QProcess::Running;
        },
        20000));
    // The wait above also ends when the host has exited, so the host is checked to still be
    // running before it is terminated.
    ASSERT_EQ(host.state(), QProcess::Running);

    // On Unix terminate() sends SIGTERM; the host must still end with a normal exit and code 0.
    host.terminate();
    ASSERT_TRUE(host.waitForFinished(20000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
    const QStringList lines = readLog(log);
    const qsizetype shutdown = lines.indexOf(QStringLiteral("plugin:8:-2:-1"));
    const qsizetype released = lines.indexOf(QStringLiteral("plugin:released:0"));
    ASSERT_GE(shutdown, 0) << lines.join(QLatin1Char(',')).toStdString();
    EXPECT_LT(shutdown, released);
    // After a SIGTERM the host is still expected to remove the instance socket and lock files, so
    // that a later start finds no running instance.
    EXPECT_FALSE(QFile::exists(ardovan::SingleInstance::socketPath()));
    EXPECT_FALSE(QFile::exists(ardovan::SingleInstance::lockPath()));
}
