#include "host/apcheck/nodecheckForm1.h"
#include "host/devforms/Form1.h"
#include "host/devforms/arLookUp.h"
#include "host/devforms/frmPing.h"
#include "host/devforms/frmTracert.h"
#include "host/devforms/frmUser.h"
#include "host/devforms/frmWNETStatus.h"
#include "host/panel/frmUI.h"
#include "host/plugins/frmPlugins.h"
#include "host/settings/frmSettings.h"
#include "host/shell/DefaultHostWindows.h"
#include "host/shell/HostIcons.h"
#include "host/shell/TrayCommands.h"
#include "host/tools/frmConverters.h"
#include "host/tools/frmNetTools.h"
#include "platform/com/ClassRegistry.h"
#include "platform/registry/HostRegistry.h"
#include "platform/ui/DesktopSession.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPluginLib.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using ardovan::DefaultHostWindows;
using Result = ardovan::frmArdovan::StartResult;

namespace {

// The test host gets the windows the real host has (to be started after).
DefaultHostWindows* withRealWindows(testsupport::TestHost& t) {
    auto windows = std::make_unique<DefaultHostWindows>(t.host());
    DefaultHostWindows* w = windows.get();
    t.host().setWindows(std::move(windows));
    return w;
}

// A node list of one access point on loopback, for the access-point checker.
void writeOneNode(testsupport::TestHost& t) {
    QFile list(t.programFolder() + QStringLiteral("/servers.xml"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("<rss><channel><item><name>A</name><ip>127.0.0.1</ip></item></channel></rss>");
}

} // namespace

TEST(HostWindows, SettingsAndPanelOpenOnTheRunningHostAndCloseBeforeThePluginsGo) {
    testsupport::TestHost t;
    t.writeTestPluginList();
    DefaultHostWindows* w = withRealWindows(t);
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
    DefaultHostWindows* w = withRealWindows(t);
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
}

// Close > Minimize All, then the tray command once more: the window the member asked for comes
// back in sight, not only "shown" and left minimised.
TEST(HostWindows, TrayCommandsBringTheirMinimisedWindowsBack) {
    testsupport::TestHost t;
    t.writePluginList("");
    DefaultHostWindows* w = withRealWindows(t);
    ASSERT_EQ(t.start(), Result::Running);
    writeOneNode(t);
    ardovan::TrayCommands commands(t.host());
    const auto extras = []() -> QWidget* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* manager = qobject_cast<ardovan::frmPlugins*>(top))
                return manager;
        return nullptr;
    };

    const struct {
        qint32 id;
        std::function<QWidget*()> window; // what the command shows
    } rows[] = {
        {1600, [w] { return w->settingsWindow(); }},
        {1301, [w] { return w->connectionsWindow(); }},
        {1302, [w] { return w->ipTableWindow(); }},
        {1304, [w] { return w->converterWindow(); }},
        {1305, [w] { return w->pingerWindow(); }},
        {1401, [w] { return w->accessPoints(); }},
        {1500, extras},
        {1102, [&t] { return t.host().aboutBox(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        commands.dispatch(1, QString(), row.id);
        QPointer<QWidget> window = row.window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        // What Close > Minimize All does to the host's own windows.
        platform::ui::DesktopSession::minimizeOwnWindows();
        ASSERT_TRUE(window->isMinimized());
        commands.dispatch(1, QString(), row.id);
        EXPECT_EQ(row.window(), window.data());
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
    }
    if (ardovan::nodecheckForm1* checker = w->accessPoints()) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return !checker->checking(); }));
    }
    t.main().TerminateHost();
}

