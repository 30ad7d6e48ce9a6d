// Host and messenger in one process, the messenger the real plug-in library created by its
// ProgID, against a real IRC server on loopback with two other users: the system channel's
// member and a stand-in for the service bot.
#include "host/shell/fSysTray.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/TrayIcon.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "platform/hub/HubProtocol.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestHost.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

using testsupport::waitUntil;
namespace hub = platform::hub;

namespace {

// Registers the messenger library of this build in the current home's class registry.
bool registerMessenger() {
    QProcess regsvr;
    regsvr.start(QStringLiteral(ARDOVAN_BIN_DIR "/regsvr"),
                 {QStringLiteral("/s"), QStringLiteral(ARDOVAN_LIB_DIR "/Telvora.so")});
    return regsvr.waitForFinished(20000) && regsvr.exitStatus() == QProcess::NormalExit &&
           regsvr.exitCode() == 0;
}

// The messenger's main window: the library's widgets are only reachable as widgets.
QWidget* messengerWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form1"))
            return w;
    return nullptr;
}

bool windowShows(const QString& text) {
    QWidget* w = messengerWindow();
    if (!w)
        return false;
    for (const QLabel* label : w->findChildren<QLabel*>())
        if (label->text() == text)
            return true;
    return false;
}

// A member's messenger in a host, both in this process, on a real IRC server where carol sits in
// the keyed system channel and a stand-in for the service bot is logged in.
class MessengerInHost : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::NgircdOptions options;
        options.channels = {
            {QStringLiteral("#corvane"), QStringLiteral("syskey"), QStringLiteral("System")}};
        server = std::make_unique<testsupport::NgircdServer>(options);
        ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
        ASSERT_TRUE(registerMessenger());

        {
            // The member's settings, as the settings page stores them.
            telvora::MessengerContext settings;
            telvora::ServerList list;
            telvora::ServerEntry entry;
            entry.Host = server->host();
            entry.Port = server->port();
            entry.SysChannel = QStringLiteral("#corvane");
            entry.SysChannelKey = QStringLiteral("syskey");
            entry.LocationPart = QStringLiteral("Corvane");
            list.entries = {entry};
            ASSERT_TRUE(list.save(settings.settings()));
            settings.settings().WriteSetting("Settings", "Nickname", "alice");
            settings.settings().WriteSetting("Settings", "RealName", "Work.Lindevar");
            // The file receiver on a free loopback port: the transfer's own may be taken here.
            settings.settings().WriteSetting("Settings", "FileTransferPort", "0");
            settings.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");
        }

        ASSERT_TRUE(member.login(server->host(), server->port()));
        ASSERT_TRUE(member.join(QStringLiteral("#corvane"), QStringLiteral("syskey")));
        ASSERT_TRUE(bot.login(server->host(), server->port()));

        host.writePluginList("Vantrel.Connect; 65536;Telvora ;Startup\r\n");
        ASSERT_EQ(host.start(), ardovan::frmArdovan::StartResult::Running);
        ASSERT_NE(host.host().plugins().entry(0).Object, nullptr);

        // The tray menu carries the messenger's item.
        menu = host.main().m_frmSysTray()->PopupMenuObject();
        for (int i = 1; i <= menu->count(); ++i)
            if (menu->item(i).caption == QLatin1String("Telvora"))
                item = i;
        ASSERT_NE(item, 0);
    }

    void clickItem() {
        host.main().m_frmSysTray_MenuClick(item, menu->item(item).key, menu->item(item).itemData);
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    std::unique_ptr<testsupport::NgircdServer> server;
    testsupport::IrcPeer member{QStringLiteral("carol")};
    testsupport::IrcPeer bot{QStringLiteral("ArdovanServ")};
    testsupport::TestHost host;
    const platform::ui::PopupMenu* menu = nullptr;
    int item = 0;
};

} // namespace

TEST_F(MessengerInHost, MenuLoginSettingsAndShutdown) {
    EXPECT_EQ(menu->item(item).itemData, hub::MenuItemData(0, 1));

    // The login: the bot is asked, the system channel joined with its key, the location sent.
    EXPECT_FALSE(
        bot.waitForLine(QStringLiteral("^:alice!\\S+ PRIVMSG ArdovanServ :\\. \\. \\.$"), 10000)
            .isNull());
    EXPECT_FALSE(
        member.waitForLine(QStringLiteral("^:alice!\\S+ JOIN :?#corvane"), 10000).isNull());
    member.sendLine(QStringLiteral("WHOIS alice"));
    EXPECT_FALSE(member
                     .waitForLine(QStringLiteral(
                         " 311 carol alice \\S+ \\S+ \\* :UL:Work\\.Lindevar\\.Corvane$"))
                     .isNull());
    EXPECT_TRUE(waitUntil([] { return windowShows(QStringLiteral("Telvora is Up and Running")); }));
    EXPECT_TRUE(waitUntil([] { return windowShows(QStringLiteral("Global users: 3")); }));
    ASSERT_NE(messengerWindow(), nullptr);
    EXPECT_FALSE(messengerWindow()->isVisible());

    // The menu item shows the window.
    clickItem();
    EXPECT_TRUE(messengerWindow()->isVisible());

    // OK in the host's settings window: reload and a fresh connection.
    host.host().MsgDB()->broadcast(hub::HubSettingsOK, hub::HubAddressCore, hub::HubAddressAll,
                                   QStringLiteral("Core"));
    EXPECT_FALSE(
        member.waitForLine(QStringLiteral("^:alice!\\S+ QUIT :.*Reconfiguring settings"), 10000)
            .isNull());
    EXPECT_FALSE(
        member.waitForLine(QStringLiteral("^:alice!\\S+ JOIN :?#corvane"), 10000).isNull());

    // Host shutdown: one QUIT with the default message, and the messenger is gone.
    host.main().TerminateHost();
    EXPECT_FALSE(
        member.waitForLine(QStringLiteral("^:alice!\\S+ QUIT :.*Bye bye!"), 10000).isNull());
    EXPECT_EQ(host.host().plugins().entry(0).Object, nullptr);
    member.sendLine(QStringLiteral("PING :sync"));
    ASSERT_FALSE(member.waitForLine(QStringLiteral("PONG .*sync")).isNull());
    EXPECT_FALSE(member.received().has(QStringLiteral("^:alice!")));
    EXPECT_TRUE(prompts.asked().empty());
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set and a real display (xvfb-run, QT_QPA_PLATFORM=xcb)
// it saves a picture of the open tray menu with the messenger's item and its main window.
TEST_F(MessengerInHost, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    ASSERT_TRUE(
        waitUntil([] { return windowShows(QStringLiteral("Telvora is Up and Running")); }, 10000));
    ASSERT_TRUE(waitUntil([] { return windowShows(QStringLiteral("Global users: 3")); }, 10000));
    clickItem();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(messengerWindow()));
    // Beside the menu, which opens at the tray's corner.
    messengerWindow()->move(messengerWindow()->x() - 320, messengerWindow()->y());

    QObject::connect(menu, &platform::ui::PopupMenu::aboutToPopup, [](QMenu* open) {
        QTimer::singleShot(0, open, [open] {
            for (QAction* a : open->actions())
                if (a->text() == QLatin1String("Telvora"))
                    open->setActiveAction(a);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(open));
            QTest::qWait(300);
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR") +
                QStringLiteral("/messenger-in-host.png"));
            QTest::keyClick(open, Qt::Key_Escape);
        });
    });
    QTest::mousePress(host.main().m_frmSysTray()->trayIcon()->fallbackWindow(), Qt::RightButton);
}
