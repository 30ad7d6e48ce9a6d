/*
 * GUI tests for the tray menu and the commands behind it, run against a started TestHost per test.
 * Menu structure is read through the popup menu object as a flat, 1-based item list where each
 * item names its parent index, and the helpers below turn that into one level of captions. Other
 * tests drive the menu the way a user would: a right press on the tray's fallback window opens the
 * popup, and a zero-delay timer picks an item once the popup runs. The dispatch tests call
 * m_frmSysTray_MenuClick directly and compare the host's recorded calls and the hub's broadcast
 * clicks. The remaining tests cover the platform helpers those commands use: DesktopSession's link
 * filter and window handling, SystemServices without X11, and RouteTable's default-route check.
 */
#include "host/shell/SystemServices.h"
#include "host/shell/TrayCommands.h"
#include "host/shell/fSysTray.h"
#include "platform/com/Dispatch.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "platform/net/RouteTable.h"
#include "platform/ui/DesktopSession.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPluginLib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

using ardovan::frmArdovan;
using testsupport::TestHost;
namespace hub = platform::hub;

namespace {

// The captions of one level of the tray menu, in order.
QStringList level(ardovan::fSysTray* tray, int parent) {
    // Items are numbered from 1 to count() inclusive, and a parent of 0 means the top level, so
    // level(tray, 0) gives the top-level captions in menu order.
    QStringList out;
    auto* menu = tray->PopupMenuObject();
    for (int i = 1; i <= menu->count(); ++i)
        if (menu->item(i).parentIndex == parent)
            out << menu->item(i).caption;
    return out;
}

// Returns the first item with that exact caption, or 0 when none matches; passing that 0 to
// level() would then list the top level.
int indexOf(ardovan::fSysTray* tray, const QString& caption) {
    auto* menu = tray->PopupMenuObject();
    for (int i = 1; i <= menu->count(); ++i)
        if (menu->item(i).caption == caption)
            return i;
    return 0;
}

// Saves a picture when ARDOVAN_SCREENSHOT_DIR names a folder (for looking at it by hand).
void keep(const QPixmap& picture, const char* name) {
    // Pictures are saved only when the variable is set, so ordinary runs write no files.
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        picture.save(dir + QLatin1Char('/') + QLatin1String(name));
}

// A caption starting with "-" followed by text is a group header, and a bare "-" is a separator,
// as the bookmark count below also treats them. "Test item" is the test plug-in's own entry, and
// it follows the Extras Manager entry and its separator.
const QStringList TopLevel = {
    QStringLiteral("-Extras"),
    QStringLiteral("Extras Manager"),
    QStringLiteral("-"),
    QStringLiteral("Test item"),
    QStringLiteral("-Internet"),
    QStringLiteral("Email"),
    QStringLiteral("BookMarks"),
    QStringLiteral("-"),
    QStringLiteral("-Wireless"),
    QStringLiteral("Net Tools "),
    QStringLiteral("-(Lindevar)"),
    QStringLiteral("Lindevar's APs"),
    QStringLiteral("Map of Lindevar"),
    QStringLiteral("-"),
    QStringLiteral("&Help"),
    QStringLiteral("&Settings"),
    QStringLiteral("-"),
    QStringLiteral("Close"),
};

} // namespace