// The map page runs in its own program beside the host (ardovan-map), on the configured web
// server's page; a second click keeps the one map; the map's program ends when its window closes
// (here: its input ends) and when the host ends.
TEST(HostWindows, TheMapRunsInAProgramOfItsOwnOnTheConfiguredServersPage) {
    testsupport::HttpTestServer web;
    web.route("/routerstat/",
              testsupport::HttpScript::reply(
                  200, "<html><head><title>Router statistics</title></head><body>up</body></html>",
                  {{"Content-Type", "text/html"}}));
    const auto pageRequests = [&web] {
        int n = 0;
        for (const testsupport::HttpRequest& r : web.requests())
            n += r.path() == "/routerstat/";
        return n;
    };
    qint64 pid = 0;
    {
        testsupport::TestHost t;
        t.writePluginList("");
        DefaultHostWindows* w = withRealWindows(t);
        ASSERT_EQ(t.start(), Result::Running);
        t.host().registry().set(QStringLiteral("\\Ardovan"), QStringLiteral("Web Server"),
                                QStringLiteral("127.0.0.1:%1").arg(web.port()),
                                platform::HostRegistry::Text);

        EXPECT_EQ(w->mapProcess(), nullptr);
        w->showMap();
        QPointer<QProcess> map = w->mapProcess();
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return pageRequests() == 1; }, 30000));
        w->showMap(); // the same map comes to the front
        EXPECT_EQ(w->mapProcess(), map.data());
        EXPECT_EQ(map->state(), QProcess::Running);
        map->closeWriteChannel();
        ASSERT_TRUE(testsupport::waitUntil([&] { return map.isNull(); }, 20000));
        EXPECT_EQ(w->mapProcess(), nullptr);

        // Opened again: a new map, on the page again.
        w->showMap();
        ASSERT_NE(w->mapProcess(), nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return pageRequests() == 2; }, 30000));
        pid = w->mapProcess()->processId();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(t.calls.filter(QStringLiteral("open:")).isEmpty()); // no outside browser
        t.main().TerminateHost();
    }
    // The host and its windows are gone, and the map with them.
    EXPECT_NE(::kill(pid_t(pid), 0), 0);
}

// A map whose program cannot run is told in a box that names what is missing: the program
// itself, a file that is no program, or a library the loader could not find (exit code 127).
TEST(HostWindows, AMapThatCannotRunIsToldInABoxNamingWhatIsMissing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("ardovan-map"));
    const QString notAProgram = dir.filePath(QStringLiteral("not-a-program"));
    const QString noLibrary = dir.filePath(QStringLiteral("no-library"));
    const auto write = [](const QString& path, const QByteArray& content,
                          QFile::Permissions permissions) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        f.setPermissions(permissions);
    };
    write(notAProgram, "data\n", QFile::ReadOwner | QFile::WriteOwner);
    write(noLibrary,
          "#!/bin/sh\necho \"$0: error while loading shared libraries: "
          "libQt6WebEngineWidgets.so.6: cannot open shared object file: No such file or "
          "directory\" >&2\nexit 127\n",
          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct Case {
        QString program;
        QString named; // what the box must name besides the program
    } cases[] = {
        {missing, QStringLiteral("missing")},
        {notAProgram, QString()},
        {noLibrary, QStringLiteral("libQt6WebEngineWidgets.so.6")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        testsupport::PromptRecorder prompts;
        testsupport::TestHost t;
        t.writePluginList("");
        DefaultHostWindows* w = withRealWindows(t);
        ASSERT_EQ(t.start(), Result::Running);
        w->setMapProgram(c.program);
        w->showMap();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !prompts.asked().empty(); }, 10000));
        ASSERT_EQ(prompts.asked().size(), 1u);
        const platform::ui::PromptRequest& box = prompts.asked()[0];
        EXPECT_EQ(box.title, QStringLiteral("Ardovan"));
        EXPECT_TRUE(box.text.contains(c.program)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.named)) << box.text.toStdString();
        EXPECT_TRUE(testsupport::waitUntil([&] { return w->mapProcess() == nullptr; }));
        t.main().TerminateHost();
    }
}

