// Host and messenger in one process, the messenger the real plug-in library created by its
// ProgID, against a real IRC server on loopback with two other users: the system channel's
// member and a stand-in for the service bot.
#include "host/shell/fSysTray.h"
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
#include <QProcess>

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

} // namespace

TEST(MessengerInHost, MenuLoginSettingsAndShutdown) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::NgircdOptions options;
    options.channels = {
        {QStringLiteral("#corvane"), QStringLiteral("syskey"), QStringLiteral("System")}};
    testsupport::NgircdServer server(options);
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    ASSERT_TRUE(registerMessenger());

    {
        // The member's settings, as the settings page stores them.
        telvora::MessengerContext settings;
        telvora::ServerList list;
        telvora::ServerEntry entry;
        entry.Host = server.host();
        entry.Port = server.port();
        entry.SysChannel = QStringLiteral("#corvane");
        entry.SysChannelKey = QStringLiteral("syskey");
        entry.LocationPart = QStringLiteral("Corvane");
        list.entries = {entry};
        ASSERT_TRUE(list.save(settings.settings()));
        settings.settings().WriteSetting("Settings", "Nickname", "alice");
        settings.settings().WriteSetting("Settings", "RealName", "Work.Lindevar");
    }

    testsupport::IrcPeer member(QStringLiteral("carol"));
    ASSERT_TRUE(member.login(server.host(), server.port()));
    ASSERT_TRUE(member.join(QStringLiteral("#corvane"), QStringLiteral("syskey")));
    testsupport::IrcPeer bot(QStringLiteral("ArdovanServ"));
    ASSERT_TRUE(bot.login(server.host(), server.port()));

    testsupport::TestHost host;
    host.writePluginList("Vantrel.Connect; 65536;Telvora ;Startup\r\n");
    ASSERT_EQ(host.start(), ardovan::frmArdovan::StartResult::Running);
    ASSERT_NE(host.host().plugins().entry(0).Object, nullptr);

    // The tray menu carries the messenger's item.
    const platform::ui::PopupMenu* menu = host.main().m_frmSysTray()->PopupMenuObject();
    int item = 0;
    for (int i = 1; i <= menu->count(); ++i)
        if (menu->item(i).caption == QLatin1String("Telvora"))
            item = i;
    ASSERT_NE(item, 0);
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
    host.main().m_frmSysTray_MenuClick(item, menu->item(item).key, menu->item(item).itemData);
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