TEST(TrayMenu, BuildHasTheFixedItemsAndThePluginItemsInOrder) {
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    ardovan::fSysTray* tray = t.main().m_frmSysTray();
    ASSERT_NE(tray, nullptr);

    EXPECT_EQ(level(tray, 0), TopLevel);
    EXPECT_EQ(level(tray, indexOf(tray, QStringLiteral("Email"))),
              (QStringList{QStringLiteral("Check for new"), QStringLiteral("Compose new")}));
    EXPECT_EQ(level(tray, indexOf(tray, QStringLiteral("Net Tools "))),
              (QStringList{QStringLiteral("Connections"), QStringLiteral("IP table"),
                           QStringLiteral("Channel/Frequency"), QStringLiteral("Link Quality")}));
    EXPECT_EQ(level(tray, indexOf(tray, QStringLiteral("&Help"))),
              (QStringList{QStringLiteral("About"), QStringLiteral("Feedback"), QStringLiteral("-"),
                           QStringLiteral("Web Site (Internet)"),
                           QStringLiteral("Web Site (Wireless)")}));
    EXPECT_EQ(level(tray, indexOf(tray, QStringLiteral("Close"))),
              (QStringList{QStringLiteral("Exit Windows"), QStringLiteral("-Open windows"),
                           QStringLiteral("Minimize All"), QStringLiteral("Exit All"),
                           QStringLiteral("-Ardovan"), QStringLiteral("E&xit Ardovan"),
                           QStringLiteral("&Close Menu")}));

    auto* menu = tray->PopupMenuObject();
    const int plugin = indexOf(tray, QStringLiteral("Test item"));
    // MenuItemData(0, 7) gives 26300 under the formula used later, ((0 + 1) * 256 + 7) * 100,
    // which is the id the dispatch table sends back to address 0 with parameter 7.
    EXPECT_EQ(menu->item(plugin).itemData, hub::MenuItemData(0, 7));
    EXPECT_EQ(menu->item(plugin).iconIndex, 31);
    EXPECT_EQ(menu->item(indexOf(tray, QStringLiteral("Check for new"))).enabled, false);
    // MenuKey returns the key of the item with that key, and MenuCaption looks up the caption of
    // the item with key "SMenu".
    EXPECT_EQ(tray->MenuKey(QStringLiteral("ExtrasMan")), QStringLiteral("ExtrasMan"));
    EXPECT_EQ(tray->MenuCaption(QStringLiteral("SMenu")), QStringLiteral("&Close Menu"));
    // Every top-level item is owner-drawn, which the side strip test relies on when it paints the
    // strip beside this level.
    for (int i = 1; i <= menu->count(); ++i) {
        if (menu->item(i).parentIndex == 0) {
            EXPECT_TRUE(menu->item(i).ownerDrawn) << i;
        }
    }

    // The bookmarks: 24 entries in five groups with a separator before the last two; the first
    // of those two is the default.
    const int bookmarks = indexOf(tray, QStringLiteral("BookMarks"));
    int entries = 0, headers = 0, separators = 0, defaults = 0;
    for (int i = 1; i <= menu->count(); ++i) {
        const auto& it = menu->item(i);
        if (it.parentIndex != bookmarks)
            continue;
        if (it.caption == QLatin1String("-"))
            ++separators;
        else if (it.caption.startsWith(QLatin1Char('-')))
            ++headers;
        else {
            ++entries;
            EXPECT_EQ(it.itemData, 400);
            EXPECT_TRUE(it.key.startsWith(QLatin1String("http://"))) << it.key.toStdString();
        }
        defaults += it.isDefault ? 1 : 0;
    }
    EXPECT_EQ(entries, 24);
    EXPECT_EQ(headers, 5);
    EXPECT_EQ(separators, 1);
    EXPECT_EQ(defaults, 1);

    // A rebuild gives the same menu; a reply that comes later goes to the end, under the
    // separator of this build when there is one, else under a new one.
    t.main().RefreshMenus();
    EXPECT_EQ(level(tray, 0), TopLevel);
    QObject* object = t.host().plugins().entry(0).Object;
    // A plug-in reply sent after the build goes through the plug-in object's own "send" method,
    // addressed to the core, with the caption "Late".
    platform::com::callByName(
        object, "send",
        {hub::HubMenuAdd, hub::HubAddressCore, QVariantList{QStringLiteral("Late"), 9}});
    EXPECT_EQ(level(tray, 0), TopLevel + QStringList{QStringLiteral("Late")});

    // Senders that do not fit a byte add nothing.
    platform::Hub other;
    // A separate Hub broadcasts with each out-of-range sender address, so the core sees messages
    // that it must not turn into menu items.
    for (qint32 src : {-1, 256, 1000}) {
        other.setAddress(src);
        other.broadcast(hub::HubMenuAdd, src, hub::HubAddressCore, QStringLiteral("x"),
                        QVariantList{QStringLiteral("Bad"), 1});
    }
    EXPECT_EQ(level(tray, 0).count(QStringLiteral("Bad")), 0);
}

