/*
 * Exercises PackageInstaller on packages made by PackageBuilder, inside a test home whose program
 * folder starts with an empty plugin list. Install reads a package, checks it against the table
 * and the folder, extracts files, writes an .uninst script, registers the library and appends the
 * list entry; an upgrade instead hands the old version's script to an external runner and ends the
 * host. Host links are replaced by counters and a recorder of detached starts, and each failing
 * case compares a snapshot of the program folder and the class registry taken before and after.
 * InstallGroup runs a list of package paths in order and leaves the rest alone once an upgrade
 * hands over.
 */
#include "host/plugins/PackageInstaller.h"
#include "host/core/PluginTable.h"
#include "host/plugins/UninstallScript.h"
#include "platform/com/ClassRegistry.h"

#include "tests/support/FolderSnapshot.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using ardovan::PackageInstaller;
using ardovan::PluginTable;
using platform::com::ClassRegistry;
using platform::ui::PromptAnswer;
using testsupport::PackageBuilder;
using Result = ardovan::PackageInstaller::Result;

namespace {

// A plugin list with only its two comment lines; the upgrade test counts exactly these two
// semicolons once the table has been emptied.
const QByteArray EmptyList = "; Ardovan Plugin List\r\n; test\r\n\r\n";
const QString HostProgram = QStringLiteral("/opt/ardovan/bin/ardovan");

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        prog = home.programDir();
        home.writeFile(QStringLiteral("program/plugin.lst"), EmptyList);
        ASSERT_TRUE(table.LoadPlugins(false));
        // startDetached records the program and its arguments joined by '|', so the expected
        // runner command line can be compared as one string.
        ardovan::PluginHostLinks links;
        links.refreshMenus = [this] { ++menus; };
        links.refreshPanel = [this] { ++panels; };
        links.terminateHost = [this] { ++terminated; };
        links.startDetached = [this](const QString& program, const QStringList& args) {
            started << program + QLatin1Char('|') + args.join(QLatin1Char('|'));
            return true;
        };
        links.hostProgram = HostProgram;
        links.runnerProgram = QStringLiteral(ARDOVAN_BIN_DIR "/uninstrunner");
        installer = std::make_unique<PackageInstaller>(table, links);
        // Each status message is collected in order; a successful install ends with an empty
        // status.
        installer->statusChanged = [this](const QString& s) { statuses << s; };
    }

    // Packages are written under in/ in the home root, outside the program folder, so state() does
    // not see them.
    QString package(const PackageBuilder& b, const QString& file = QStringLiteral("p.pkg")) {
        return b.writeTo(home.root() + QStringLiteral("/in/") + file);
    }
    // Every file in the program folder plus the class registry file under the key "<classes>", so
    // a comparison catches any stray file or leftover registration.
    QMap<QString, QByteArray> state() const {
        auto s = testsupport::folderSnapshot(prog);
        s.insert(QStringLiteral("<classes>"), readAll(ClassRegistry::registryFile()));
        return s;
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    QString prog;
    PluginTable table;
    std::unique_ptr<PackageInstaller> installer;
    int menus = 0;
    int panels = 0;
    int terminated = 0;
    QStringList started;
    QStringList statuses;
};

} // namespace

