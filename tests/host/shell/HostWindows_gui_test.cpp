#include "host/apcheck/nodecheckForm1.h"
#include "host/panel/frmUI.h"
#include "host/settings/frmSettings.h"
#include "host/shell/DefaultHostWindows.h"
#include "host/shell/TrayCommands.h"
#include "platform/com/ClassRegistry.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPluginLib.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTreeWidget>

using ardovan::DefaultHostWindows;
using Result = ardovan::frmArdovan::StartResult;

TEST(HostWindows, SettingsAndPanelOpenOnTheRunningHostAndCloseBeforeThePluginsGo) {
    testsupport::TestHost t;
    t.writeTestPluginList();
    auto windows = std::make_unique<DefaultHostWindows>(t.host());
    DefaultHostWindows* w = windows.get();
    t.host().setWindows(std::move(windows));
    ASSERT_EQ(t.start(), Result::Running);
    std::unique_ptr<QObject> witness(
        platform::com::ClassRegistry::createObject(QStringLiteral("Ardovan.TestPlugin")));
    testsupport::clearTestPluginLog(witness.get());

    // The panel was loaded hidden at start-up with the plug-in's component.
    ASSERT_NE(w->panel(), nullptr);
    EXPECT_FALSE(w->panel()->isVisible());
    EXPECT_NE(w->panel()->component(1), nullptr);
    w->showPanel();
    EXPECT_TRUE(w->panel()->isVisible());
    // It shows the program's icon, as every window of the host does.
    EXPECT_FALSE(w->panel()->windowIcon().isNull());
    EXPECT_EQ(w->panel()->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());

    w->showSettings();
    ardovan::frmSettings* settings = w->settingsWindow();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->pluginControl(5), nullptr);
    w->showSettings();
    EXPECT_EQ(w->settingsWindow(), settings);

    // The slider drives the running probe timer.
    settings->Slider1()->setValue(20);
    EXPECT_EQ(t.main().NetDetect.interval(), t.host().scaled(20000));

    t.main().TerminateHost();
    EXPECT_EQ(w->settingsWindow(), nullptr);
    const QStringList log = testsupport::testPluginLog(witness.get());
    // The page was gone before the plug-ins heard of the shutdown.
    EXPECT_FALSE(log.contains(QStringLiteral("page:8:-2:-1")));
    EXPECT_TRUE(log.contains(QStringLiteral("plugin:8:-2:-1")));
}

TEST(HostWindows, NetworkToolsOpenOnceEachAndThePanelHomePageIsFilled) {
    testsupport::TestHost t;
    t.writeTestPluginList();
    auto windows = std::make_unique<DefaultHostWindows>(t.host());
    DefaultHostWindows* w = windows.get();
    t.host().setWindows(std::move(windows));
    ASSERT_EQ(t.start(), Result::Running);

    // The home page shows this computer's parameters; the adapters row keeps its "-".
    ASSERT_NE(w->panel(), nullptr);
    QFile hostName(QStringLiteral("/proc/sys/kernel/hostname"));
    ASSERT_TRUE(hostName.open(QIODevice::ReadOnly));
    EXPECT_EQ(w->panel()->homeValue(QStringLiteral("Host name:"))->text(),
              QString::fromUtf8(hostName.readAll()).trimmed());
    EXPECT_EQ(w->panel()->homeValue(QStringLiteral("WINS proxy:"))->text(),
              QStringLiteral("Disabled"));
    EXPECT_EQ(w->panel()->homeValue(QStringLiteral("Network Adapters:"))->text(),
              QStringLiteral("-"));

    using Show = void (DefaultHostWindows::*)();
    using Get = QWidget* (DefaultHostWindows::*)() const;
    const std::pair<Show, Get> tools[] = {
        {&DefaultHostWindows::showConnections, &DefaultHostWindows::connectionsWindow},
        {&DefaultHostWindows::showIpTable, &DefaultHostWindows::ipTableWindow},
        {&DefaultHostWindows::showChannelConverter, &DefaultHostWindows::converterWindow},
        {&DefaultHostWindows::showLinkQuality, &DefaultHostWindows::pingerWindow},
        {&DefaultHostWindows::showMap, &DefaultHostWindows::mapWindow},
    };
    for (const auto& [show, get] : tools) {
        (w->*show)();
        QPointer<QWidget> first = (w->*get)();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(first->windowTitle().startsWith(QStringLiteral("Ardovan ")));
        (w->*show)(); // a second click shows the same window
        EXPECT_EQ((w->*get)(), first.data());
        first->close(); // closing unloads it
        ASSERT_TRUE(testsupport::waitUntil([&] { return first.isNull(); }));
        EXPECT_EQ((w->*get)(), nullptr);
    }
    EXPECT_TRUE(t.calls.contains(QStringLiteral("open:http://127.0.0.1/routerstat/")));
}

// Command 1401 opens the access-point checker; a second time it raises the same window, and
// after the window was closed during its check, a fresh one.
TEST(HostWindows, TheAccessPointCommandOpensTheChecker) {
    testsupport::TestHost t;
    t.writePluginList("");
    auto windows = std::make_unique<DefaultHostWindows>(t.host());
    DefaultHostWindows* w = windows.get();
    t.host().setWindows(std::move(windows));
    ASSERT_EQ(t.start(), Result::Running);
    QFile list(t.programFolder() + QStringLiteral("/servers.xml"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("<rss><channel><item><name>A</name><ip>127.0.0.1</ip></item></channel></rss>");
    list.close();

    ardovan::TrayCommands commands(t.host());
    commands.dispatch(1, QString(), 1401);
    QPointer<ardovan::nodecheckForm1> first = w->accessPoints();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowIcon().cacheKey(), t.main().windowIcon().cacheKey());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !first->checking(); }));
    EXPECT_EQ(first->ListView1->topLevelItemCount(), 1);
    commands.dispatch(1, QString(), 1401);
    EXPECT_EQ(w->accessPoints(), first);

    first->Command1_Click(); // a new check, closed while it runs
    ASSERT_TRUE(first->checking());
    first->close();
    commands.dispatch(1, QString(), 1401);
    ASSERT_NE(w->accessPoints(), nullptr);
    EXPECT_NE(w->accessPoints(), first.data());
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.isNull(); }));
    t.main().TerminateHost();
}
