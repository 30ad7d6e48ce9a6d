/*
 * Drives the Extras Manager window, frmPlugins, against a PluginTable loaded from a plugin.lst
 * written into a test home. The fixture replaces the host links with counters and a recorder for
 * detached starts, so refreshes, uninstalls and host termination can be counted without side
 * effects. Tests load a list, open the window, click rows and buttons, answer prompts through
 * PromptRecorder, and then inspect the list view, the saved list file and the table's entries.
 * Closing the window saves the list and, after a startup switch was changed, reloads the plug-ins
 * once; the tests pin that down together with the cases where no save or no reload may happen.
 */
#include "host/core/PluginTable.h"
#include "host/plugins/frmInstall.h"
#include "host/plugins/frmPlugins.h"

#include "tests/support/PackageBuilder.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestPluginLib.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using ardovan::frmPlugins;
using ardovan::PluginTable;
using platform::ui::PromptAnswer;
using platform::ui::PromptKind;

namespace {

// The two comment lines that head every list file here; Head.left(23) is exactly its first line
// with its CRLF, 21 characters plus 2.
const QByteArray Head = "; Ardovan Plugin List\r\n; test\r\n\r\n";

class ExtrasManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::registerTestPlugin());
        // Each link only counts or records, so a test can check how many menu and panel refreshes
        // or host terminations an action caused.
        links.refreshMenus = [this] { ++menus; };
        links.refreshPanel = [this] { ++panels; };
        links.terminateHost = [this] { ++terminated; };
        // Returning true makes every detached start look successful; the program and its arguments
        // are kept as one space-joined string.
        links.startDetached = [this](const QString& program, const QStringList& args) {
            started << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
            return true;
        };
        links.hostProgram = QStringLiteral("/opt/ardovan/ardovan");
        links.runnerProgram = QStringLiteral(ARDOVAN_BIN_DIR "/uninstrunner");
    }
    // Writes the entries after Head and loads the table from that file.
    void load(const QByteArray& entries) {
        home.writeFile(QStringLiteral("program/plugin.lst"), Head + entries);
        ASSERT_TRUE(table.LoadPlugins(false));
    }
    QByteArray list() const { return home.readFile(QStringLiteral("program/plugin.lst")); }
    frmPlugins* open() {
        // WA_DeleteOnClose deletes the window when it is closed, so it is held in a QPointer that
        // turns null, and TearDown's delete then does nothing.
        window = new frmPlugins(table, links);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return window;
    }
    void TearDown() override { delete window.data(); }
    // Clicks the row's centre in the viewport, so the same selection handlers run as for a user's
    // click.
    void clickRow(int row) {
        QTreeWidget* lv = window->ListView1;
        const QRect r = lv->visualItemRect(lv->topLevelItem(row));
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, r.center());
    }
    QString cell(int row, int column) const {
        return window->ListView1->topLevelItem(row)->text(column);
    }
    // The row's state code sits under Qt::UserRole in column 0; these tests see 1 for a plug-in
    // installed in this session, 2 for one not started at startup and 3 for a startup plug-in
    // without an object.
    int state(int row) const {
        return window->ListView1->topLevelItem(row)->data(0, Qt::UserRole).toInt();
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    PluginTable table;
    ardovan::PluginHostLinks links;
    QPointer<frmPlugins> window;
    int menus = 0;
    int panels = 0;
    int terminated = 0;
    QStringList started;
};

} // namespace