TEST(TrayMenu, ALateReplyWithoutPluginsOfTheBuildGetsItsOwnSeparator) {
    TestHost t;
    t.writePluginList("");
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    ardovan::fSysTray* tray = t.main().m_frmSysTray();
    QStringList expected = TopLevel;
    // Without plug-ins the build has no "-" or "Test item": removing index 2 drops the separator,
    // and "Test item" then moves to index 2 and is removed by the second call.
    expected.removeAt(2);
    expected.removeAt(2);
    EXPECT_EQ(level(tray, 0), expected);
    // A hub at address 3 stands for a plug-in that was not in the build, so its replies need a
    // separator of their own.
    platform::Hub plugin;
    plugin.setAddress(3);
    plugin.broadcast(hub::HubMenuAdd, 3, hub::HubAddressCore, QStringLiteral("p"),
                     QVariantList{QStringLiteral("One"), 1});
    plugin.broadcast(hub::HubMenuAdd, 3, hub::HubAddressCore, QStringLiteral("p"),
                     QVariantList{QStringLiteral("Two"), 2});
    expected << QStringLiteral("-") << QStringLiteral("One") << QStringLiteral("Two");
    EXPECT_EQ(level(tray, 0), expected);
    const auto* menu = tray->PopupMenuObject();
    EXPECT_EQ(menu->item(menu->count()).itemData, 102600); // ((3 + 1) * 256 + 2) * 100
}

TEST(TrayMenu, TipIsCutAtTheFieldAndTheIconFollowsTheHandle) {
    TestHost t;
    t.writePluginList("");
    t.host().registry().set(QStringLiteral("\\Ardovan"), QStringLiteral("MenuCommentTip"),
                            QString(70, QLatin1Char('x')), platform::HostRegistry::Text);
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    ardovan::fSysTray* tray = t.main().m_frmSysTray();
    // The 70-character registry value is cut to 63 characters, both in the tray's stored tip and
    // on the icon.
    EXPECT_EQ(tray->ToolTip(), QString(63, QLatin1Char('x')));
    EXPECT_EQ(tray->trayIcon()->toolTip(), QString(63, QLatin1Char('x')));

    tray->setToolTip(QStringLiteral("<b>ARdovan</b> [Internet:online]"));
    EXPECT_EQ(tray->trayIcon()->toolTip(), QStringLiteral("<b>ARdovan</b> [Internet:online]"));
    // Shown as plain text.
    EXPECT_TRUE(
        tray->trayIcon()->fallbackWindow()->toolTip().contains(QStringLiteral("&lt;b&gt;")));
}

TEST(TrayMenu, FirstTipSaysWhetherTheInternetIsConfigured) {
    for (bool internet : {true, false}) {
        TestHost t;
        t.host().setServices(std::make_unique<testsupport::RecordingServices>(&t.calls, internet));
        // Only the tray is built here, without start(), so the first tip depends only on the
        // internet flag that RecordingServices reports.
        t.main().BuildTrayMenu(true);
        ASSERT_NE(t.main().m_frmSysTray(), nullptr);
        EXPECT_EQ(t.main().m_frmSysTray()->ToolTip(),
                  internet ? QStringLiteral("ARdovan [Internet:online]")
                           : QStringLiteral("ARdovan [Internet:offline]"));
    }
}

