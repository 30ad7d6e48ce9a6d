// The installed program: `cmake --install` into a staging folder, then the staged host started
// the way a new user starts it, with nothing registered and an empty home.
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "tests/support/ScriptedIrcServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString BinDir = QStringLiteral(ARDOVAN_INSTALL_FULL_BINDIR);
const QString DataDir = QStringLiteral(ARDOVAN_INSTALL_FULL_DATADIR);

// Runs a program to its end; its exit code, or -1 when it did not end normally.
int runToEnd(const QString& program, const QStringList& args, const QProcessEnvironment& env,
             QByteArray* output = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitCode();
}

class StagedInstall : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), stage.path());
        QByteArray output;
        ASSERT_EQ(runToEnd(QStringLiteral(ARDOVAN_CMAKE_COMMAND),
                           {QStringLiteral("--install"), QStringLiteral(ARDOVAN_BUILD_DIR)}, env,
                           &output),
                  0)
            << output.toStdString();
    }

    QString staged(const QString& installedPath) const { return stage.path() + installedPath; }

    QTemporaryDir stage;
};

} // namespace

TEST_F(StagedInstall, AFreshUsersMessengerStartsWithoutRegistration) {
    testsupport::TestHome home;
    testsupport::ScriptedIrcServer irc;
    ASSERT_TRUE(irc.isListening());
    {
        // The member's server is ours on loopback, as the settings page would store it.
        telvora::MessengerContext settings;
        telvora::ServerList list;
        telvora::ServerEntry entry;
        entry.Host = irc.host();
        entry.Port = irc.port();
        list.entries = {entry};
        ASSERT_TRUE(list.save(settings.settings()));
        settings.settings().WriteSetting("Settings", "Nickname", "alice");
    }

    // The installation defaults as an administrator adapted them for new users.
    const QByteArray adapted = "[Ardovan]\r\nBackboneAddress=127.0.0.9\r\n";
    {
        QFile defaults(staged(DataDir + QStringLiteral("/ardovan/seed/defaults.ini")));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly | QIODevice::Truncate));
        defaults.write(adapted);
    }

    // The program folders are the defaults under the home; the machine's data folder is the
    // staged one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ARDOVAN_HOME", "TELVORA_HOME", "XDG_DATA_HOME"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), staged(DataDir));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess host;
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(staged(BinDir + QStringLiteral("/ardovan")), {});
    ASSERT_TRUE(host.waitForStarted(10000));
    EXPECT_FALSE(irc.waitForLine(QStringLiteral("^NICK alice"), 20000).isNull())
        << "the messenger never logged in";
    EXPECT_EQ(host.state(), QProcess::Running);

    // Created from the machine-wide registry: the user's registry was never written.
    EXPECT_FALSE(QFile::exists(home.configDir() + QStringLiteral("/classes.json")));
    // The program folder was seeded at its default place, from the installed files.
    EXPECT_TRUE(
        QFile::exists(home.root() + QStringLiteral("/home/.local/share/ardovan/plugin.lst")));
    EXPECT_EQ(home.readFile(QStringLiteral("home/.local/share/ardovan/defaults.ini")), adapted);

    host.terminate();
    ASSERT_TRUE(host.waitForFinished(20000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
}

TEST_F(StagedInstall, TheDesktopEntryIsValidAndFindsItsProgramAndIcon) {
    const QString entry = staged(DataDir + QStringLiteral("/applications/ardovan.desktop"));
    ASSERT_TRUE(QFile::exists(entry));
    QByteArray output;
    EXPECT_EQ(runToEnd(QStringLiteral("desktop-file-validate"), {entry},
                       QProcessEnvironment::systemEnvironment(), &output),
              0)
        << "desktop-file-validate (scripts/setup installs it): " << output.toStdString();
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();

    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=ardovan\n")));
    EXPECT_TRUE(QFile::exists(staged(BinDir + QStringLiteral("/ardovan"))));
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=ardovan\n")));
    EXPECT_TRUE(QFile::exists(
        staged(DataDir + QStringLiteral("/icons/hicolor/scalable/apps/ardovan.svg"))));
}