TEST_F(InstallerTest, InstallsAPackageThenRefusesItAgainAndUpgradesThroughTheRunner) {
    PackageBuilder b;
    // An M* entry makes a folder, a plain entry writes its bytes, and a C* entry with no data
    // leaves an empty file; %path stands for the program folder, and its backslashes come out as
    // slashes.
    b.extras = {{QStringLiteral("M*%path\\Sounds"), {}, 0},
                {QStringLiteral("%path\\Sounds\\ring.wav"), "RIFF", -1},
                {QStringLiteral("C*%path\\Sounds\\empty.txt"), {}, 0}};
    const QString pkg = package(b);
    ASSERT_EQ(installer->Install(pkg, false), Result::Installed);
    EXPECT_TRUE(prompts.sawText(QStringLiteral("Plugin successfully Installed!")));
    // Statuses arrive in this order, ending with an empty string once the install is done.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Loading information..."),
                                     QStringLiteral("Extracting file..."),
                                     QStringLiteral("Registering..."), QString()}));

    EXPECT_EQ(readAll(prog + QStringLiteral("/testplugin.dll")), b.library);
    EXPECT_EQ(readAll(prog + QStringLiteral("/Sounds/ring.wav")), QByteArray("RIFF"));
    EXPECT_TRUE(QFileInfo(prog + QStringLiteral("/Sounds/empty.txt")).isFile());
    const QByteArray p = prog.toUtf8();
    // From the top, the script lists the made folder, the extracted files, the unregister command,
    // the script itself and the library last; 66051 is 0x010203, the version the builder was left
    // with.
    EXPECT_EQ(readAll(prog + QStringLiteral("/testplugin.uninst")),
              "; Uninstall information for testplugin.dll\r\n"
              "; Version ID: 66051\r\n"
              "\r\n"
              "RMDIR," +
                  p +
                  "/Sounds\r\n"
                  "DELETE," +
                  p +
                  "/Sounds/ring.wav\r\n"
                  "DELETE," +
                  p +
                  "/Sounds/empty.txt\r\n"
                  "RUN,HIDEN,regsvr32 \"" +
                  p +
                  "/testplugin.dll\" /s /u\r\n"
                  "DELETE," +
                  p +
                  "/testplugin.uninst\r\n"
                  "DELETE," +
                  p + "/testplugin.dll\r\n");
    // The entry follows the header's blank line: ProgID, version, name followed by a space, and
    // the Startup flag.
    EXPECT_TRUE(readAll(table.listPath())
                    .endsWith("\r\n\r\nArdovan.TestPlugin; 66051;testplugin ;Startup\r\n"));
    EXPECT_EQ(QFileInfo(ClassRegistry::libraryFor(QStringLiteral("Ardovan.TestPlugin")))
                  .canonicalFilePath(),
              QFileInfo(prog + QStringLiteral("/testplugin.dll")).canonicalFilePath());
    // The plug-in was loaded from its new home and started.
    ASSERT_EQ(table.PluginCount(), 1);
    EXPECT_TRUE(table.entry(0).Object);
    EXPECT_FALSE(table.entry(0).Failed);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(panels, 1);

    // The same package again: refused, with a box unless silent, and nothing touched.
    const auto before = state();
    prompts.clear();
    EXPECT_EQ(installer->Install(pkg, false), Result::Refused);
    EXPECT_TRUE(prompts.sawText(QStringLiteral("Plugin already registered")));
    prompts.clear();
    EXPECT_EQ(installer->Install(pkg, true), Result::Refused);
    EXPECT_TRUE(prompts.asked().empty());
    EXPECT_EQ(state(), before);

    // A newer version asks, even when silent; No leaves everything as it was.
    b.version = 0x010204;
    // The newer package sits in a folder whose name holds a space; the restart line later carries
    // that path unquoted.
    const QString newer = package(b, QStringLiteral("new dir/newer.pkg"));
    prompts.clear();
    EXPECT_EQ(installer->Install(newer, true), Result::Cancelled);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.sawText(QStringLiteral("contains a newer version")));
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(started.isEmpty());

    // Yes hands the old version to the runner, with a restart that installs the new one.
    prompts.script(PromptAnswer::Yes);
    // The runner is told to wait for this process, then gets the host program and the script path;
    // the script gains a final RUN line that calls the host with /r and the new package's absolute
    // path.
    EXPECT_EQ(installer->Install(newer, true), Result::Upgrading);
    const QString script = prog + QStringLiteral("/testplugin.uninst");
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first(), QStringLiteral(ARDOVAN_BIN_DIR "/uninstrunner|--wait-pid|") +
                                   QString::number(QCoreApplication::applicationPid()) +
                                   QStringLiteral("|--host|") + HostProgram + QLatin1Char('|') +
                                   script);
    EXPECT_TRUE(readAll(script).endsWith("DELETE," + p + "/testplugin.dll\r\nRUN,ardovan.exe /r " +
                                         QFileInfo(newer).absoluteFilePath().toUtf8() + "\r\n"));
    // The old version leaves the table and the list at once, and the host is asked to end.
    EXPECT_EQ(table.PluginCount(), 0);
    EXPECT_EQ(readAll(table.listPath()).count(';'), 2); // the two comment lines only
    EXPECT_EQ(terminated, 1);
}

