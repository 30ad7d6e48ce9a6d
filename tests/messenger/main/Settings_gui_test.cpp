// The messenger's settings page: what it shows of the stored settings and list files, what it
// writes back on OK (and only then), which edits make the messenger reconnect, and the page in
// the host's settings window on one hub with the messenger's entry object.
#include "host/settings/SettingsHost.h"
#include "host/settings/frmSettings.h"
#include "messenger/main/MessengerWindows.h"
#include "messenger/main/Connect.h"
#include "messenger/main/Form1.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/main/Settings.h"
#include "messenger/main/frmServerDetails.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/PartyInit.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/ScriptedIrcServer.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

using namespace telvora;
using platform::ui::PromptAnswer;
using testsupport::waitUntil;
namespace hub = platform::hub;

namespace {

// The messenger's hub address. The settings page sits at this address plus SettingsPageIdOffset.
constexpr qint32 PluginId = 4;

// Three lines, the middle one malformed. The page shows two states and keeps the broken line in
// place when it saves.
const QByteArray StatesBody = "AWAY|Away|1\r\nbroken line\r\nDND|Do not disturb|2\r\n";
// "Short.Line T T" has fewer fields than the others. The page does not list it, but a save writes
// it back unchanged.
const QByteArray AddonsBody = "<SYS>.plg_Encrypt T F 0 0 Encryption\r\n"
                              "Short.Line T T\r\n"
                              "X.Y F F 1 2 Two  words\r\n";

// The add-on list without the short line, for messengers that really start and read this file.
const QByteArray StartableAddons = "<SYS>.plg_Encrypt T F 0 0 Encryption\r\n"
                                   "X.Y F F 1 2 Two  words\r\n";

// `home` is built before `context`, so the context's files fall in the test home. The context is
// shared because `Settings` takes it and the host fixture's class factory refers to it.
class SettingsPage : public ::testing::Test {
protected:
    // Creates the folders, sets up the file transfer and writes both list files, so every page
    // opens on known content.
    SettingsPage() {
        context->ensureFolders();
        // A messenger started here puts its file receiver on a free loopback port: the
        // transfer's own may be taken on a test machine.
        write("Settings", "FileTransferPort", "0");
        write("Settings", "FileTransferAddress", "127.0.0.1");
        writeFile("System/perflix.lst", StatesBody);
        writeFile("System/plugin.lst", AddonsBody);
    }