TEST(TrayMenu, SideStripIsPaintedBesideTheTopLevel) {
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    const QPixmap strip = t.main().picSideBar();
    // 255 twips at 15 twips per pixel comes to 17 pixels.
    ASSERT_EQ(strip.width(), 17); // 255 twips
    ASSERT_GT(t.main().MenuHeightPixels, 100);
    EXPECT_EQ(strip.height(), t.main().MenuHeightPixels);

    const QImage s = strip.toImage();
    // The strip is a vertical gradient, black at the bottom and blue at the top, and the samples
    // are taken from its rightmost column.
    const QColor bottom = s.pixelColor(strip.width() - 1, strip.height() - 1);
    const QColor top = s.pixelColor(strip.width() - 1, 0);
    EXPECT_LT(bottom.red() + bottom.green() + bottom.blue(), 30); // start colour black
    EXPECT_GT(top.blue(), 220);                                   // end colour blue
    EXPECT_LT(top.red() + top.green(), 30);

    // The menu as drawn carries the strip at its left edge, and its items start beside it.
    std::unique_ptr<platform::ui::SideStripMenu> menu(
        t.main().m_frmSysTray()->PopupMenuObject()->build());
    // The menu built from the popup object is grabbed at its size hint, so its height must match
    // MenuHeightPixels.
    menu->resize(menu->sizeHint());
    const QImage drawn = menu->grab().toImage();
    keep(menu->grab(), "tray-menu.png");
    EXPECT_EQ(drawn.height(), t.main().MenuHeightPixels);
    // Column 16 is the last column of the 17-pixel strip.
    const QColor drawnTop = drawn.pixelColor(16, 1);
    const QColor drawnBottom = drawn.pixelColor(16, drawn.height() - 2);
    EXPECT_GT(drawnTop.blue(), 200);
    EXPECT_LT(drawnBottom.red() + drawnBottom.green() + drawnBottom.blue(), 30);
    // No visible non-separator action may begin left of the strip's width.
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && a->isVisible()) {
            EXPECT_GE(menu->actionGeometry(a).left(), 17) << a->text().toStdString();
        }
    }
}

