// "ardovan /i <package>" in a temporary home: the plug-in is installed, then starts with the
// host, adds its tray item and is listed by the Extras Manager.
#include "host/core/PluginTable.h"
#include "host/plugins/frmPlugins.h"
#include "host/shell/SingleInstance.h"
#include "platform/com/ClassRegistry.h"
#include "platform/core/Paths.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTreeWidget>

namespace {

// Both the install run and the normal start below run this same host binary, whose folder is fixed
// when the test is built.
const QString Host = QStringLiteral(ARDOVAN_BIN_DIR "/ardovan");

// Returns an empty array when the file cannot be opened, so a missing log reads as no lines and a
// missing library compares unequal to the package's.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ExtrasInstall, CommandLineInstallThenTheHostStartsThePlugin) {
    const QString folder = platform::paths::programDir();
    ASSERT_TRUE(platform::paths::ensureDir(folder));
    {
        // An empty list, so the host does not seed its default one.
        QFile list(folder + QStringLiteral("/plugin.lst"));
        // Truncate drops any entries left from an earlier run, so the checks below see only the
        // entry the install appends after this header line.
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write("; Ardovan Plugin List\r\n");
    }
    // The log is removed before the install so that lines from an earlier run cannot satisfy the
    // waits further down.
    const QString log = folder + QStringLiteral("/../testplugin.log");
    QFile::remove(log);
    testsupport::PackageBuilder b;
    // The package path holds a space; QProcess passes it to the host as a single argument.
    const QString pkg =
        b.writeTo(platform::paths::runtimeDir() + QStringLiteral("/my pkgs/test.pkg"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the host's windows come up with no display; both processes share
    // this environment.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ARDOVAN_TESTPLUGIN_LOG"), log);

    QProcess install;
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::ForwardedChannels);
    install.start(Host, {QStringLiteral("/i"), pkg});
    // The checks that follow read files the install writes, so the test stops if the process has
    // not ended within 30 s.
    ASSERT_TRUE(install.waitForFinished(30000));
    EXPECT_EQ(install.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(install.exitCode(), 0);

    // The installed library must match the package's library byte for byte.
    EXPECT_EQ(readAll(folder + QStringLiteral("/testplugin.dll")), b.library);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/testplugin.uninst")));
    // The leading "\r\n" shows that the new entry follows the header line rather than replacing
    // it.
    EXPECT_TRUE(readAll(folder + QStringLiteral("/plugin.lst"))
                    .contains("\r\nArdovan.TestPlugin; 66051;testplugin ;Startup\r\n"));
    EXPECT_EQ(
        QFileInfo(platform::com::ClassRegistry::libraryFor(QStringLiteral("Ardovan.TestPlugin")))
            .canonicalFilePath(),
        QFileInfo(folder + QStringLiteral("/testplugin.dll")).canonicalFilePath());

    // A normal start creates it from its new home and asks it for its tray item.
    QFile::remove(log);
    QProcess host;
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(Host, {});
    ASSERT_TRUE(host.waitForStarted(10000));
    // Rereads the whole log on each call and matches complete lines only, so a longer line
    // containing the text does not count.
    const auto logged = [&](const QString& line) {
        return QString::fromUtf8(readAll(log)).split(QLatin1Char('\n')).contains(line);
    };
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return logged(QStringLiteral("plugin:init:0")); }, 20000));
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return logged(QStringLiteral("plugin:1:-2:-1")); }, 20000))
        << readAll(log).toStdString();
    // The instance socket appears once the host accepts instance messages; broadcasting before
    // that would reach no one.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QFile::exists(ardovan::SingleInstance::socketPath()); }, 20000));
    ASSERT_TRUE(ardovan::SingleInstance::broadcast(QStringLiteral("arSMsgGeneral"), 1000));
    // The host must have exited before the plug-in list is read, so its own writes to the program
    // folder are finished.
    ASSERT_TRUE(host.waitForFinished(20000));

    // The Extras Manager lists it as a running start-up plug-in.
    ardovan::PluginTable table(folder);
    ASSERT_TRUE(table.LoadPlugins(false));
    ardovan::frmPlugins manager(table, {});
    // Only the installed plug-in can appear here, because the list held just the header before the
    // install.
    ASSERT_EQ(manager.ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(manager.ListView1->topLevelItem(0)->text(1), QStringLiteral("testplugin"));
    EXPECT_EQ(manager.ListView1->topLevelItem(0)->text(2), QStringLiteral("1.2.3"));
    EXPECT_EQ(manager.ListView1->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);
}