// The hidden network tools form's button row: each button opens its developer window (or the
// channel converter) through the host's windows, once; Command1 fills the form's own labels and
// Command9 does nothing. The form itself stays hidden.
TEST(HostWindows, TheHiddenNetworkToolsButtonsOpenTheirWindows) {
    testsupport::TestHost t;
    t.writePluginList("");
    DefaultHostWindows* w = withRealWindows(t);
    ASSERT_EQ(t.start(), Result::Running);
    using Form = ardovan::HostWindows::DevForm;
    ardovan::frmNetTools tools({}, &t.host().windows());

    struct Case {
        const char* button;
        const char* caption;
        std::function<QWidget*()> window; // what the host holds open after the click
        std::function<bool(QWidget*)> isRight;
    } cases[] = {
        {"Command2", "Ping", [w] { return w->devFormWindow(Form::Ping); },
         [](QWidget* x) { return qobject_cast<ardovan::frmPing*>(x) != nullptr; }},
        // The trace window offers the backbone first and selects the second target.
        {"Command10", "TraceRoute", [w] { return w->devFormWindow(Form::TraceRoute); },
         [&t](QWidget* x) {
             auto* trace = qobject_cast<ardovan::frmTracert*>(x);
             return trace && trace->Combo1()->itemText(0) == t.host().backboneAddress() &&
                    trace->Combo1()->currentIndex() == 1;
         }},
        {"Command8", "Command8", [w] { return w->devFormWindow(Form::UserValidation); },
         [](QWidget* x) { return qobject_cast<ardovan::frmUser*>(x) != nullptr; }},
        {"Command3", "Command3", [w] { return w->converterWindow(); },
         [](QWidget* x) { return qobject_cast<ardovan::frmConverters*>(x) != nullptr; }},
        {"Command4", "Operational APs", [w] { return w->devFormWindow(Form::AccessPointStatus); },
         [](QWidget* x) { return qobject_cast<ardovan::frmWNETStatus*>(x) != nullptr; }},
        {"Command5", "arLookUp", [w] { return w->devFormWindow(Form::LookUp); },
         [](QWidget* x) { return qobject_cast<ardovan::arLookUp*>(x) != nullptr; }},
        // The values form reads and writes Values.xml of the program folder.
        {"Command6", "values", [w] { return w->devFormWindow(Form::Values); },
         [&t](QWidget* x) {
             auto* values = qobject_cast<ardovan::Form1*>(x);
             return values && values->valuesPath().startsWith(t.programFolder());
         }},
    };
    for (const Case& c : cases) {
        QPushButton* button = tools.button(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_EQ(button->text(), QString::fromLatin1(c.caption));
        ASSERT_EQ(c.window(), nullptr) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<QWidget> opened = c.window();
        ASSERT_NE(opened, nullptr) << c.button;
        EXPECT_TRUE(c.isRight(opened)) << c.button;
        EXPECT_TRUE(opened->isVisible()) << c.button;
        // The program's icon, as every tool window has.
        EXPECT_EQ(opened->windowIcon().pixmap(32).toImage(),
                  ardovan::HostIcons::programIcon().pixmap(32).toImage())
            << c.button;
        QTest::mouseClick(button, Qt::LeftButton); // a second click shows the same window
        EXPECT_EQ(c.window(), opened.data()) << c.button;
        opened->close(); // closing unloads it
        ASSERT_TRUE(testsupport::waitUntil([&] { return opened.isNull(); })) << c.button;
    }

    // Command9 opens nothing; Command1 fills the form's own labels and opens nothing either.
    const auto shown = [] {
        QList<QWidget*> visible;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                visible << top;
        }
        return visible;
    };
    const QList<QWidget*> before = shown();
    QTest::mouseClick(tools.button(QStringLiteral("Command9")), Qt::LeftButton);
    QTest::mouseClick(tools.button(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_EQ(shown(), before);
    EXPECT_NE(tools.value(QStringLiteral("Host name:"))->text(), QStringLiteral("-"));
    EXPECT_FALSE(tools.isVisible());
    t.main().TerminateHost();
}

// Command 1401 opens the access-point checker; a second time it raises the same window, and
// after the window was closed during its check, a fresh one.
TEST(HostWindows, TheAccessPointCommandOpensTheChecker) {
    testsupport::TestHost t;
    t.writePluginList("");
    DefaultHostWindows* w = withRealWindows(t);
    ASSERT_EQ(t.start(), Result::Running);
    writeOneNode(t);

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