TEST(TrayMenu, RightClickOpensTheMenuAndTheChosenItemIsDispatched) {
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    t.calls.clear();
    ardovan::fSysTray* tray = t.main().m_frmSysTray();
    bool opened = false;
    // The popup runs its own event loop inside mousePress, so the zero-delay timer fires while the
    // menu is open. It makes Extras Manager the active item and presses Return, and mousePress
    // returns only after that choice has been made.
    QObject::connect(
        tray->PopupMenuObject(), &platform::ui::PopupMenu::aboutToPopup, [&](QMenu* menu) {
            opened = true;
            QTimer::singleShot(0, menu, [menu] {
                for (QAction* a : menu->actions())
                    if (a->text() == QLatin1String("Extras Manager"))
                        menu->setActiveAction(a);
                if (!qEnvironmentVariableIsEmpty("ARDOVAN_SCREENSHOT_DIR")) {
                    // Only when a picture was asked for: let the menu reach the screen.
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
                    QTest::qWait(300);
                    keep(QGuiApplication::primaryScreen()->grabWindow(0), "tray-open-menu.png");
                }
                QTest::keyClick(menu, Qt::Key_Return);
            });
        });
    // The fallback window receives the clicks that a tray icon would get.
    QWidget* window = tray->trayIcon()->fallbackWindow();
    ASSERT_NE(window, nullptr);
    QTest::mousePress(window, Qt::RightButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(t.calls, QStringList{QStringLiteral("showExtrasManager")});

    // A double left click on the tray opens the panel.
    QTest::mouseDClick(window, Qt::LeftButton);
    EXPECT_EQ(t.calls.last(), QStringLiteral("showPanel"));
}

TEST(TrayCommands, DispatchTable) {
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    platform::Hub spy;
    QStringList clicks;
    // The spy records each HubMenuClick as source>destination:parameter:description, so each case
    // can check where a plug-in's item click was sent.
    QObject::connect(&spy, &platform::Hub::MessageBroadcasted, [&](platform::HubMessage& m) {
        if (m.MsgID == hub::HubMenuClick)
            clicks << QStringLiteral("%1>%2:%3:%4")
                          .arg(m.SrcID)
                          .arg(m.DstID)
                          .arg(m.Parameters.toInt())
                          .arg(m.SrcDesc);
    });

    struct Case {
        int index;
        const char* key;
        qint32 id;
        QStringList calls;
        QStringList clicks;
    };
    // The fixed pages are read from TrayCommands itself, so the cases do not repeat the addresses.
    const QString internet = ardovan::TrayCommands::internetPage();
    const QString wireless = ardovan::TrayCommands::wirelessPage();
    const QString feedback = ardovan::TrayCommands::feedbackLink();
    const std::vector<Case> cases = {
        {0, "", 1500, {}, {}},
        {5, "", 0, {}, {}},
        {5, "", 99, {}, {}},
        {5, "", 25700, {}, {QStringLiteral("-1>0:1:Core")}},
        {5, "", 26300, {}, {QStringLiteral("-1>0:7:Core")}},
        {5, "", 25799, {}, {QStringLiteral("-1>0:1:Core")}},
        {5, "", 51400, {}, {QStringLiteral("-1>1:2:Core")}},
        {5, "New", 300, {}, {}},
        {5, "", 301, {}, {}},
        {5, "mailto:", 302, {QStringLiteral("open:mailto:")}, {}},
        {5, "HTTP://WWW.EXAMPLE.ORG/", 400, {QStringLiteral("open:HTTP://WWW.EXAMPLE.ORG/")}, {}},
        {5, "http://a.example/", 400, {QStringLiteral("open:http://a.example/")}, {}},
        {5, "https://a.example/", 400, {}, {}},
        {5, "Bookmarks", 400, {}, {}},
        {5, "file:///etc/passwd", 400, {}, {}},
        {5, "", 1101, {}, {}},
        {5, "", 1102, {QStringLiteral("showAbout")}, {}},
        {5, "", 1103, {QStringLiteral("open:") + internet}, {}},
        {5, "", 1104, {QStringLiteral("open:") + wireless}, {}},
        {5, "", 1105, {QStringLiteral("open:") + feedback}, {}},
        {5, "", 1202, {QStringLiteral("minimizeAll")}, {}},
        {5, "", 1205, {}, {}},
        {5, "", 1301, {QStringLiteral("showConnections")}, {}},
        {5, "", 1302, {QStringLiteral("showIpTable")}, {}},
        {5, "", 1303, {}, {}},
        {5, "", 1304, {QStringLiteral("showChannelConverter")}, {}},
        {5, "", 1305, {QStringLiteral("showLinkQuality")}, {}},
        {5, "", 1401, {QStringLiteral("showAccessPoints")}, {}},
        {5, "", 1402, {QStringLiteral("showMap")}, {}},
        {5, "ExtrasMan", 1500, {QStringLiteral("showExtrasManager")}, {}},
        {5, "Settings", 1600, {QStringLiteral("showSettings")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        t.calls.clear();
        clicks.clear();
        // Each case starts from cleared calls and clicks, so one case's output cannot leak into
        // the next.
        t.main().m_frmSysTray_MenuClick(c.index, QString::fromUtf8(c.key), c.id);
        EXPECT_EQ(t.calls, c.calls);
        EXPECT_EQ(clicks, c.clicks);
    }
    // The plug-in hears its own item.
    QObject* plugin = t.host().plugins().entry(0).Object;
    // The 26300 case reaches the test plug-in, which logs its own item, and no case ended the
    // host.
    EXPECT_TRUE(testsupport::testPluginLog(plugin).contains(QStringLiteral("plugin:3:-1:0")));
    EXPECT_TRUE(t.endedWith.isEmpty());
}

// A link the desktop cannot open (no opener installed, no browser or mail program set up) is
// said in a box naming it; one that opens is not.
TEST(TrayCommands, ALinkThatDoesNotOpenIsSaidInABox) {
    // The third RecordingServices argument decides whether open succeeds. The same five items are
    // tried once with a failing open and once with a succeeding one.
    for (const bool opens : {false, true}) {
        SCOPED_TRACE(opens);
        testsupport::PromptRecorder prompts;
        TestHost t;
        t.writePluginList("");
        t.host().setServices(
            std::make_unique<testsupport::RecordingServices>(&t.calls, true, opens));
        ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
        const std::pair<const char*, qint32> items[] = {
            {"", 302}, {"http://a.example/", 400}, {"", 1103}, {"", 1104}, {"", 1105}};
        for (const auto& [key, id] : items) {
            prompts.clear();
            t.calls.clear();
            t.main().m_frmSysTray_MenuClick(5, QString::fromUtf8(key), id);
            ASSERT_EQ(t.calls.size(), 1) << id;
            // The link is whatever follows "open:" in the single recorded call, so the box can be
            // checked for the exact link.
            const QString link = t.calls[0].mid(int(qstrlen("open:")));
            if (opens) {
                EXPECT_TRUE(prompts.asked().empty()) << id;
                continue;
            }
            ASSERT_EQ(prompts.asked().size(), 1u) << id;
            EXPECT_EQ(prompts.asked()[0].title, QStringLiteral("Ardovan"));
            EXPECT_TRUE(prompts.asked()[0].text.contains(link)) << id;
            EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("xdg-utils"))) << id;
        }
    }
}

TEST(TrayCommands, ExitWindowsAsksFirstAndTheCloseGroupEndsTheHost) {
    {
        testsupport::PromptRecorder prompts;
        prompts.script(platform::ui::PromptAnswer::No);
        TestHost t;
        t.writePluginList("");
        ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
        t.calls.clear();
        // Exit Windows (1201) asks a Yes/No question first. A No answer makes no system call and
        // leaves the host running.
        t.main().m_frmSysTray_MenuClick(3, QString(), 1201);
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text,
                  QStringLiteral("Are you sure you want to exit\r\nTest OS?"));
        EXPECT_EQ(prompts.asked()[0].title, QStringLiteral("Ardovan"));
        EXPECT_EQ(prompts.asked()[0].buttons, platform::ui::PromptButtons::YesNo);
        EXPECT_TRUE(t.calls.isEmpty());
        EXPECT_TRUE(t.endedWith.isEmpty());

        prompts.script(platform::ui::PromptAnswer::Yes);
        t.main().m_frmSysTray_MenuClick(3, QString(), 1201);
        EXPECT_EQ(t.calls, QStringList{QStringLiteral("shutdownSystem")});
    }
    // Both 1203 and 1204 end the host with code 0 and remove the tray, but only 1203 also closes
    // other programs' windows.
    for (qint32 id : {1203, 1204}) {
        TestHost t;
        t.writePluginList("");
        ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
        t.calls.clear();
        t.main().m_frmSysTray_MenuClick(3, QString(), id);
        EXPECT_EQ(t.endedWith, QList<int>{0}) << id;
        EXPECT_EQ(t.calls.contains(QStringLiteral("closeOtherWindows")), id == 1203);
        EXPECT_EQ(t.main().m_frmSysTray(), nullptr);
    }
}