    // Files of the messenger's folder (of the newest home).
    void writeFile(const QString& relative, const QByteArray& body) const {
        // The ASSERT only returns from this helper, so a failed open lets the test go on with a
        // missing file.
        QFile f(context->path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    QByteArray readFile(const QString& relative) const {
        QFile f(context->path(relative));
        // "<missing>" tells a missing file apart from an empty one, which test 993 relies on.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString setting(const QString& section, const QString& key) const {
        // "<unset>" tells a key that was never written apart from one stored empty.
        return context->settings().ReadSetting(section, key, QStringLiteral("<unset>"));
    }
    void write(const QString& section, const QString& key, const QString& value) const {
        ASSERT_TRUE(context->settings().WriteSetting(section, key, value));
    }
    // Each call builds a new page, which reads the stored settings and list files as it is
    // constructed.
    std::unique_ptr<Settings> open() { return std::make_unique<Settings>(context); }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    std::shared_ptr<MessengerContext> context = std::make_shared<MessengerContext>();
};

} // namespace

TEST_F(SettingsPage, TabsShowOnePaneEachAndThePasswordIsMasked) {
    auto page = open();
    ASSERT_EQ(page->TabStrip1()->count(), 7);
    const QStringList captions{"User",    "Server",   "Known States", "Preferences",
                               "Add-ons", "Messages", "Peer to Peer"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(page->TabStrip1()->tabText(i), captions.at(i));
    EXPECT_EQ(page->visiblePane(), 0);
    // Picks tabs out of order; after each pick `visiblePane()` reports the tab's own index.
    for (int i : {4, 6, 1}) {
        page->TabStrip1()->setCurrentIndex(i);
        EXPECT_EQ(page->visiblePane(), i);
    }
    EXPECT_EQ(page->Text4()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->ImageCombo1()->count(), 7);
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(SettingsPage, OpensWithTheStoredValuesAndSavesTheEdgeCasesAsDocumented) {
    // Stored value (or none) -> what the page shows -> what a save stores.
    struct Case {
        const char* section;
        const char* key;
        const char* stored; // nullptr: never saved
        int check;          // check box number, or 0 for the rows below that name no box
        bool ticked;
        const char* saved;
    };
    // Lower-case "t" and "yes" leave the box unticked and save "F", while "T" ticks it. ShowMOTD
    // is saved as 0 or 1 rather than F or T, and an unset ShowMOTD or CreateOnPM opens ticked.
    const Case cases[] = {
        {"Settings", "AutoRetry", "t", 1, false, "F"},
        {"Settings", "AutoRetry", "T", 1, true, "T"},
        {"ChanSettings", "CreateOnPM", nullptr, 2, true, "T"},
        {"Settings", "ShowMOTD", "T", 5, false, "0"},
        {"Settings", "ShowMOTD", nullptr, 5, true, "1"},
        {"Settings", "PopupPM", "F", 3, false, "F"},
        {"Settings", "NoQueries", nullptr, 12, false, "F"},
        {"Settings", "NoInfo", "T", 13, true, "T"},
        {"Settings", "DisplayMail", "yes", 15, false, "F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.stored ? c.stored : "<unset>"));
        // A fresh home and context for each case, so one case's save cannot be read by the next.
        testsupport::TestHome fresh;
        context = std::make_shared<MessengerContext>();
        context->ensureFolders();
        writeFile("System/perflix.lst", StatesBody);
        writeFile("System/plugin.lst", AddonsBody);
        if (c.stored)
            write(QLatin1String(c.section), QLatin1String(c.key), QLatin1String(c.stored));
        auto page = open();
        EXPECT_EQ(page->Check(c.check)->isChecked(), c.ticked);
        page->SaveAll();
        EXPECT_EQ(setting(QLatin1String(c.section), QLatin1String(c.key)), c.saved);
    }
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(SettingsPage, AMailRefreshRateTheCheckCannotHoldIsRefusedWithAMessage) {
    const struct {
        const char* typed;
        bool taken;
    } cases[] = {
        {"99999", false}, // the case that stopped the messenger's start
        {"32768", false}, // one past what the check holds
        {"-1", false},    // no minutes at all
        {"32767", true},  // the longest
        {"0", true},      // a check at every tick
        {"soon", true},   // letters are stored as typed (read as 0)
        {"15 min", true}, // the leading number counts
    };
    for (const auto& c : cases) {
        // Reset before each case, so a refused value can be seen as "2" staying in place.
        write("Settings", "MailInterval", "2");
        prompts.clear();
        auto page = open();
        page->Text5()->setText(QLatin1String(c.typed));
        // A second edit saved in the same SaveAll shows that a refused interval does not stop the
        // rest.
        page->Text6()->setText("Bye");
        page->SaveAll();
        EXPECT_EQ(setting("Settings", "MailInterval"), c.taken ? QString(c.typed) : "2") << c.typed;
        ASSERT_EQ(prompts.asked().size(), c.taken ? 0u : 1u) << c.typed;
        if (!c.taken) {
            EXPECT_EQ(prompts.asked()[0].text,
                      "The mail refresh rate must be a number of minutes from 0 to 32767! It "
                      "stays as it was.");
        }
        // Everything else is saved all the same.
        EXPECT_EQ(setting("Settings", "QuitMsg"), "Bye") << c.typed;
    }
}

TEST_F(SettingsPage, TextsPackageSizeAndIpMethodFollowTheirRules) {
    write("Settings", "PackageSplit", "3000");
    write("Settings", "IPRMethod", "7");
    write("Settings", "MailInterval", "2");
    auto page = open();
    // The values shown when the keys were never saved.
    EXPECT_EQ(page->Text1()->text(), "tqIRCUser");
    EXPECT_EQ(page->Text2()->text(), "Default.Unsetted");
    EXPECT_EQ(page->Text3()->text(), "");
    EXPECT_EQ(page->Text4()->text(), ""); // never saved: empty, not the installation's password
    EXPECT_EQ(page->Text5()->text(), "2");
    EXPECT_EQ(page->Combo2()->currentIndex(), -1); // 3000 is no size on offer
    EXPECT_TRUE(page->IPR(0)->isChecked());        // a method that names no option
    EXPECT_TRUE(prompts.asked().empty());

    page->Text5()->setText("soon");
    page->Text6()->setText("  Bye  ");
    page->SaveAll();
    // With no size chosen (index -1), the save writes 1024. A method number with no option ticks
    // IPR(0), and the save stores 0.
    EXPECT_EQ(setting("Settings", "PackageSplit"), "1024");
    EXPECT_EQ(setting("Settings", "IPRMethod"), "0");
    EXPECT_EQ(setting("Settings", "MailInterval"), "soon");
    // `readNumber` reads the stored "soon" as 0, not as the "1" default.
    EXPECT_EQ(context->settings().readNumber("Settings", "MailInterval", "1"), 0);
    EXPECT_EQ(setting("Settings", "QuitMsg"), "  Bye  ");
    // The first save stores the empty password: the installation's one is no longer used.
    EXPECT_EQ(setting("Settings", "Pass"), "");
    // With the key stored empty, the "qaxy" default is not used.
    EXPECT_EQ(context->settings().ReadSetting("Settings", "Pass", "qaxy"), "");

    // "4096x" opens as the 4096 entry, so only the leading number is read.
    write("Settings", "PackageSplit", "4096x");
    write("Settings", "IPRMethod", "2");
    page = open();
    EXPECT_EQ(page->Combo2()->currentText(), "4096");
    EXPECT_TRUE(page->IPR(2)->isChecked());
    page->IPR(1)->setChecked(true);
    page->Text4()->setText("s3cret");
    page->SaveAll();
    EXPECT_EQ(setting("Settings", "PackageSplit"), "4096");
    EXPECT_EQ(setting("Settings", "IPRMethod"), "1");
    EXPECT_EQ(setting("Settings", "Pass"), "s3cret");
    // Kept sealed in the file.
    QFile file(context->settings().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret"));
}

TEST_F(SettingsPage, OnlyTheServerTheLocationPathAndTheApNameAskForAReconnect) {
    // Two servers, so choosing the other one and removing one are both possible.
    ServerList list;
    ServerEntry a;
    a.Host = QStringLiteral("127.0.0.2");
    a.SysChannel = QStringLiteral("#sys");
    ServerEntry b = a;
    b.Host = QStringLiteral("127.0.0.3");
    list.entries = {a, b};
    ASSERT_TRUE(list.save(context->settings()));

    using Edit = std::function<void(Settings&)>;
    const std::vector<std::pair<const char*, Edit>> quiet{
        {"check box", [](Settings& p) { p.Check(1)->click(); }},
        {"nickname", [](Settings& p) { p.Text1()->setText("bob"); }},
        {"quit message", [](Settings& p) { p.Text6()->setText("later"); }},
        {"password", [](Settings& p) { p.Text4()->setText("x"); }},
        {"package size", [](Settings& p) { p.Combo2()->setCurrentIndex(4); }},
        {"new state", [](Settings& p) { p.Command1()->click(); }},
        {"placement",
         [](Settings& p) {
             p.List2()->setCurrentRow(0);
             p.Check(9)->click();
         }},
        {"details unchanged", [](Settings& p) { p.Command6()->click(); }},
        {"same server chosen", [](Settings& p) { p.Combo1()->setCurrentIndex(0); }},
    };
    const std::vector<std::pair<const char*, Edit>> loud{
        {"location path", [](Settings& p) { p.Text2()->setText("Home.Lindevar"); }},
        {"AP name", [](Settings& p) { p.Text3()->setText("corvane-ap"); }},
        {"other server", [](Settings& p) { p.Combo1()->setCurrentIndex(1); }},
        {"details changed",
         [](Settings& p) {
             // This editor returns the entry with its port changed, so confirming the dialog
             // counts as an edit.
             p.serverEditor = [](const ServerEntry& e) {
                 ServerEntry changed = e;
                 changed.Port = 7000;
                 return std::optional<ServerEntry>(changed);
             };
             p.Command6()->click();
         }},
        {"server added", [](Settings& p) { p.cmdAddServer()->click(); }},
        {"server removed", [](Settings& p) { p.cmdRemoveServer()->click(); }},
    };
    // `name` is bound to the list of edits and `edits` to whether that list should set
    // ReconnectNeeded.
    for (const auto& [name, edits] : {std::pair{&quiet, false}, std::pair{&loud, true}}) {
        for (const auto& [what, edit] : *name) {
            SCOPED_TRACE(what);
            // Set before opening, to show that opening the page clears it.
            context->globals().ReconnectNeeded = true;
            auto page = open();
            // By default the details editor hands back the entry unchanged, which must not ask for
            // a reconnect.
            page->serverEditor = [](const ServerEntry& e) { return std::optional<ServerEntry>(e); };
            EXPECT_FALSE(context->globals().ReconnectNeeded); // opening clears it
            edit(*page);
            EXPECT_EQ(context->globals().ReconnectNeeded, edits);
        }
    }
}

TEST_F(SettingsPage, ServerListIsEditedInThePageAndSavedWithItsSelection) {
    auto page = open();
    ASSERT_EQ(page->Combo1()->count(), 1); // the installation's server
    // Removing is disabled while the list holds only one server.
    EXPECT_FALSE(page->cmdRemoveServer()->isEnabled());
    ServerEntry added;
    added.Host = QStringLiteral("127.0.0.9");
    added.Port = 6668;
    added.SysChannel = QStringLiteral("#lindevar");
    added.SysChannelKey = QStringLiteral("hidden");
    page->serverEditor = [&](const ServerEntry&) { return std::optional<ServerEntry>(added); };
    page->cmdAddServer()->click();
    EXPECT_EQ(page->Combo1()->count(), 2);
    EXPECT_EQ(page->Combo1()->currentIndex(), 1);
    EXPECT_EQ(page->Combo1()->currentText(), added.displayText());
    // An editor that returns nullopt stands for a cancelled dialog, and nothing is added.
    page->serverEditor = [](const ServerEntry&) { return std::nullopt; }; // cancelled
    page->cmdAddServer()->click();
    EXPECT_EQ(page->Combo1()->count(), 2);

    page->SaveAll();
    const ServerList stored = ServerList::load(context->settings());
    ASSERT_EQ(stored.entries.size(), 2);
    // The save stores the selection with the list; the new server is selected at index 1.
    EXPECT_EQ(stored.selectedIndex, 1);
    EXPECT_EQ(stored.entries.at(1), added);

    page = open();
    EXPECT_EQ(page->Combo1()->currentIndex(), 1);
    page->Combo1()->setCurrentIndex(0);
    // Removing entry 0 leaves the added server as the only entry, now selected at index 0.
    page->cmdRemoveServer()->click();
    page->SaveAll();
    const ServerList after = ServerList::load(context->settings());
    ASSERT_EQ(after.entries.size(), 1);
    EXPECT_EQ(after.entries.at(0), added);
    EXPECT_EQ(after.selectedIndex, 0);
}

TEST(frmServerDetails, ShowsAndReturnsEveryFieldAndNeedsAnAddress) {
    testsupport::PromptRecorder prompts;
    ServerEntry e;
    e.Host = QStringLiteral("127.0.0.5");
    e.Port = 7001;
    e.SysChannel = QStringLiteral("#sys");
    e.SysChannelKey = QStringLiteral("k");
    e.LocationPart = QStringLiteral("Lindevar");
    e.LocationBefore = true;
    e.NickPrefix = QStringLiteral("cv_");
    frmServerDetails dialog;
    dialog.load(e);
    EXPECT_EQ(dialog.txtSysChannelKey()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.confirm());
    EXPECT_EQ(dialog.entry(), e);
    // `entry()` trims the fixed nick, so " fixed\n" comes back as "fixed".
    dialog.txtFixedNick()->setText(" fixed\n");
    EXPECT_EQ(dialog.entry().FixedNick, QStringLiteral("fixed"));
    // A host made only of spaces counts as empty: `confirm()` refuses it and shows one prompt.
    dialog.txtHost()->setText("  ");
    EXPECT_FALSE(dialog.confirm());
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Please enter the server's address."));
}

TEST_F(SettingsPage, KnownStatesTabEditsTheListFile) {
    auto page = open();
    ASSERT_EQ(page->List1()->count(), 2); // the broken line is kept, not shown
    page->List1()->setCurrentRow(1);
    EXPECT_EQ(page->Text7()->text(), "Do not disturb");
    EXPECT_EQ(page->ImageCombo1()->currentIndex(), 1);

    // The scripted answer "busy" renames the state and is stored upper-cased. The prompt offers
    // the old name "DND" as its default.
    prompts.script(PromptAnswer::Ok, QStringLiteral("busy"));
    Q_EMIT page->List1()->itemDoubleClicked(page->List1()->currentItem());
    EXPECT_EQ(prompts.asked().back().text, "Please enter the new state:");
    EXPECT_EQ(prompts.asked().back().title, "Change state name:");
    EXPECT_EQ(prompts.asked().back().defaultText, "DND");
    EXPECT_EQ(page->List1()->item(1)->text(), "BUSY");
    Q_EMIT page->List1()->itemDoubleClicked(page->List1()->currentItem()); // cancelled
    EXPECT_EQ(page->List1()->item(1)->text(), "BUSY");

    page->Text7()->clear();
    // The pipe separates fields in the list file, so typing it is filtered out and leaves two
    // spaces.
    QTest::keyClicks(page->Text7(), "Not | here");
    EXPECT_EQ(page->Text7()->text(), "Not  here");
    page->ImageCombo1()->setCurrentIndex(6);
    // Icon index 6 is written to the file as 7; the stored number is one above the combo index.
    Q_EMIT page->ImageCombo1()->activated(6);

    // A new state starts as "NEW" with "(Change)" and icon index 1. Removing it takes away the
    // current row and leaves nothing selected.
    page->Command1()->click();
    EXPECT_EQ(page->List1()->currentItem()->text(), "NEW");
    EXPECT_EQ(page->Text7()->text(), "(Change)");
    EXPECT_EQ(page->ImageCombo1()->currentIndex(), 1);
    page->Command2()->click();
    EXPECT_EQ(page->List1()->count(), 2);
    EXPECT_EQ(page->List1()->currentRow(), -1);
    EXPECT_EQ(page->Text7()->text(), "(Change)"); // still shows the removed record
    QTest::keyClicks(page->Text7(), "x");         // and changes no record

    page->SaveAll();
    // The broken line stays in its place, and the renamed record carries its new text and icon.
    EXPECT_EQ(readFile("System/perflix.lst"), "AWAY|Away|1\r\nbroken line\r\nBUSY|Not  here|7\r\n");

    // The 51st state is refused with a box.
    QByteArray fifty;
    // Fifty states fill the list to its limit.
    for (int i = 0; i < 50; ++i)
        fifty += "S" + QByteArray::number(i) + "|s|1\r\n";
    writeFile("System/perflix.lst", fifty);
    page = open();
    prompts.clear();
    page->Command1()->click();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, "You cannot add more than 50 different user states!");
    EXPECT_EQ(prompts.asked()[0].title, "Error");
    EXPECT_EQ(prompts.asked()[0].icon, platform::ui::PromptIcon::Critical);
    EXPECT_EQ(page->List1()->count(), 50);
}

TEST_F(SettingsPage, AddonsTabChangesOnlyThePlacementFields) {
    auto page = open();
    ASSERT_EQ(page->List2()->count(), 2);
    EXPECT_EQ(page->List2()->item(1)->text(), "Two  words");
    page->List2()->setCurrentRow(0);
    // Checks 8 and 9 show the two T/F flags of the selected add-on. Clicking 9 on the first row
    // turns its second flag from F to T, and only that field changes in the file.
    EXPECT_TRUE(page->Check(8)->isChecked());
    EXPECT_FALSE(page->Check(9)->isChecked());
    page->Check(9)->click();
    page->List2()->setCurrentRow(1);
    EXPECT_FALSE(page->Check(8)->isChecked());
    page->SaveAll();
    EXPECT_EQ(readFile("System/plugin.lst"), "<SYS>.plg_Encrypt T T 0 0 Encryption\r\n"
                                             "Short.Line T T\r\n"
                                             "X.Y F F 1 2 Two  words\r\n");
}

TEST_F(SettingsPage, AMissingListFileIsReportedAndAnAbortedOpeningSavesNoEmptyList) {
    // The states file is missing and Abort is scripted, so the opening stops at the report and the
    // add-ons are never read.
    QFile::remove(context->path("System/perflix.lst"));
    prompts.script(PromptAnswer::Abort);
    auto page = open();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].title, "Critical error");
    EXPECT_TRUE(prompts.asked()[0].text.contains("UserControl_Initialize"));
    EXPECT_EQ(page->List2()->count(), 0); // the opening stopped before the add-ons
    page->Text1()->setText("bob");
    page->SaveAll();
    EXPECT_EQ(setting("Settings", "Nickname"), "bob");
    // The add-on list was never loaded, so the save leaves its file as it was.
    EXPECT_EQ(readFile("System/plugin.lst"), AddonsBody); // not emptied
    EXPECT_EQ(readFile("System/perflix.lst"), "");        // was missing: now an empty list
    EXPECT_TRUE(QFile::exists(context->path("System/perflix.lst")));
}

TEST_F(SettingsPage, SavesOnlyOnOkForTheMessengerOrForAll) {
    context->globals().PluginID = PluginId;
    auto page = open();
    // Attaches the page to the hub at the settings page address; the hub messages below reach it
    // there.
    ASSERT_NE(platform::com::initParty(page.get(), PluginId + hub::SettingsPageIdOffset), nullptr);
    platform::Hub core;
    core.setAddress(hub::HubAddressCore);
    int n = 0;
    const struct {
        qint32 msg, dst;
        bool saves;
    } cases[] = {
        {hub::HubSettingsApply, hub::HubAddressAll, false},
        {hub::HubSettingsOK, PluginId + 1, false},
        {hub::HubSettingsOK, PluginId + hub::SettingsPageIdOffset, false},
        {hub::HubSettingsOK, hub::HubAddressCore, false},
        {hub::HubSettingsOK, PluginId, true},
        {hub::HubSettingsOK, hub::HubAddressAll, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.msg << " to " << c.dst);
        const QString nick = QStringLiteral("carol%1").arg(++n);
        page->Text1()->setText(nick);
        // Removing the add-on file before each broadcast makes a save visible as the file coming
        // back.
        QFile::remove(context->path("System/plugin.lst"));
        const QString before = setting("Settings", "Nickname");
        // Of these cases, only HubSettingsOK addressed to the messenger or to everyone saves.
        // Apply, and OK sent to another address, write nothing.
        core.broadcast(c.msg, hub::HubAddressCore, c.dst, QStringLiteral("Settings"));
        EXPECT_EQ(setting("Settings", "Nickname"), c.saves ? nick : before);
        EXPECT_EQ(QFile::exists(context->path("System/plugin.lst")), c.saves);
    }
}

namespace {

struct FakeHost : ardovan::SettingsHost {
    // The host side of the settings window, stubbed: host values live in a map and the core hub
    // sits at the core address.
    platform::Hub core;
    QMap<QString, QVariant> values;
    QString folder;
    explicit FakeHost(QString programFolder) : folder(std::move(programFolder)) {
        core.setAddress(hub::HubAddressCore);
    }
    platform::Hub* coreHub() override { return &core; }
    QVariant hostValue(const QString& name) override { return values.value(name); }
    void setHostValue(const QString& name, const QVariant& value) override { values[name] = value; }
    void setPlaySounds(bool) override {}
    void setProbeIntervalMs(int) override {}
    void refreshMenus() override {}
    QString programDir() override { return folder; }
    QString programPath() override { return QStringLiteral("/usr/bin/ardovan"); }
    QString exeName() override { return QStringLiteral("ardovan"); }
};

// The host's settings window with the messenger's page, the messenger's entry object on the
// same hub, logged in to a scripted server.
class SettingsInHost : public SettingsPage {
protected:
    // Runs the messenger's timers at a hundredth and points its only server at the scripted one.
    SettingsInHost() {
        context->setTimerScale(0.01);
        ServerList list;
        ServerEntry e;
        e.Host = server.host();
        e.Port = server.port();
        e.SysChannel = QStringLiteral("#sys");
        list.entries = {e};
        list.save(context->settings());
        write("Settings", "Nickname", "alice");
        // The messenger reads this list at its start: no line it would report.
        writeFile("System/plugin.lst", StartableAddons);
        // The factory holds only a weak pointer, so the registration does not keep the context
        // alive. It locks the pointer when the window asks for a page.
        std::weak_ptr<MessengerContext> shared = context;
        platform::com::ClassRegistry::registerLocal(QStringLiteral("Vantrel.Settings"), [shared] {
            return static_cast<QObject*>(new Settings(shared.lock()));
        });
        // The entry object's hub is parented to it, given the messenger's address, and handed over
        // in Init.
        auto* own = new platform::Hub(entry.get());
        own->setAddress(PluginId);
        entry->Init(own, PluginId);
    }
    ~SettingsInHost() override {
        // Closes the window before the page class is unregistered.
        ardovan::frmSettings::closeNow(window);
        platform::com::ClassRegistry::unregisterLocal(QStringLiteral("Vantrel.Settings"));
    }

    bool startAndLogin() {
        // A menu request from the core is broadcast to every address. The helper then waits for
        // the USER line before sending the welcome reply for "alice".
        host.core.broadcast(hub::HubMenuRequest, hub::HubAddressCore, hub::HubAddressAll,
                            QStringLiteral("Core"));
        if (server.waitForLine(QStringLiteral("^USER ")).isNull())
            return false;
        server.reply(1, QStringLiteral("alice"), QStringLiteral(":Welcome"));
        // The login counts once the main window exists and reports being logged in.
        return waitUntil([&] {
            return telvora::mainWindow(*context) &&
                   telvora::mainWindow(*context)->IRCServ1().LogedIn;
        });
    }

    Settings* page() const {
        // The messenger's page is the window's plugin control 5. The cast gives null if that
        // control is not a `Settings`.
        return window ? qobject_cast<Settings*>(window->pluginControl(5)) : nullptr;
    }

    // The scripted server is declared before the entry and the host, so the server list written in
    // the constructor can use its address.
    testsupport::ScriptedIrcServer server;
    std::unique_ptr<Connect> entry = std::make_unique<Connect>(context);
    FakeHost host{home.programDir()};
    QPointer<ardovan::frmSettings> window;
};

} // namespace

TEST_F(SettingsInHost, OkSavesEverythingBeforeTheMessengerReconnects) {
    ASSERT_TRUE(startAndLogin());
    ardovan::frmSettings::showOrRaise(window, host);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(window->TreeView1()->topLevelItem(1)->child(0)->text(0), "Telvora");
    EXPECT_FALSE(context->globals().ReconnectNeeded);
    page()->Text1()->setText("bob");
    // Clears what the login sent, so the waits below see only lines sent after OK.
    server.received().clear();

    window->OK();
    // The reload read the new nickname, so the page had saved first; nothing the connection
    // depends on changed, so the first QUIT is the main window's own.
    EXPECT_FALSE(server.waitForLine(QStringLiteral("^QUIT :Changing some settings")).isNull());
    // The reconnect must make a second connection to the scripted server.
    ASSERT_TRUE(server.waitForConnection(2));
    EXPECT_EQ(server.waitForLine(QStringLiteral("^NICK ")), "NICK bob");
    EXPECT_FALSE(server.received().has(QStringLiteral("^QUIT :Reconfiguring")));

    // Every key and both files were written, unchanged values included.
    for (const char* key :
         {"RealName", "AP", "Pass", "QuitMsg", "AutoRetry", "PopupPM", "PopupChan", "PopupFriend",
          "EnableBar", "NoticeBar", "ShowMOTD", "ReceiveAnn", "NoQueries", "NoInfo", "PopupMail",
          "DisplayMail", "MailInterval", "PackageSplit", "IPRMethod"})
        EXPECT_NE(setting("Settings", QLatin1String(key)), "<unset>") << key;
    EXPECT_EQ(setting("ChanSettings", "CreateOnPM"), "T");
    EXPECT_EQ(readFile("System/perflix.lst"), StatesBody);
    EXPECT_EQ(readFile("System/plugin.lst"), StartableAddons);
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(SettingsInHost, ALocationChangeMakesTheFirstQuitSayReconfiguring) {
    ASSERT_TRUE(startAndLogin());
    ardovan::frmSettings::showOrRaise(window, host);
    ASSERT_NE(page(), nullptr);
    // The location path is stored as RealName, and changing it makes the first QUIT say
    // "Reconfiguring settings".
    page()->Text2()->setText("Home.Kessova");
    server.received().clear();
    window->OK();
    EXPECT_FALSE(server.waitForLine(QStringLiteral("^QUIT :Reconfiguring settings$")).isNull());
    EXPECT_EQ(setting("Settings", "RealName"), "Home.Kessova");
}

TEST_F(SettingsInHost, TheWindowShowsEveryTabCaptionOfThePage) {
    ardovan::frmSettings::showOrRaise(window, host);
    ASSERT_NE(page(), nullptr);
    window->showFrame(5);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTabBar* tabs = page()->TabStrip1();
    ASSERT_EQ(tabs->count(), 7);
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        // Each tab must lie wholly inside the bar and be at least as wide as its caption.
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i)));
        EXPECT_GE(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
    }
}

TEST_F(SettingsInHost, ApplyAndCancelWriteNothing) {
    ardovan::frmSettings::showOrRaise(window, host);
    ASSERT_NE(page(), nullptr);
    page()->Text1()->setText("bob");
    // With the states file removed, a save would create it again, so its absence shows that
    // nothing was saved.
    QFile::remove(context->path("System/perflix.lst"));
    window->Apply();
    window->Cancel();
    // Cancel closes the window, and the QPointer turns null once it is gone.
    EXPECT_TRUE(waitUntil([&] { return window.isNull(); }));
    EXPECT_EQ(setting("Settings", "Nickname"), "alice");
    EXPECT_FALSE(QFile::exists(context->path("System/perflix.lst")));
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set (and a real display) it saves a picture of the
// host's settings window showing this page, for the documentation.
TEST_F(SettingsInHost, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    ardovan::frmSettings::showOrRaise(window, host);
    ASSERT_NE(page(), nullptr);
    // Selects the messenger's entry under the second top-level item, then shows frame 5 before
    // taking the picture.
    window->TreeView1()->setCurrentItem(window->TreeView1()->topLevelItem(1)->child(0));
    window->showFrame(5);
    QTest::qWait(200);
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/telvora-settings.png")));
}

TEST_F(SettingsPage, TheMessengerModuleServesThePageWithTheEntryObjectsState) {
    const QString lib = QStringLiteral(ARDOVAN_LIB_DIR "/Telvora.so");
    // Registers the built module silently. A nonzero exit code fails the test here.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral(ARDOVAN_BIN_DIR "/regsvr"), {QStringLiteral("/s"), lib}),
        0);
    EXPECT_TRUE(platform::com::ClassRegistry::classesOf(lib).contains("Vantrel.Settings"));
    std::unique_ptr<QObject> entry(
        platform::com::ClassRegistry::createObject(QStringLiteral("Vantrel.Connect")));
    ASSERT_NE(entry, nullptr);
    // The entry object from the module is attached at the messenger's address, so the page made
    // next can share its state.
    ASSERT_NE(platform::com::initParty(entry.get(), PluginId), nullptr);
    std::unique_ptr<QObject> page(
        platform::com::ClassRegistry::createObject(QStringLiteral("Vantrel.Settings")));
    ASSERT_NE(page, nullptr);
    // The page made through the registry is a `telvora::Settings` widget.
    EXPECT_STREQ(page->metaObject()->className(), "telvora::Settings");
    EXPECT_TRUE(page->isWidgetType());
    ASSERT_NE(platform::com::initParty(page.get(), PluginId + hub::SettingsPageIdOffset), nullptr);
    page->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText("dora");
    // With the entry object gone, only the page hears the OK; it knows the messenger's address
    // because it shares the entry object's state.
    entry.reset();
    platform::Hub core;
    core.setAddress(hub::HubAddressCore);
    // OK is sent to the messenger's own address, which the page answers once the entry object is
    // gone.
    core.broadcast(hub::HubSettingsOK, hub::HubAddressCore, PluginId, QStringLiteral("Settings"));
    EXPECT_EQ(setting("Settings", "Nickname"), "dora");
}
