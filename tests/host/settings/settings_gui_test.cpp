/*
 * Tests for the settings side of the host: reading and writing the port list file, the autostart
 * entry, the port edit dialog, and the settings window. The window is driven through FakeHost,
 * which keeps values in a map and counts menu refreshes, so each test can tell what is stored at
 * once from what waits for Apply. PromptRecorder records each box the code asks for, and its
 * script call sets the answer given. The plug-in tests register a test library with the regsvr
 * tool, create its objects through the class registry, and read the event log the plug-in keeps to
 * check the order of messages. Every window test depends on the fixture's TearDown, which closes
 * the window with closeNow.
 */
#include "host/settings/PortList.h"
#include "host/settings/SettingsHost.h"
#include "host/settings/frmPortModify.h"
#include "host/settings/frmSettings.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Dispatch.h"
#include "platform/com/PartyInit.h"
#include "platform/core/Paths.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "platform/registry/Autostart.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace ardovan;
using platform::Autostart;
namespace hub = platform::hub;

namespace {

// Records what the settings window sets, instead of acting on a real host: values go to a map, and
// probe interval, sounds and menu refreshes go to plain fields.
struct FakeHost : SettingsHost {
    platform::Hub core;
    QMap<QString, QVariant> values;
    int probeMs = 0;
    bool sounds = true;
    int menuRefreshes = 0;
    // The blanks and quotes in this path make the Exec line of the autostart entry quote the path,
    // and programOf must still give it back unchanged.
    QString program = QStringLiteral("/opt/My Apps/ardovan \"test\"/ardovan");

