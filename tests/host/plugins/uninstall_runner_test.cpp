#include "host/plugins/PluginPackage.h"
#include "host/plugins/UninstallScript.h"

#include "platform/com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using ardovan::PackageExtra;
using ardovan::UninstallScript;
using platform::com::ClassRegistry;

namespace {

// ARDOVAN_BIN_DIR is a compile-time string literal, joined to the name by literal concatenation.
const QString Runner = QStringLiteral(ARDOVAN_BIN_DIR "/uninstrunner");

// Polls done every 10 ms while QTest::qWait keeps the event loop running, so process output and
// signals are delivered; returns false once ms milliseconds pass without done becoming true.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Makes the parent folders first. The ASSERT inside this void helper returns only from put, not
// from the calling test.
void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(UninstallRunner, RunsTheScriptAfterTheHostEndedAndRefusesWhatTheInstallerNeverWrites) {
    QTemporaryDir tmp;
    const QString prog = tmp.path() + QStringLiteral("/prog");
    const QString outside = tmp.path() + QStringLiteral("/outside");
    put(outside + QStringLiteral("/victim.txt"), "keep me");
    QDir().mkpath(outside + QStringLiteral("/emptydir"));

    // What an install left behind.
    put(prog + QStringLiteral("/Sounds/ring.wav"), "RIFF");
    // An empty file two folders deep, so Sounds can only go once Deep and its contents are gone.
    put(prog + QStringLiteral("/Sounds/Deep/empty.txt"), "");
    // Not listed among the extras, so Shared is never empty and must survive its RMDIR.
    put(prog + QStringLiteral("/Shared/other.txt"), "someone else's");
    put(prog + QStringLiteral("/readme.txt"), "hi");
    // The test plug-in library is copied under the .dll name the script refers to and registered,
    // so the runner's unregister step can be observed through ClassRegistry.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ARDOVAN_LIB_DIR "/ardovan_testplugin.so"),
                            prog + QStringLiteral("/testplugin.dll")));
    ASSERT_TRUE(ClassRegistry::registerServer(prog + QStringLiteral("/testplugin.dll")).ok);
    ASSERT_FALSE(ClassRegistry::libraryFor(QStringLiteral("Ardovan.TestPlugin")).isEmpty());

    // Builds an extra with an absolute path under prog, as a loaded package would give.
    auto extra = [&](PackageExtra::Kind k, const QString& rel) {
        PackageExtra e;
        e.kind = k;
        e.path = prog + QLatin1Char('/') + rel;
        return e;
    };
    // Sounds comes before Sounds/Deep and ring.wav, yet all of Sounds must be gone at the end.
    const QList<PackageExtra> extras = {
        extra(PackageExtra::Kind::Folder, QStringLiteral("Sounds")),
        extra(PackageExtra::Kind::Folder, QStringLiteral("Sounds/Deep")),
        extra(PackageExtra::Kind::Folder, QStringLiteral("Shared")),
        extra(PackageExtra::Kind::File, QStringLiteral("Sounds/ring.wav")),
        extra(PackageExtra::Kind::EmptyFile, QStringLiteral("Sounds/Deep/empty.txt")),
        extra(PackageExtra::Kind::File, QStringLiteral("readme.txt")),
    };
    const QString script = UninstallScript::pathFor(prog, QStringLiteral("testplugin"));
    // 5 is only the version the script's header shows.
    put(script, UninstallScript::installText(prog, QStringLiteral("testplugin"), 5, extras));

    // Lines the installer never writes.
    const QString pwned = tmp.path() + QStringLiteral("/pwned");
    QString error;
    // Each of these lines is appended after the installer's own lines; the restart line carries an
    // argument with a blank in it.
    for (const QString& line :
         {QStringLiteral("RUN,touch ") + pwned, QStringLiteral("RUN,HIDEN,sh -c \"touch ") + pwned,
          QStringLiteral("RUN,HIDEN,regsvr32 \"") + outside + QStringLiteral("/x.dll\" /s /u"),
          QStringLiteral("RUN,other.exe /u"), QStringLiteral("RUN,fakehost.exe /x ") + pwned,
          QStringLiteral("DELETE,") + outside + QStringLiteral("/victim.txt"),
          QStringLiteral("DELETE,") + prog + QStringLiteral("/../outside/victim.txt"),
          QStringLiteral("RMDIR,") + outside + QStringLiteral("/emptydir"),
          QStringLiteral("FORMAT,") + prog,
          UninstallScript::restartLine(QStringLiteral("fakehost"),
                                       QStringLiteral("/r ") + tmp.path() +
                                           QStringLiteral("/new dir/new.pkg"))})
        ASSERT_TRUE(UninstallScript::append(script, line, &error)) << error.toStdString();

    // A stand-in host that records how it was started.
    const QString host = tmp.path() + QStringLiteral("/bin/fakehost");
    const QString restarted = tmp.path() + QStringLiteral("/restarted.txt");
    put(host, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + restarted.toUtf8() + ".part\"\nmv \"" +
                  restarted.toUtf8() + ".part\" \"" + restarted.toUtf8() + "\"\n");
    QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The old host: still running while the runner starts.
    QProcess oldHost;
    // cat keeps running until its stdin closes, which gives the test control over when the old
    // host ends.
    oldHost.start(QStringLiteral("cat"), {});
    ASSERT_TRUE(oldHost.waitForStarted());

    QProcess runner;
    // The process to wait for, the host to restart, then the script path.
    runner.start(Runner, {QStringLiteral("--wait-pid"), QString::number(oldHost.processId()),
                          QStringLiteral("--host"), host, script});
    ASSERT_TRUE(runner.waitForStarted());
    QByteArray said;
    // Until the runner reports it is waiting, and while the old host still runs, nothing may be
    // removed or restarted.
    ASSERT_TRUE(waitUntil([&] {
        said += runner.readAllStandardError();
        return said.contains("waiting for process");
    })) << said.toStdString();
    EXPECT_TRUE(QFile::exists(prog + QStringLiteral("/readme.txt")));
    EXPECT_TRUE(QFile::exists(script));
    EXPECT_FALSE(QFile::exists(restarted));

    // Closing cat's stdin ends it, which releases the runner.
    oldHost.closeWriteChannel();
    ASSERT_TRUE(oldHost.waitForFinished(10000));
    ASSERT_TRUE(runner.waitForFinished(30000));
    said += runner.readAllStandardError();
    // Exit code 1 after running the script, with the refused lines appended above present in it.
    EXPECT_EQ(runner.exitCode(), 1) << said.toStdString();

    // Sounds is gone whole, along with the library and the script itself.
    for (const char* gone : {"/Sounds", "/readme.txt", "/testplugin.dll", "/testplugin.uninst"})
        EXPECT_FALSE(QFileInfo::exists(prog + QLatin1String(gone))) << gone;
    // A folder that still holds something stays, and so does what it holds.
    EXPECT_TRUE(QFileInfo::exists(prog + QStringLiteral("/Shared/other.txt")));
    // The runner's unregister line removed the ProgID's registration.
    EXPECT_TRUE(ClassRegistry::libraryFor(QStringLiteral("Ardovan.TestPlugin")).isEmpty());

    EXPECT_FALSE(QFileInfo::exists(pwned));
    QFile victim(outside + QStringLiteral("/victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/emptydir")).isDir());
    // Each refused line must be named in the runner's stderr by a distinctive piece of it.
    for (const char* refused :
         {"touch", "sh -c", "x.dll", "other.exe", "/x ", "victim.txt", "emptydir", "FORMAT"})
        EXPECT_TRUE(said.contains(refused)) << refused << "\n" << said.toStdString();

    // The host is restarted after the runner has finished its work, so it must be polled for.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(restarted); }));
    QFile args(restarted);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // printf writes each argument on its own line: /r and the path are two arguments, and the
    // blank inside new dir did not split the path.
    EXPECT_EQ(args.readAll(), "/r\n" + tmp.path().toUtf8() + "/new dir/new.pkg\n");
}

TEST(UninstallRunner, ReportsAScriptItCannotRead) {
    QProcess runner;
    runner.start(Runner, {QStringLiteral("/nonexistent/x.uninst")});
    ASSERT_TRUE(runner.waitForFinished(30000));
    // 2 for a script path that cannot be read, and again below when no arguments are given at all.
    EXPECT_EQ(runner.exitCode(), 2);
    runner.start(Runner, {});
    ASSERT_TRUE(runner.waitForFinished(30000));
    EXPECT_EQ(runner.exitCode(), 2);
}