TEST_F(ExtrasManagerTest, ListsStateNameAndVersionAndMarksStartupPluginsWithoutObjectFailed) {
    // Versions are three bytes shown high to low: 66303 is 0x0102FF giving 1.2.255, 65536 is
    // 0x010000 giving 1.0.0, and 16777215 is 0xFFFFFF giving 255.255.255. The space before each
    // semicolon is trimmed from the name.
    load("Ardovan.TestPlugin; 66303;alpha ;Startup\r\n"
         "Missing.Plugin; 65536;beta ;Startup\r\n"
         "Ardovan.TestPage; 16777215;gamma\r\n");
    ASSERT_TRUE(table.entry(0).Object);
    // A plug-in whose hub client ended has no object any more.
    table.releaseObject(0);
    table.entry(0).Failed = false;
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Extras Manager"));
    ASSERT_EQ(window->ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(window->ListView1->headerItem()->text(1), QStringLiteral("Plugin name"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("alpha"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("1.2.255"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("1.0.0"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("255.255.255"));
    EXPECT_EQ(state(0), 3);
    EXPECT_EQ(state(1), 3);
    EXPECT_EQ(state(2), 2);
    EXPECT_TRUE(table.entry(0).Failed);
    // No row is chosen yet, so the startup checkbox stays disabled.
    EXPECT_FALSE(window->Check1->isEnabled());
}

TEST_F(ExtrasManagerTest, ColumnsShowTheirWholeTextAndTheNameTakesTheRest) {
    load("Ardovan.TestPlugin; 66303;Telvora messenger of the community ;Startup\r\n"
         "Ardovan.TestPage; 16777215;gamma\r\n");
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTreeWidget* lv = window->ListView1;
    const QFontMetrics metrics(lv->font());
    for (int row = 0; row < lv->topLevelItemCount(); ++row) {
        for (int column : {1, 2}) {
            const QString text = cell(row, column);
            // The cell's text as the list draws it: not cut short with "...".
            const QRect r = lv->visualRect(lv->model()->index(row, column));
            // visualRect gives the width the cell is drawn in; if it were narrower than the font's
            // advance for the text, the list would elide it.
            EXPECT_GE(r.width(), metrics.horizontalAdvance(text)) << text.toStdString();
        }
    }
    // The three columns together fill the viewport exactly, and the name column gets the larger
    // share.
    EXPECT_EQ(lv->columnWidth(0) + lv->columnWidth(1) + lv->columnWidth(2),
              lv->viewport()->width());
    EXPECT_GT(lv->columnWidth(1), lv->columnWidth(2));
}

TEST_F(ExtrasManagerTest, RemoveBeforeAnyClickOnlyRefreshesAndClosingWithoutSwitchOnlySaves) {
    load("Ardovan.TestPlugin; 1;alpha ;Startup\r\n");
    const QPointer<QObject> object = table.entry(0).Object;
    ASSERT_TRUE(object);
    open();
    // As on a desktop, the window comes up active with the list focused; focus alone picks no row.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_FALSE(window->Check1->isEnabled());
    // Remove with no row picked asks nothing and only refreshes menus and panel once each.
    QTest::mouseClick(window->Command3, Qt::LeftButton);
    EXPECT_TRUE(prompts.asked().empty());
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(panels, 1);

    // Overwriting the file with junk shows that closing really writes it rather than leaving the
    // loaded file alone.
    home.writeFile(QStringLiteral("program/plugin.lst"), "stale");
    QTest::mouseClick(window->Command2, Qt::LeftButton);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    // The save keeps the first header line, Head.left(23), puts its own comment in place of the
    // second, and writes the entry back with its trailing space and Startup flag.
    EXPECT_EQ(list(), Head.left(23) + "; Kept by the Extras Manager of Ardovan\r\n\r\n"
                                      "Ardovan.TestPlugin; 1;alpha ;Startup\r\n");
    EXPECT_EQ(table.entry(0).Object, object); // not reloaded
    // No switch changed, so closing reloads nothing and the menu count stays at 1.
    EXPECT_EQ(menus, 1);
}

TEST_F(ExtrasManagerTest, SwitchingAPluginOffReloadsOnceOnCloseAndRemoveKeepsTheChosenRow) {
    load("Ardovan.TestPlugin; 1;alpha ;Startup\r\n"
         "Ardovan.TestPage; 2;beta\r\n");
    open();
    // TestPage has no Startup flag, so picking its row enables the checkbox unchecked; row 0 then
    // shows it checked.
    clickRow(1);
    ASSERT_TRUE(window->Check1->isEnabled());
    EXPECT_FALSE(window->Check1->isChecked());
    clickRow(0);
    EXPECT_TRUE(window->Check1->isChecked());

    // Unchecking clears Startup in the table at once, marks the list changed and refills the list,
    // which turns row 0's state to 2.
    window->Check1->click();
    EXPECT_TRUE(window->listChanged());
    EXPECT_FALSE(table.entry(0).Startup);
    EXPECT_EQ(state(0), 2);
    // The refill kept the row, so Remove asks about the plug-in the user picked.
    EXPECT_EQ(window->ListView1->currentItem(), window->ListView1->topLevelItem(0));
    // Remove now asks for confirmation, titled Uninstall, naming the ProgID of the chosen row.
    QTest::mouseClick(window->Command3, Qt::LeftButton);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked().front().title, QStringLiteral("Uninstall"));
    EXPECT_TRUE(prompts.asked().front().text.startsWith(
        QStringLiteral("Do you really want to uninstall Ardovan.TestPlugin?\r\nThis action cannot "
                       "be undoed!\r\n")));
    EXPECT_TRUE(started.isEmpty()); // answered No

    const QPointer<QObject> object = table.entry(0).Object;
    const int menusBefore = menus;
    // Closing after a change saves and reloads once: both refresh counters rise by one, and the
    // object is released and not started again because it no longer starts at startup.
    window->close();
    EXPECT_EQ(menus, menusBefore + 1);
    EXPECT_EQ(panels, menusBefore + 1);
    EXPECT_TRUE(object.isNull()); // released by the reload, and not started again
    EXPECT_FALSE(table.entry(0).Object);
    // The saved line has lost both its trailing space and the Startup flag.
    EXPECT_TRUE(list().contains("Ardovan.TestPlugin; 1;alpha\r\n"));
}

TEST_F(ExtrasManagerTest, InstallsAChosenPackageAndRemovesAPluginThroughTheRunner) {
    load("");
    open();
    // Cancelled dialog: nothing. Unknown extension: its box.
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked().front().kind, PromptKind::OpenFile);
    // The next prompt answers Ok with a .zip path, which is rejected by its extension alone.
    prompts.script(PromptAnswer::Ok, home.root() + QStringLiteral("/x.zip"));
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    EXPECT_TRUE(prompts.sawText(QStringLiteral("Unknown plugin package extension!")));

    testsupport::PackageBuilder b;
    // The upper-case .PKG extension is still accepted.
    const QString pkg = b.writeTo(home.root() + QStringLiteral("/in/Test.PKG"));
    prompts.clear();
    prompts.script(PromptAnswer::Ok, pkg);
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    EXPECT_TRUE(prompts.sawText(QStringLiteral("Plugin successfully Installed!")));
    ASSERT_EQ(window->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("testplugin"));
    // A plug-in installed during this session shows state 1.
    EXPECT_EQ(state(0), 1);
    // The installer's progress window is a child of the manager and is hidden again once the
    // install ends.
    auto* install = window->findChild<ardovan::frmInstall*>();
    ASSERT_NE(install, nullptr);
    EXPECT_FALSE(install->isVisible());
    EXPECT_EQ(install->windowTitle(), QStringLiteral("Installing"));

    clickRow(0);
    prompts.clear();
    // Yes to the uninstall question starts the runner with the plug-in's .uninst script, ends the
    // host and empties the table.
    prompts.script(PromptAnswer::Yes);
    QTest::mouseClick(window->Command3, Qt::LeftButton);
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started.first().endsWith(QStringLiteral("/testplugin.uninst")));
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(table.PluginCount(), 0);
    // The script given to the runner now ends with a RUN line for the host with /u.
    EXPECT_TRUE(home.readFile(QStringLiteral("program/testplugin.uninst"))
                    .endsWith("RUN,ardovan.exe /u\r\n"));
    // The host is ending: closing now saves and reloads nothing.
    home.writeFile(QStringLiteral("program/plugin.lst"), "kept");
    window->close();
    // The file keeps the text written just before, so this close neither saved nor reloaded.
    EXPECT_EQ(list(), QByteArray("kept"));
}

TEST_F(ExtrasManagerTest, AListThatCannotBeSavedIsReportedAndNothingIsReloaded) {
    load("Ardovan.TestPlugin; 1;alpha ;Startup\r\n");
    open();
    clickRow(0);
    window->Check1->click();
    ASSERT_TRUE(window->listChanged());
    const QPointer<QObject> object = table.entry(0).Object;
    // A folder where the list should be written: the save cannot succeed.
    const QString path = home.root() + QStringLiteral("/program/plugin.lst");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    prompts.clear();
    // Closing tries to save the changed list, fails on the folder and reports it once in a box
    // that mentions the Plugin Manager.
    window->close();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked().front().text.contains(QStringLiteral("Plugin Manager")) ||
                prompts.asked().front().title.contains(QStringLiteral("Plugin Manager")));
    // The user's change is not thrown away by reading the old list back.
    EXPECT_FALSE(table.entry(0).Startup);
    // No reload happened: the object survives and no menu refresh was asked for.
    EXPECT_FALSE(object.isNull());
    EXPECT_EQ(menus, 0);
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set (and a real display) it saves a picture.
TEST_F(ExtrasManagerTest, Screenshot) {
    // 197121 is 0x030201, shown as 3.2.1; the short wait lets the list paint before the grab.
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    load("Ardovan.TestPlugin; 66303;Telvora ;Startup\r\n"
         "Missing.Plugin; 65536;Node map ;Startup\r\n"
         "Ardovan.TestPage; 197121;Link statistics\r\n");
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(100);
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/extras-manager.png")));
}