TEST(DesktopSession, OnlyWebAndMailTargetsAreOpened) {
    using platform::ui::DesktopSession;
    // Web, mail and host-bearing ftp links pass. ftp without a host, sftp, local files, paths,
    // script links and the empty string are refused.
    for (const char* ok :
         {"http://a.example/", "HTTPS://a.example/x", "mailto:", "mailto:a@b.example", "ftp://x/"})
        EXPECT_TRUE(DesktopSession::isAllowedTarget(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "",
                            "ftp:nohost", "ftp:///x", "sftp://x/"})
        EXPECT_FALSE(DesktopSession::isAllowedTarget(QString::fromUtf8(bad))) << bad;
    // openTarget refuses a link that isAllowedTarget rejects and reports false.
    EXPECT_FALSE(DesktopSession::openTarget(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(DesktopSession::editionName().isEmpty());
}

// Where no X server is reached (offscreen here, Wayland), Minimize All still minimises our own
// windows and both commands say once that other programs' windows are out of reach.
TEST(SystemServices, WithoutX11OnlyOwnWindowsAreMinimisedAndThatIsSaidOnce) {
    // On a real X11 desktop these commands would act on the developer's own windows.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "runs on the offscreen platform only";
    // The message handler is a plain function pointer, so the lambda cannot capture anything; a
    // static list gives it somewhere to store the warnings.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtWarningMsg)
                warnings << m;
        });
    QWidget own;
    own.resize(200, 100);
    own.show();
    ardovan::SystemServices services;
    // Minimize All runs twice around Close Others, yet exactly one warning must appear across all
    // three calls.
    services.minimizeAll();
    services.closeOtherWindows();
    services.minimizeAll();
    // The previous handler is restored before any assertion, so a failure cannot leave this
    // handler installed.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(own.isMinimized());
    EXPECT_TRUE(own.isVisible());
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings[0].contains(QLatin1String("cannot be reached")))
        << warnings[0].toStdString();
    // Without X11, closeOtherWindows reports that it did nothing.
    EXPECT_FALSE(platform::ui::DesktopSession::closeOtherWindows());
}