    // Gives the core hub its address before any window reaches it through coreHub.
    FakeHost() { core.setAddress(hub::HubAddressCore); }
    platform::Hub* coreHub() override { return &core; }
    QVariant hostValue(const QString& name) override { return values.value(name); }
    void setHostValue(const QString& name, const QVariant& value) override { values[name] = value; }
    void setPlaySounds(bool on) override { sounds = on; }
    void setProbeIntervalMs(int ms) override { probeMs = ms; }
    void refreshMenus() override { ++menuRefreshes; }
    // This is the folder portFile uses, so the window reads and writes the same list that the
    // tests prepare.
    QString programDir() override { return platform::paths::programDir(); }
    QString programPath() override { return program; }
    QString exeName() override { return QStringLiteral("ardovan"); }
};

// The port list the settings window loads and saves.
QString portFile() {
    return platform::paths::programDir() + QStringLiteral("/portid.lst");
}

// Creates the parent folders first, so the file can be written on a fresh test folder. ASSERT_TRUE
// returns from this helper only, so the calling test goes on after a failed open.
void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// Lines starting with ';' are dropped, even when indented, and so are blank lines. Blanks around
// each '=' are cut and every '=' becomes a tab, so "6667 = IRC = chat" turns into
// "6667\tIRC\tchat". serialize does the reverse, with CRLF after each entry. split cuts only at
// the first tab.
TEST(PortList, RoundTripDropsCommentsAndKeepsDescriptionsWithEquals) {
    const QStringList entries =
        PortList::parse(QStringLiteral("; known ports\r\n\r\n  80 = HTTP  \r\n6667 = IRC = chat\n  "
                                       " ; indented comment\n37182 = File transfer\r\n"));
    EXPECT_EQ(entries, (QStringList{QStringLiteral("80\tHTTP"), QStringLiteral("6667\tIRC\tchat"),
                                    QStringLiteral("37182\tFile transfer")}));
    EXPECT_EQ(PortList::serialize(entries),
              QStringLiteral("80 = HTTP\r\n6667 = IRC = chat\r\n37182 = File transfer\r\n"));
    QString port, description;
    PortList::split(QStringLiteral("6667\tIRC\tchat"), &port, &description);
    EXPECT_EQ(port, QStringLiteral("6667"));
    EXPECT_EQ(description, QStringLiteral("IRC\tchat"));
    // With no tab the whole text is the port and the description comes back empty.
    PortList::split(QStringLiteral("21"), &port, &description);
    EXPECT_EQ(description, QString());
}

TEST(PortList, WhatWasReadIsWrittenAndReadBackUnchanged) {
    // Each line is read, written and read again: the entries must not move.
    const QString path = portFile();
    // These lines mix tabs with '=' and leave empty fields. The first read may change them; what
    // must hold is that writing that result and reading it again gives the same entries.
    for (const QByteArray& line : {QByteArray("80 =\t= odd"), QByteArray("21\t= FTP ="),
                                   QByteArray("8080 = HTTP = proxy"), QByteArray("6667\tIRC")}) {
        writeText(path, line + "\r\n");
        const QStringList first = PortList::read(path);
        ASSERT_TRUE(PortList::write(path, first));
        EXPECT_EQ(PortList::read(path), first) << line.constData();
    }
}

// A write whose target folder is missing returns false and leaves the list already on disk as it
// was.
TEST(PortList, AFailedWriteKeepsTheOldList) {
    const QString path = portFile();
    writeText(path, "80 = HTTP\r\n");
    const QString dir = QFileInfo(path).absolutePath();
    EXPECT_FALSE(PortList::write(dir + QStringLiteral("/no/such/folder/portid.lst"),
                                 {QStringLiteral("1\tx")}));
    EXPECT_EQ(PortList::read(path), QStringList{QStringLiteral("80\tHTTP")});
}

// Each path is written as the autostart Exec value and read back. It must come out exact,
// including quotes, '$', '%' and backslashes.
TEST(Autostart, ExecSurvivesBlanksQuotesAndSpecialCharacters) {
    for (const QString& path :
         {QStringLiteral("/usr/bin/ardovan"), QStringLiteral("/opt/My Apps/ardovan"),
          QStringLiteral("/home/a \"b\"/$HOME/100%/back\\slash/ardovan")}) {
        ASSERT_TRUE(Autostart::set(QStringLiteral("ardovan"), path, true));
        QSettings entry(Autostart::entryPath(QStringLiteral("ardovan")), QSettings::IniFormat);
        QFile f(Autostart::entryPath(QStringLiteral("ardovan")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The raw file text is searched, so the Exec line is checked exactly as written.
        const qsizetype at = text.indexOf(QStringLiteral("Exec="));
        ASSERT_GE(at, 0);
        // 5 skips the five characters of "Exec=", and the value runs up to the next newline.
        const QString exec = text.mid(at + 5).section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(exec.startsWith(QLatin1Char('"'))) << exec.toStdString();
        EXPECT_EQ(Autostart::programOf(exec), path);
    }
    EXPECT_TRUE(Autostart::isSet(QStringLiteral("ardovan")));
    // Passing false removes the entry, and no program path is needed for that.
    ASSERT_TRUE(Autostart::set(QStringLiteral("ardovan"), QString(), false));
    EXPECT_FALSE(Autostart::isSet(QStringLiteral("ardovan")));
}

// load splits the entry at its tab into the two fields. confirm refuses a port that is not a
// number: it shows one box titled "Error" quoting the input, and result joins the two fields again
// with a tab.
TEST(frmPortModify, RejectsWhatIsNotANumberWithTheWarningBox) {
    testsupport::PromptRecorder prompts;
    frmPortModify dialog;
    dialog.load(QStringLiteral("8080\tProxy"));
    EXPECT_EQ(dialog.Text1()->text(), QStringLiteral("8080"));
    EXPECT_EQ(dialog.Text2()->text(), QStringLiteral("Proxy"));
    dialog.Text1()->setText(QStringLiteral("abc"));
    EXPECT_FALSE(dialog.confirm());
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("'abc' is not a valid number!"));
    EXPECT_EQ(prompts.asked()[0].title, QStringLiteral("Error"));
    dialog.Text1()->setText(QStringLiteral("443"));
    EXPECT_TRUE(dialog.confirm());
    EXPECT_EQ(dialog.result(), QStringLiteral("443\tProxy"));
}

// window is a QPointer, so it turns null once the window is deleted, and closeNow in TearDown then
// has nothing left to close.
class SettingsWindow : public ::testing::Test {
protected:
    FakeHost host;
    QPointer<frmSettings> window;
    void TearDown() override { frmSettings::closeNow(window); }
};

// The stored interval of 500 is shown as 60 on the slider, the top of its range. "Play Sounds"
// stored as 0 leaves the box unticked. The two entries load without the comment, and the first is
// selected. Frame 3 is the one shown on opening.
TEST_F(SettingsWindow, LoadsHostValuesClampsTheIntervalAndAppliesOnlyOnApply) {
    host.values[QStringLiteral("Check connection interval")] = QStringLiteral("500");
    host.values[QStringLiteral("Play Sounds")] = 0;
    writeText(portFile(), "; comment\r\n80 = HTTP\r\n6667 = IRC = chat\r\n");
    frmSettings::showOrRaise(window, host);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Slider1()->value(), 60);
    EXPECT_FALSE(window->chkPlaySounds()->isChecked());
    EXPECT_EQ(window->List1()->count(), 2);
    EXPECT_EQ(window->List1()->currentRow(), 0);
    EXPECT_EQ(window->visibleFrame(), 3);

    // The slider acts on the probe at once and stores nothing.
    window->Slider1()->setValue(7);
    // The slider gives the probe its value in milliseconds: 7 seconds becomes 7000.
    EXPECT_EQ(host.probeMs, 7000);
    EXPECT_EQ(window->lblSeconds()->text(), QStringLiteral("7 seconds"));
    EXPECT_EQ(host.values.value(QStringLiteral("Check connection interval")).toString(),
              QStringLiteral("500"));

    // "Play sounds" is stored at once.
    window->chkPlaySounds()->setChecked(true);
    EXPECT_TRUE(host.sounds);
    EXPECT_EQ(host.values.value(QStringLiteral("Play Sounds")).toInt(), 1);

    window->chkRun()->setChecked(true);
    // Apply stores the slider value, sets the startup flag to 1, writes the autostart entry for
    // host.program, and saves the port list again.
    window->Apply();
    EXPECT_EQ(host.values.value(QStringLiteral("Check connection interval")).toString(),
              QStringLiteral("7"));
    EXPECT_EQ(host.values.value(QStringLiteral("Load on windows startup")).toInt(), 1);
    EXPECT_TRUE(Autostart::isSet(QStringLiteral("ardovan")));
    QFile f(Autostart::entryPath(QStringLiteral("ardovan")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString exec = QString::fromUtf8(f.readAll())
                             .section(QStringLiteral("Exec="), 1)
                             .section(QLatin1Char('\n'), 0, 0);
    // Exec is cut from the raw text, between "Exec=" and the next newline, as in the Autostart
    // test.
    EXPECT_EQ(Autostart::programOf(exec), host.program);
    // Comments of the old file are not written again.
    QFile ports(portFile());
    ASSERT_TRUE(ports.open(QIODevice::ReadOnly));
    EXPECT_EQ(ports.readAll(), QByteArray("80 = HTTP\r\n6667 = IRC = chat\r\n"));

    window->chkRun()->setChecked(false); // unticking removes the entry at once
    EXPECT_FALSE(Autostart::isSet(QStringLiteral("ardovan")));
}

// When the stored startup flag is 0, opening the window removes an autostart entry that is still
// there, so the file agrees with the unticked box.
TEST_F(SettingsWindow, OpeningWithStartupStoredOffRemovesTheEntry) {
    ASSERT_TRUE(Autostart::set(QStringLiteral("ardovan"), host.program, true));
    host.values[QStringLiteral("Load on windows startup")] = 0;
    frmSettings::showOrRaise(window, host);
    EXPECT_FALSE(Autostart::isSet(QStringLiteral("ardovan")));
    EXPECT_FALSE(window->chkRun()->isChecked());
}

// portEditor takes the place of the edit dialog. It gets the entry to edit, empty when adding, and
// returns the new entry; an empty answer counts as cancelled. The answers go: add 21 FTP, change
// it to 22 SSH, then cancel.
TEST_F(SettingsWindow, PortButtonsEditTheList) {
    testsupport::PromptRecorder prompts;
    frmSettings::showOrRaise(window, host);
    QStringList answers{QStringLiteral("21\tFTP"), QStringLiteral("22\tSSH"), QString()};
    QStringList asked;
    window->portEditor = [&](const QString& entry) {
        asked << entry;
        return answers.takeFirst();
    };
    window->AddPort();
    EXPECT_EQ(window->List1()->currentItem()->text(), QStringLiteral("21\tFTP"));
    window->ModifyPort();
    window->ModifyPort(); // cancelled: unchanged
    EXPECT_EQ(asked,
              (QStringList{QString(), QStringLiteral("21\tFTP"), QStringLiteral("22\tSSH")}));
    EXPECT_EQ(window->List1()->item(0)->text(), QStringLiteral("22\tSSH"));

    // With no scripted answer, the recorder answers No, so the port stays.
    window->RemovePort(); // answered No
    EXPECT_EQ(window->List1()->count(), 1);
    // The question shows the selected entry after a CRLF.
    EXPECT_EQ(prompts.asked().back().text,
              QStringLiteral("Do you really want to remove the follow port?\r\n22\tSSH"));
    prompts.script(platform::ui::PromptAnswer::Yes);
    window->RemovePort();
    EXPECT_EQ(window->List1()->count(), 0);
}

// Plug-in pages: the test plug-in adds a settings page when it is set up. That page must get a
// node under the second top-level item, with the key "S5". It must get the Apply message, then the
// OK message, before its plug-in does, and it is deleted once the window closes.
TEST_F(SettingsWindow, PluginPageIsBuiltInitialisedAndHearsApplyThenOkBeforeItGoes) {
    const QString lib = QStringLiteral(ARDOVAN_LIB_DIR "/ardovan_testplugin.so");
    ASSERT_EQ(
        QProcess::execute(QStringLiteral(ARDOVAN_BIN_DIR "/regsvr"), {QStringLiteral("/s"), lib}),
        0);
    QObject* plugin =
        platform::com::ClassRegistry::createObject(QStringLiteral("Ardovan.TestPlugin"));
    ASSERT_NE(plugin, nullptr);
    // Sets up the plug-in with 2; its log is then cleared so that only the window's messages are
    // checked.
    ASSERT_NE(platform::com::initParty(plugin, 2), nullptr);
    platform::com::callByName(plugin, "clearLog");

    frmSettings::showOrRaise(window, host);
    // Opening again raises the same window: no second tree, no duplicate pages.
    EXPECT_EQ(frmSettings::showOrRaise(window, host), window.data());
    // Page number 5 matches both the widget name "Plugin5" and the node key "S5".
    QWidget* page = window->pluginControl(5);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("Plugin5"));
    QTreeWidgetItem* pluginRoot = window->TreeView1()->topLevelItem(1);
    ASSERT_EQ(pluginRoot->childCount(), 1);
    EXPECT_EQ(pluginRoot->child(0)->text(0), QStringLiteral("Test page"));
    EXPECT_EQ(pluginRoot->child(0)->data(0, Qt::UserRole).toString(), QStringLiteral("S5"));

    // The window deletes the page after OK returns, so a guard is kept to wait for that.
    QPointer<QWidget> guard(page);
    window->OK();
    const QStringList log = platform::com::callByName(plugin, "eventLog").value.toStringList();
    const QStringList pageLog = log.filter(QStringLiteral("page:"));
    EXPECT_TRUE(pageLog.contains(QStringLiteral("page:init:1002")));
    // The log entry of message 6 must come before that of message 7, and both are sent during OK.
    const qsizetype apply = pageLog.indexOf(QStringLiteral("page:6:-2:-1"));
    const qsizetype ok = pageLog.indexOf(QStringLiteral("page:7:-2:-1"));
    ASSERT_GE(apply, 0);
    ASSERT_GT(ok, apply);
    // The page heard message 7 before its plug-in did.
    EXPECT_LT(log.indexOf(QStringLiteral("page:7:-2:-1")),
              log.indexOf(QStringLiteral("plugin:7:-2:-1")));
    EXPECT_EQ(host.menuRefreshes, 1);
    // Waits up to 2 seconds for the page to be deleted. By then the window itself is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 2000));
    EXPECT_TRUE(window.isNull());
    delete plugin;
}

// Two pages are offered from a hub at address 7. The first fails its init and gets no node. The
// second gets the key S6, which shows the failed page still used up a frame number.
TEST_F(SettingsWindow, PageWhoseInitFailsGetsNoNodeButKeepsItsFrameNumber) {
    const QString lib = QStringLiteral(ARDOVAN_LIB_DIR "/ardovan_testplugin.so");
    ASSERT_EQ(
        QProcess::execute(QStringLiteral(ARDOVAN_BIN_DIR "/regsvr"), {QStringLiteral("/s"), lib}),
        0);
    frmSettings::showOrRaise(window, host);
    platform::Hub plugin;
    plugin.setAddress(7);
    // Arguments are the message, the sender 7, the settings address, the title "Test", and a list
    // of the progId twice followed by an empty value.
    for (const char* progId : {"Ardovan.TestPageFailingInit", "Ardovan.TestPage"})
        plugin.broadcast(
            hub::HubSettingsPageAdd, 7, hub::HubAddressSettings, QStringLiteral("Test"),
            QVariantList{QString::fromLatin1(progId), QString::fromLatin1(progId), QVariant()});
    QTreeWidgetItem* pluginRoot = window->TreeView1()->topLevelItem(1);
    ASSERT_EQ(pluginRoot->childCount(), 1);
    EXPECT_EQ(pluginRoot->child(0)->text(0), QStringLiteral("Ardovan.TestPage"));
    EXPECT_EQ(pluginRoot->child(0)->data(0, Qt::UserRole).toString(), QStringLiteral("S6"));
    frmSettings::closeNow(window);
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set (and a real display) it saves a picture of the
// window with a plug-in page, for the documentation.
TEST_F(SettingsWindow, Screenshot) {
    // Without the variable the test is skipped, so normal runs write no file.
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    const QString lib = QStringLiteral(ARDOVAN_LIB_DIR "/ardovan_testplugin.so");
    ASSERT_EQ(
        QProcess::execute(QStringLiteral(ARDOVAN_BIN_DIR "/regsvr"), {QStringLiteral("/s"), lib}),
        0);
    QObject* plugin =
        platform::com::ClassRegistry::createObject(QStringLiteral("Ardovan.TestPlugin"));
    // The plug-in must be set up so that its page is in the window when the picture is taken.
    ASSERT_NE(platform::com::initParty(plugin, 0), nullptr);
    writeText(portFile(), "80 = HTTP\r\n6667 = IRC\r\n37182 = File transfer\r\n");
    frmSettings::showOrRaise(window, host);
    // Selects the first page under the first root and shows its frame, frame 2, for the picture.
    window->TreeView1()->setCurrentItem(window->TreeView1()->topLevelItem(0)->child(0));
    window->showFrame(2);
    // Gives the window time to paint before it is grabbed.
    QTest::qWait(200);
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/settings-window.png")));
    frmSettings::closeNow(window);
    delete plugin;
}

// Each node carries the number of its frame: the first child of the first root shows frame 2, and
// the second shows frame 0.
TEST_F(SettingsWindow, TreeClickShowsTheFrameOfTheKey) {
    frmSettings::showOrRaise(window, host);
    QTreeWidgetItem* basic = window->TreeView1()->topLevelItem(0)->child(0);
    Q_EMIT window->TreeView1()->itemClicked(basic, 0);
    EXPECT_EQ(window->visibleFrame(), 2);
    Q_EMIT window->TreeView1()->itemClicked(window->TreeView1()->topLevelItem(0)->child(1), 0);
    EXPECT_EQ(window->visibleFrame(), 0);
}

TEST_F(SettingsWindow, ClosingUnderTheOpenPortDialogOrItsWarningBoxCancelsThem) {
    // The host shuts down (and closes the settings window) while the port dialog or its warning
    // box is open: they go with the window, and the edit counts as cancelled.
    frmSettings::showOrRaise(window, host);
    // AddPort blocks in the dialog's modal loop, so this timer fires while the dialog is open.
    // With the window as context, the timer is dropped if the window is already gone.
    QTimer::singleShot(0, window, [this] {
        ASSERT_NE(qobject_cast<frmPortModify*>(QApplication::activeModalWidget()), nullptr);
        frmSettings::closeNow(window);
    });
    window->AddPort();
    EXPECT_TRUE(window.isNull());

    frmSettings::showOrRaise(window, host);
    testsupport::PromptRecorder outer;
    // The warning box for the bad port closes the window from inside the box's own call. AddPort
    // must then return without touching the deleted window.
    platform::ui::Prompts::setHandler([this](const platform::ui::PromptRequest&) {
        frmSettings::closeNow(window);
        return platform::ui::PromptReply{};
    });
    QTimer::singleShot(0, window, [] {
        auto* dialog = qobject_cast<frmPortModify*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->Text1()->setText(QStringLiteral("abc"));
        // Return confirms the dialog with "abc", which raises the warning box.
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    window->AddPort();
    EXPECT_TRUE(window.isNull());

    // Apply's error box about the autostart entry, likewise.
    const QString blocker =
        QDir::cleanPath(qEnvironmentVariable("XDG_CONFIG_HOME")) + QStringLiteral("/autostart");
    writeText(blocker, "not a folder");
    // Only a prompt shown after this flag is set closes the window, so opening it and ticking the
    // box are not cut short.
    bool closeOnError = false;
    platform::ui::Prompts::setHandler([&](const platform::ui::PromptRequest&) {
        if (closeOnError)
            frmSettings::closeNow(window);
        return platform::ui::PromptReply{};
    });
    frmSettings::showOrRaise(window, host);
    window->chkRun()->setChecked(true);
    closeOnError = true;
    window->Apply();
    EXPECT_TRUE(window.isNull());
    // Removing the blocking file lets later tests write autostart entries again.
    QFile::remove(blocker);
}