TEST_F(InstallerTest, RefusesBadPackagesAndLeavesTheFolderAsItWas) {
    // A neighbour the bad packages must not disturb.
    home.writeFile(QStringLiteral("program/plugin.lst"),
                   EmptyList + "Other.Plugin; 1;testplugin\r\n");
    ASSERT_TRUE(table.LoadPlugins(false));

    struct Case {
        const char* what;
        std::function<void(PackageBuilder&)> change;
        const char* says;
    };
    // Each case changes one thing in a default package and names a fragment the error box must
    // contain.
    const std::vector<Case> cases = {
        {"climbs out",
         [](PackageBuilder& b) {
             b.name = QStringLiteral("fresh");
             b.extras = {{QStringLiteral("%path\\..\\evil.txt"), "x", -1}};
         },
         "climbs out"},
        {"absolute",
         [](PackageBuilder& b) {
             b.name = QStringLiteral("fresh");
             b.extras = {{QStringLiteral("/tmp/evil.txt"), "x", -1}};
         },
         "outside"},
        {"bad name", [](PackageBuilder& b) { b.name = QStringLiteral("../evil"); }, "plain file"},
        {"truncated",
         [](PackageBuilder& b) {
             b.name = QStringLiteral("fresh");
             // Claiming one byte more than the library holds makes the package end early.
             b.libraryLength = b.library.size() + 1;
         },
         "truncated"},
        {"name of another plug-in", [](PackageBuilder&) {}, "already used by Other.Plugin"},
        {"library of another plug-in",
         [](PackageBuilder& b) {
             b.name = QStringLiteral("fresh");
             // An extra file named testplugin.dll would overwrite the library file that belongs to
             // the name testplugin.
             b.extras = {{QStringLiteral("testplugin.dll"), "x", -1}};
         },
         "overwrite"},
    };
    for (const Case& c : cases) {
        PackageBuilder b;
        c.change(b);
        const QString pkg = package(b);
        const auto before = state();
        prompts.clear();
        // Even a silent install shows exactly one Install Error box, and the folder, registry and
        // table stay as they were.
        EXPECT_EQ(installer->Install(pkg, true), Result::Failed) << c.what;
        ASSERT_EQ(prompts.asked().size(), 1u) << c.what;
        EXPECT_EQ(prompts.asked().front().title, QStringLiteral("Install Error")) << c.what;
        EXPECT_TRUE(prompts.asked().front().text.startsWith(
            QStringLiteral("Plugin installation error!\r\n")));
        EXPECT_TRUE(prompts.sawText(QLatin1String(c.says)))
            << c.what << " " << prompts.asked().front().text.toStdString();
        EXPECT_EQ(state(), before) << c.what;
        EXPECT_EQ(table.PluginCount(), 1) << c.what;
    }

    // Not a package at all: its own box, and none when silent.
    const QString junk = home.writeFile(QStringLiteral("in/junk.pkg"), "MZ not a package");
    prompts.clear();
    EXPECT_EQ(installer->Install(junk, false), Result::Refused);
    EXPECT_TRUE(prompts.sawText(QStringLiteral("Invalid plugin file!")));
    prompts.clear();
    EXPECT_EQ(installer->Install(junk, true), Result::Refused);
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(InstallerTest, RefusesASeventeenthPlugin) {
    // Fills the table to Capacity with entries P0.X, P1.X and so on, each with version 1 and its
    // own name, so the next install finds no free slot.
    QByteArray list = EmptyList;
    for (int i = 0; i < PluginTable::Capacity; ++i)
        list += "P" + QByteArray::number(i) + ".X; 1;p" + QByteArray::number(i) + "\r\n";
    home.writeFile(QStringLiteral("program/plugin.lst"), list);
    ASSERT_TRUE(table.LoadPlugins(false));
    ASSERT_EQ(table.PluginCount(), PluginTable::Capacity);
    const QString pkg = package(PackageBuilder());
    const auto before = state();
    EXPECT_EQ(installer->Install(pkg, true), Result::Failed);
    EXPECT_TRUE(prompts.sawText(QStringLiteral("full")));
    EXPECT_EQ(state(), before);
}

TEST_F(InstallerTest, TakesBackAHalfDoneInstall) {
    // The library is no component library, so registration fails after everything was written.
    home.writeFile(QStringLiteral("program/readme.txt"), "old text");
    PackageBuilder b;
    b.library = "not a library";
    b.extras = {{QStringLiteral("M*%path\\Docs"), {}, 0},
                {QStringLiteral("%path\\Docs\\a.txt"), "a", -1},
                {QStringLiteral("readme.txt"), "new text", -1}};
    const QString pkg = package(b);
    const auto before = state();
    EXPECT_EQ(installer->Install(pkg, true), Result::Failed);
    EXPECT_TRUE(prompts.sawText(QStringLiteral("Plugin installation error!")));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(table.PluginCount(), 0);
}

TEST_F(InstallerTest, InstallsAGroupAndAnOlderPackageByItsPlainName) {
    PackageBuilder first;
    // The first package lands in a subfolder of the program folder and the second uses another
    // magic; the group reaches both through %appdir, once with backslashes and once with slashes.
    first.startFlag = 0;
    first.writeTo(prog + QStringLiteral("/pkgs/first.pkg"));
    PackageBuilder second;
    second.magic = "PKGx";
    second.progId = QStringLiteral("Ardovan.TestPage");
    second.name = QStringLiteral("testpage");
    second.startFlag = 0;
    second.writeTo(prog + QStringLiteral("/second.pkg"));
    // Besides the two package lines the group holds a comment, an empty line and a whitespace-only
    // line, and the last line ends in a bare LF; only the two packages are installed, with no
    // prompt.
    const QString group = home.writeFile(
        QStringLiteral("in/all.pgg"),
        "; my plug-ins\r\n\r\n   \r\n%appdir\\pkgs\\first.pkg\r\n%appdir/second.pkg\n");
    EXPECT_TRUE(installer->InstallGroup(group, true));
    EXPECT_TRUE(prompts.asked().empty());
    ASSERT_EQ(table.PluginCount(), 2);
    EXPECT_EQ(table.entry(0).Name, QStringLiteral("testplugin"));
    EXPECT_EQ(table.entry(1).Name, QStringLiteral("testpage"));
    // The PKGx package is recorded with version 0 even though its builder keeps its default
    // version.
    EXPECT_EQ(table.entry(1).Version, 0);

    // An older package is always "already registered"; a bare name is looked for in the
    // program folder.
    EXPECT_EQ(installer->Install(QStringLiteral("second.pkg"), false), Result::Refused);
    EXPECT_TRUE(prompts.sawText(QStringLiteral("Plugin already registered")));

    QString error;
    // A missing group file makes InstallGroup return false and fill the optional error text.
    EXPECT_FALSE(installer->InstallGroup(home.root() + QStringLiteral("/none.pgg"), true, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(InstallerTest, AnUpgradeEndsAGroupAndAFileNameAddsNoScriptLines) {
    ASSERT_EQ(installer->Install(package(PackageBuilder()), true), Result::Installed);
    PackageBuilder newer;
    newer.version = 0x010204;

    // A package whose file name holds line breaks cannot smuggle lines into the script.
    const QString odd = newer.writeTo(home.root() + QStringLiteral("/in/x\nDELETE,") + prog +
                                      QStringLiteral("/plugin.lst\n.pkg"));
    ASSERT_TRUE(QFileInfo(odd).isFile());
    const auto before = state();
    prompts.script(PromptAnswer::Yes);
    EXPECT_EQ(installer->Install(odd, true), Result::Failed);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(table.PluginCount(), 1);

    // The host ends at the upgrade: the packages behind it in the group are left alone.
    newer.writeTo(home.root() + QStringLiteral("/in/newer.pkg"));
    PackageBuilder other;
    other.progId = QStringLiteral("Ardovan.TestPage");
    other.name = QStringLiteral("testpage");
    other.writeTo(home.root() + QStringLiteral("/in/other.pkg"));
    const QString group = home.writeFile(QStringLiteral("in/up.pgg"),
                                         (home.root() + QStringLiteral("/in/newer.pkg\r\n") +
                                          home.root() + QStringLiteral("/in/other.pkg\r\n"))
                                             .toUtf8());
    prompts.clear();
    prompts.script(PromptAnswer::Yes);
    // InstallGroup still returns true; handedOver reports that the runner took over, and
    // testpage.dll is never written.
    EXPECT_TRUE(installer->InstallGroup(group, true));
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(installer->handedOver());
    EXPECT_EQ(table.PluginCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(prog + QStringLiteral("/testpage.dll")));
}

TEST_F(InstallerTest, UninstallChangesNothingWhenTheRunnerCannotTakeOver) {
    const QString pkg = package(PackageBuilder());
    ASSERT_EQ(installer->Install(pkg, true), Result::Installed);
    const auto before = state();

    // No script beside the plug-in.
    QFile::rename(prog + QStringLiteral("/testplugin.uninst"), home.root() + QStringLiteral("/x"));
    // With the script moved away Uninstall fails, and moving it back leaves the folder exactly as
    // before.
    EXPECT_FALSE(installer->Uninstall(0, QStringLiteral("/u")));
    QFile::rename(home.root() + QStringLiteral("/x"), prog + QStringLiteral("/testplugin.uninst"));
    EXPECT_EQ(state(), before);

    // The runner does not start.
    ardovan::PluginHostLinks links;
    links.startDetached = [](const QString&, const QStringList&) { return false; };
    links.terminateHost = [this] { ++terminated; };
    links.runnerProgram = QStringLiteral(ARDOVAN_BIN_DIR "/uninstrunner");
    // A second installer whose runner cannot start: Uninstall returns false, the plug-in stays in
    // the table and the host is not ended.
    PackageInstaller stuck(table, links);
    EXPECT_FALSE(stuck.Uninstall(0, QStringLiteral("/u")));
    EXPECT_EQ(table.PluginCount(), 1);
    EXPECT_EQ(terminated, 0);
    // Index 5 lies beyond the single installed entry and is refused.
    EXPECT_FALSE(installer->Uninstall(5, QStringLiteral("/u")));
}