TEST(RouteTable, DefaultRouteOutsideTheLoopbackMeansConfigured) {
    QTemporaryDir dir;
    // Each file lives in the temporary folder, and its full name is returned for RouteTable.
    auto write = [&](const char* name, const QByteArray& content) {
        QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    };
    const QByteArray head =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // r1 holds a default row through a gateway plus a local subnet row, and r2 holds only the
    // subnet row. r3 repeats r1's default row with a different Flags field, so the check must read
    // the flags, not only the destination.
    const QString v4default =
        write("r1", head + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                           "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");
    const QString v4local =
        write("r2", head + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");
    const QString v4down =
        write("r3", head + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n");
    // The IPv6 default row in s1 is on lo, which does not count, while s2 has a default row on
    // eth0.
    const QString v6none =
        write("s1", "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                    "00000000000000000000000000000000 "
                    "ffffffff 00000001 00000000 00200200       lo\n");
    const QString v6default =
        write("s2", "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                    "fe800000000000000000000000000001 "
                    "00000400 00000001 00000000 00000003     eth0\n");
    const QString missing = dir.path() + QStringLiteral("/missing");
    using platform::net::RouteTable;
    EXPECT_TRUE(RouteTable::hasDefaultRoute(v4default, v6none));
    EXPECT_FALSE(RouteTable::hasDefaultRoute(v4local, v6none));
    EXPECT_FALSE(RouteTable::hasDefaultRoute(v4down, v6none));
    EXPECT_TRUE(RouteTable::hasDefaultRoute(v4local, v6default));
    // When both files are missing, the result is no route, not an error.
    EXPECT_FALSE(RouteTable::hasDefaultRoute(missing, missing));
}

TEST(TrayMenu, AShutdownWhileTheMenuIsOpenLeavesTheTrayUntilTheMenuHasClosed) {
    // The close request arrives while the user has the menu open: the icon goes at once, but the
    // tray and its menu object live until the open menu has returned to them.
    TestHost t;
    t.writePluginList("");
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    ardovan::fSysTray* tray = t.main().m_frmSysTray();
    // The destroyed handler checks whether the open menu still existed when the popup object went
    // away; the test expects it never did.
    QPointer<QMenu> open;
    bool goneWhileOpen = false;
    QObject::connect(tray->PopupMenuObject(), &QObject::destroyed,
                     [&open, &goneWhileOpen] { goneWhileOpen = !open.isNull(); });
    QPointer<QWidget> window = tray->trayIcon()->fallbackWindow();
    QObject::connect(tray->PopupMenuObject(), &platform::ui::PopupMenu::aboutToPopup,
                     [&](QMenu* menu) {
                         open = menu;
                         // The close request arrives inside the open menu's loop, and the icon
                         // must hide at once, before the menu itself is closed.
                         QTimer::singleShot(0, menu, [&t, &window, menu] {
                             t.main().close();
                             EXPECT_FALSE(window->isVisible());
                             menu->close();
                         });
                     });
    QTest::mousePress(window.data(), Qt::RightButton);
    // The host has already ended and the tray pointer is cleared, but the fallback window is
    // deleted only later, once control is back in the main loop.
    EXPECT_EQ(t.endedWith, QList<int>{0});
    EXPECT_EQ(t.main().m_frmSysTray(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
    EXPECT_FALSE(goneWhileOpen);
}

TEST(TrayMenu, APluginLostWhileTheMenuIsOpenDoesNotChangeWhatTheChosenItemDoes) {
    // The plug-in fails while the user has the menu open; its items leave the menu only after
    // the choice was made, so the chosen item still runs its own command.
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    t.calls.clear();
    ardovan::fSysTray* tray = t.main().m_frmSysTray();
    QPointer<QObject> plugin = t.host().plugins().entry(0).Object;
    QObject::connect(tray->PopupMenuObject(), &platform::ui::PopupMenu::aboutToPopup,
                     [&](QMenu* menu) {
                         // The plug-in error is raised first. The item is chosen on a later timer
                         // turn, so the plug-in is being lost while the menu stays open.
                         QTimer::singleShot(0, menu, [&t, menu] {
                             Q_EMIT t.host().MsgDB()->Erroreus(0, QStringLiteral("Test"));
                             QTimer::singleShot(0, menu, [menu] {
                                 for (QAction* a : menu->actions())
                                     if (a->text() == QLatin1String("Lindevar's APs"))
                                         menu->setActiveAction(a);
                                 QTest::keyClick(menu, Qt::Key_Return);
                             });
                         });
                     });
    QTest::mousePress(tray->trayIcon()->fallbackWindow(), Qt::RightButton);
    // The chosen Lindevar's APs item still runs its own command. The plug-in object goes away only
    // afterwards, and its item then leaves the top level.
    EXPECT_EQ(t.calls, QStringList{QStringLiteral("showAccessPoints")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return plugin.isNull(); }, 2000));
    EXPECT_FALSE(level(tray, 0).contains(QStringLiteral("Test item")));
}

TEST(DesktopSession, MinimizeAllLeavesTheTrayStandInReachable) {
    // Where the desktop has no tray the stand-in window is the only way to reach the host.
    platform::ui::TrayIcon tray;
    // The fallback window exists even before the tray is shown.
    ASSERT_NE(tray.fallbackWindow(), nullptr);
    tray.show();
    QWidget window;
    window.resize(200, 100);
    window.show();
    // Minimizing the host's windows skips the fallback window, which stays visible and
    // unminimized.
    platform::ui::DesktopSession::minimizeOwnWindows();
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(tray.fallbackWindow()->isMinimized());
    EXPECT_TRUE(tray.fallbackWindow()->isVisible());
    // Nor does a close request (Alt+F4 on it) take it away; only the tray hides it.
    EXPECT_FALSE(tray.fallbackWindow()->close());
    EXPECT_TRUE(tray.fallbackWindow()->isVisible());
    tray.hide();
    EXPECT_FALSE(tray.fallbackWindow()->isVisible());
}
