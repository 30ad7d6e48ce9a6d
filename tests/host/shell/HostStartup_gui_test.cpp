/*
 * Host startup tests run through TestHost, which starts the host with a command line and returns a
 * StartResult. It records the calls made to the window side in calls and the exit codes in
 * endedWith. Plug-ins come from a list file written by writeTestPluginList or writePluginList, and
 * the test plug-in keeps a log of the messages it receives. Single-instance behaviour goes through
 * SingleInstance's socket and lock file, and sendInstanceMessage talks to that socket from within
 * the same process. Shutdown tests check the order of events: plug-ins hear the shutdown, then
 * they are released, then the host ends, including when a nested modal loop or a real message box
 * is open.
 */
#include "host/core/PluginTable.h"
#include "host/shell/SingleInstance.h"
#include "host/core/UnexpectedError.h"
#include "host/shell/fSysTray.h"
#include "platform/core/Paths.h"
#include "platform/hub/HubProtocol.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Dispatch.h"
#include "platform/ui/Prompts.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPluginLib.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QTimer>

using ardovan::frmArdovan;
using Result = frmArdovan::StartResult;
using testsupport::TestHost;
namespace hub = platform::hub;

namespace {

// Reads a value under \Ardovan from the started host's registry as text.
QString reg(TestHost& t, const char* name) {
    return t.host().registry().get(QStringLiteral("\\Ardovan"), QString::fromUtf8(name)).toString();
}

// Sends the instance message the way another process does, without blocking our event loop.
bool sendInstanceMessage(qint64 wParam) {
    QLocalSocket s;
    s.connectToServer(ardovan::SingleInstance::socketPath());
    if (!s.waitForConnected(2000))
        return false;
    // The message is one line, the command name, a blank, and the number.
    s.write(QByteArrayLiteral("arSMsgGeneral ") + QByteArray::number(wParam) + '\n');
    s.flush();
    // qWaitFor runs the event loop while it waits, so the host in this same process can accept the
    // connection and answer. It counts as sent only if the first reply line is "0".
    return QTest::qWaitFor(
               [&] { return s.canReadLine() || s.state() != QLocalSocket::ConnectedState; },
               5000) &&
           s.readLine().trimmed() == "0";
}

} // namespace

// A normal start creates and sets up the listed plug-in, writes the version and program path,
// takes the defaults (sounds on, a 10 second probe), starts both timers, and shows the tray. Only
// loadPanel is called on the window side.
TEST(HostStartup, NormalStartLoadsPluginsWritesValuesAndShowsTheTray) {
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), Result::Running);

    QObject* plugin = t.host().plugins().entry(0).Object;
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(testsupport::testPluginLog(plugin).contains(QStringLiteral("plugin:init:0")));
    EXPECT_EQ(reg(t, "App Version"), QStringLiteral("3.00.0000"));
    EXPECT_EQ(t.host()
                  .registry()
                  .get(QStringLiteral("\\Components"), QStringLiteral("ardovan"))
                  .toString(),
              QStringLiteral("3.00.0000"));
    EXPECT_EQ(reg(t, "App Path"), t.programFolder());
    EXPECT_EQ(t.host().ToolTipBase, QStringLiteral("ARdovan"));
    EXPECT_TRUE(t.host().PlaySounds);
    EXPECT_EQ(t.host().probeIntervalSeconds, 10);
    EXPECT_TRUE(t.main().NetDetect.isActive());
    EXPECT_TRUE(t.main().tmrTaskAni.isActive());

    ardovan::fSysTray* tray = t.main().m_frmSysTray();
    ASSERT_NE(tray, nullptr);
    // No desktop tray offscreen: the stand-in window is up.
    ASSERT_NE(tray->trayIcon()->fallbackWindow(), nullptr);
    EXPECT_TRUE(tray->trayIcon()->fallbackWindow()->isVisible());
    EXPECT_EQ(t.calls, QStringList{QStringLiteral("loadPanel")});
    EXPECT_TRUE(t.endedWith.isEmpty());

    // A second host of the same user ends at once and leaves the first alone.
    TestHost second;
    EXPECT_EQ(second.start(), Result::AlreadyRunning);
    EXPECT_TRUE(second.calls.isEmpty());
    EXPECT_TRUE(t.main().instance()->isListening());
}

// The stored interval is read as text and held between 3 and 60 seconds: 0, -5 and 2 give 3, while
// 61 and 600 give 60. A missing value, one that is not a number, or an empty one gives 10. The
// timer runs at that number of seconds times 1000.
TEST(HostStartup, StoredValuesAreReadAndTheIntervalKeptInRange) {
    struct Case {
        const char* stored;
        int seconds;
    };
    const Case cases[] = {{nullptr, 10}, {"25", 25},  {"0", 3},    {"-5", 3}, {"2", 3},
                          {"61", 60},    {"600", 60}, {"abc", 10}, {"", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        TestHost t;
        t.writePluginList("");
        if (c.stored)
            t.host().registry().set(QStringLiteral("\\Ardovan"),
                                    QStringLiteral("Check connection interval"),
                                    QString::fromUtf8(c.stored), platform::HostRegistry::Text);
        t.host().registry().set(QStringLiteral("\\Ardovan"), QStringLiteral("Play Sounds"),
                                QStringLiteral("0"), platform::HostRegistry::Text);
        t.host().registry().set(QStringLiteral("\\Ardovan"), QStringLiteral("MenuCommentTip"),
                                QStringLiteral("  My tip  "), platform::HostRegistry::Text);
        ASSERT_EQ(t.start(), Result::Running);
        EXPECT_EQ(t.host().probeIntervalSeconds, c.seconds);
        EXPECT_EQ(t.main().NetDetect.interval(), c.seconds * 1000);
        EXPECT_FALSE(t.host().PlaySounds);
        // The stored tooltip has its outer blanks cut.
        EXPECT_EQ(t.host().ToolTipBase, QStringLiteral("My tip"));
    }
}

// An App Path that points to an existing folder is kept. One that points nowhere is replaced with
// the program folder. The temporary folder exists as long as elsewhere is in scope.
TEST(HostStartup, AppPathIsKeptWhenItExistsAndRewrittenOtherwise) {
    QTemporaryDir elsewhere;
    {
        TestHost t;
        t.writePluginList("");
        t.host().registry().set(QStringLiteral("\\Ardovan"), QStringLiteral("App Path"),
                                elsewhere.path(), platform::HostRegistry::Text);
        ASSERT_EQ(t.start(), Result::Running);
        EXPECT_EQ(reg(t, "App Path"), elsewhere.path());
    }
    {
        TestHost t;
        t.writePluginList("");
        t.host().registry().set(QStringLiteral("\\Ardovan"), QStringLiteral("App Path"),
                                QStringLiteral("/no/such/folder"), platform::HostRegistry::Text);
        ASSERT_EQ(t.start(), Result::Running);
        EXPECT_EQ(reg(t, "App Path"), t.programFolder());
    }
}

TEST(HostStartup, CommandLineModes) {
    {
        testsupport::PromptRecorder prompts;
        TestHost t;
        t.writeTestPluginList();
        // An install mode runs silently, resets the panel, and ends with code 0 without showing a
        // tray or any box.
        ASSERT_EQ(t.start(QStringLiteral("/i /tmp/my plugins/x y.pkg")), Result::Ended);
        EXPECT_EQ(t.calls, (QStringList{QStringLiteral("install:/tmp/my plugins/x y.pkg:silent"),
                                        QStringLiteral("resetPanel")}));
        EXPECT_EQ(t.endedWith, QList<int>{0});
        EXPECT_EQ(t.main().m_frmSysTray(), nullptr);
        EXPECT_TRUE(prompts.asked().empty());
    }
    {
        TestHost t;
        t.writeTestPluginList();
        ASSERT_EQ(t.start(QStringLiteral("/g /tmp/set.pgg")), Result::Ended);
        EXPECT_EQ(t.calls, (QStringList{QStringLiteral("installGroup:/tmp/set.pgg:silent"),
                                        QStringLiteral("resetPanel")}));
        EXPECT_EQ(t.endedWith, QList<int>{0});
    }
    {
        testsupport::PromptRecorder prompts;
        TestHost t;
        t.writePluginList("");
        // "/u" reports the finished uninstall in one box, opens the extras manager, and then runs
        // on as normal.
        ASSERT_EQ(t.start(QStringLiteral("/u")), Result::Running);
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Uninstall completed!"));
        EXPECT_EQ(prompts.asked()[0].title, QStringLiteral("Uninstaller"));
        EXPECT_EQ(t.calls,
                  (QStringList{QStringLiteral("showExtrasManager"), QStringLiteral("loadPanel")}));
    }
    for (const char* normal : {"/u ", "/U", "/r"}) {
        testsupport::PromptRecorder prompts;
        TestHost t;
        t.writePluginList("");
        ASSERT_EQ(t.start(QString::fromUtf8(normal)), Result::Running);
        EXPECT_TRUE(prompts.asked().empty()) << normal;
        EXPECT_EQ(t.calls, QStringList{QStringLiteral("loadPanel")}) << normal;
    }
    {
        TestHost t;
        t.writePluginList("");
        // "/r" opens the extras manager with focus, installs with boxes shown, and then runs on.
        ASSERT_EQ(t.start(QStringLiteral("/r /tmp/new one.pkg")), Result::Running);
        EXPECT_EQ(t.calls, (QStringList{QStringLiteral("showExtrasManager:focus"),
                                        QStringLiteral("install:/tmp/new one.pkg:loud"),
                                        QStringLiteral("loadPanel")}));
    }
}

TEST(HostStartup, InstallModeCreatesPluginsWithoutInit) {
    TestHost t;
    t.writeTestPluginList();
    QObject* probe = nullptr;
    // The table is emptied by the shutdown that ends the install mode; look while installing.
    struct Peek : testsupport::RecordingWindows {
        Peek(QStringList* log, TestHost* t, QObject** seen)
            : RecordingWindows(log), m_t(t), m_seen(seen) {}
        bool installPackage(const QString& p, bool s) override {
            *m_seen = m_t->host().plugins().entry(0).Object;
            if (*m_seen)
                m_hubId = platform::com::callByName(*m_seen, "hubId").value.toInt();
            return RecordingWindows::installPackage(p, s);
        }
        TestHost* m_t;
        QObject** m_seen;
        // Starts at -99, so the -1 checked below can only come from the plug-in's answer.
        int m_hubId = -99;
    };
    auto peek = std::make_unique<Peek>(&t.calls, &t, &probe);
    Peek* p = peek.get();
    t.host().setWindows(std::move(peek));
    ASSERT_EQ(t.start(QStringLiteral("/i x.pkg")), Result::Ended);
    EXPECT_NE(probe, nullptr);
    EXPECT_EQ(p->m_hubId, -1); // never given a hub
}

TEST(HostStartup, AFailedStepShowsTheErrorBoxAndEndsTheHost) {
    testsupport::PromptRecorder prompts;
    // Something that is no socket and cannot be removed sits where the instance socket goes.
    const QString blocker = ardovan::SingleInstance::socketPath();
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/keep")));
    TestHost t;
    t.writeTestPluginList();
    const Result r = t.start();
    QDir(blocker).removeRecursively();
    ASSERT_EQ(r, Result::Failed);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].title, QStringLiteral("Ardovan"));
    // The box text is built with unexpectedErrorText from the error code, the message, and "0000".
    EXPECT_EQ(
        prompts.asked()[0].text,
        ardovan::unexpectedErrorText({-2147220502, QStringLiteral("Couldn't register messages.")},
                                     QStringLiteral("0000")));
    // Failure ends with code 1 after the plug-ins are told and released. The next start must find
    // the lock free.
    EXPECT_EQ(t.endedWith, QList<int>{1});
    EXPECT_EQ(t.main().m_frmSysTray(), nullptr);
    // The plug-ins heard the shutdown and the lock is free for the next start.
    EXPECT_EQ(t.host().plugins().entry(0).Object, nullptr);
    TestHost next;
    next.writePluginList("");
    EXPECT_EQ(next.start(), Result::Running);
}

// Without a plug-in list there is one box naming the module, and startup still reaches the tray.
TEST(HostStartup, AMissingPluginListIsReportedAndTheHostRunsOn) {
    testsupport::PromptRecorder prompts;
    TestHost t;
    ASSERT_EQ(t.start(), Result::Running);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("Module hPlugin Manager")));
    EXPECT_NE(t.main().m_frmSysTray(), nullptr);
}

// The pid comes from a process that has already ended. It is written to the lock with a name and
// this machine's host name, and a new start must take over that lock.
TEST(HostStartup, AStaleLockOfADeadHostIsTakenOver) {
    QProcess dead;
    dead.start(QStringLiteral("true"));
    ASSERT_TRUE(dead.waitForStarted(5000));
    const qint64 pid = dead.processId();
    ASSERT_TRUE(dead.waitForFinished(5000));
    QFile lock(ardovan::SingleInstance::lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write(QByteArray::number(pid) + "\nardovan\n" + QSysInfo::machineHostName().toUtf8() +
               "\n");
    lock.close();
    TestHost t;
    t.writePluginList("");
    EXPECT_EQ(t.start(), Result::Running);
}

// Instance message 999 is answered but changes nothing. Message 1000 ends the host with code 0
// after it releases the plug-in, drops the tray and the hub, and resets the panel last.
TEST(HostStartup, TheShutdownMessageEndsTheHostAfterTellingThePlugins) {
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), Result::Running);
    QPointer<QObject> plugin = t.host().plugins().entry(0).Object;
    ASSERT_TRUE(plugin);
    testsupport::clearTestPluginLog(plugin);

    // Other numbers are ignored.
    ASSERT_TRUE(sendInstanceMessage(999));
    // The host answers before it acts, so any queued action would run here and make the check
    // below meaningful.
    QCoreApplication::processEvents(); // the host answered before acting on the message
    EXPECT_TRUE(t.endedWith.isEmpty());
    ASSERT_TRUE(plugin);

    ASSERT_TRUE(sendInstanceMessage(1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.endedWith.isEmpty(); }, 5000));
    EXPECT_EQ(t.endedWith, QList<int>{0});
    EXPECT_FALSE(plugin); // released
    EXPECT_EQ(t.main().m_frmSysTray(), nullptr);
    EXPECT_EQ(t.calls.last(), QStringLiteral("resetPanel"));
    EXPECT_EQ(t.host().MsgDB(), nullptr);
}

TEST(HostStartup, ShutdownTellsPluginsBeforeReleasingThem) {
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), Result::Running);
    QPointer<QObject> plugin = t.host().plugins().entry(0).Object;
    ASSERT_TRUE(plugin);
    testsupport::clearTestPluginLog(plugin);
    // Keep a sibling of the library alive to read the shared log after the plug-in is gone.
    std::unique_ptr<QObject> witness(
        platform::com::ClassRegistry::createObject(QStringLiteral("Ardovan.TestPlugin")));
    t.main().TerminateHost();
    EXPECT_FALSE(plugin);
    // The plug-in received message 8 before it was released.
    EXPECT_TRUE(
        testsupport::testPluginLog(witness.get()).contains(QStringLiteral("plugin:8:-2:-1")));
}

TEST(HostStartup, EndedOrFailingPluginsAreFailedReleasedAndLeaveTheMenu) {
    TestHost t;
    // The same plug-in is listed twice, so table entries 0 and 1 hold two separate objects and
    // each adds a menu item.
    t.writePluginList("Ardovan.TestPlugin; 1;a ;Startup\r\nArdovan.TestPlugin; 1;b ;Startup\r\n");
    ASSERT_EQ(t.start(), Result::Running);
    platform::Hub* db = t.host().MsgDB();
    auto pluginItems = [&] {
        int n = 0;
        auto* menu = t.main().m_frmSysTray()->PopupMenuObject();
        // Menu items are numbered from 1, and those with itemData of 25600 or more are counted as
        // plug-in items.
        for (int i = 1; i <= menu->count(); ++i)
            n += menu->item(i).itemData >= 25600 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(pluginItems(), 2);

    // Signals naming numbers that match no table entry leave both entries and their menu items as
    // they are.
    for (qint32 unused : {2, 15, -1, -2, 1005, 2001}) {
        Q_EMIT db->Erroreus(unused, QStringLiteral("x"));
        Q_EMIT db->ClientTerminated(unused, QStringLiteral("x"));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(t.host().plugins().entry(0).Failed);
    EXPECT_FALSE(t.host().plugins().entry(1).Failed);
    EXPECT_EQ(pluginItems(), 2);

    QPointer<QObject> first = t.host().plugins().entry(0).Object;
    QPointer<QObject> second = t.host().plugins().entry(1).Object;
    // Entry 0 errors and entry 1 ends. Each is marked Failed at once, while their objects are
    // released later, so the test waits for that before checking the menu.
    Q_EMIT db->Erroreus(0, QStringLiteral("x"));
    Q_EMIT db->ClientTerminated(1, QStringLiteral("x"));
    EXPECT_TRUE(t.host().plugins().entry(0).Failed);
    EXPECT_TRUE(t.host().plugins().entry(1).Failed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first && !second; }, 2000));
    EXPECT_EQ(pluginItems(), 0);
}

// The close message arrives while a nested QEventLoop runs. The plug-in must still exist when that
// loop ends, and releasedInModal records whether destroyed fired while inModal was true.
TEST(HostStartup, AShutdownRequestWaitsUntilAnOpenModalLoopHasEnded) {
    // A plug-in shows a message box (a modal loop with its code below it) when the close request
    // comes: the plug-in is released only after the box has gone.
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), Result::Running);
    QCoreApplication::processEvents(); // the host's own loop has run
    QPointer<QObject> plugin = t.host().plugins().entry(0).Object;
    ASSERT_TRUE(plugin);
    bool inModal = false;
    bool releasedInModal = false;
    QObject::connect(plugin, &QObject::destroyed, [&] { releasedInModal = inModal; });

    QEventLoop modal;
    QTimer::singleShot(0, &modal, [&] {
        EXPECT_TRUE(sendInstanceMessage(1000));
        // Three rounds of events give the host a chance to act inside the nested loop.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        modal.quit();
    });
    inModal = true;
    modal.exec();
    inModal = false;
    EXPECT_TRUE(plugin);
    EXPECT_TRUE(t.endedWith.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.endedWith.isEmpty(); }, 5000));
    EXPECT_FALSE(plugin);
    EXPECT_FALSE(releasedInModal);
}

// The scripted handler is removed so that real QMessageBox boxes are shown. The close message is
// sent 50 ms after the first box opens. The open YesNoCancel box must answer No, and the
// AbortRetryIgnore box opened afterwards must answer Abort right away.
TEST(HostStartup, ACloseRequestAnswersOpenBoxesWithTheirSafeAnswerAndEndsTheHost) {
    // At logout nobody is there to press a button: a real box that is open when the close
    // request comes, and one that a caller opens afterwards, both take the safe answer.
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), Result::Running);
    QCoreApplication::processEvents();
    const platform::ui::PromptHandler scripted = platform::ui::Prompts::currentHandler();
    platform::ui::Prompts::setHandler({});
    using platform::ui::PromptAnswer;
    using platform::ui::PromptButtons;
    using platform::ui::PromptIcon;
    std::vector<PromptAnswer> answers;
    bool boxSeen = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(50, [&] {
            boxSeen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            EXPECT_TRUE(sendInstanceMessage(1000));
        });
        answers.push_back(platform::ui::Prompts::message(
            QStringLiteral("Save?"), QStringLiteral("t"), PromptIcon::Question,
            PromptButtons::YesNoCancel));
        answers.push_back(platform::ui::Prompts::message(
            QStringLiteral("Retry?"), QStringLiteral("t"), PromptIcon::Critical,
            PromptButtons::AbortRetryIgnore));
    });
    // Should the box stay, the test ends it rather than hang.
    QTimer rescue;
    QObject::connect(&rescue, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->buttons().constFirst()->click();
    });
    rescue.start(8000);
    const bool ended = QTest::qWaitFor([&] { return !t.endedWith.isEmpty(); }, 5000);
    // The closing state and the handler are reset before the checks, because a failed ASSERT
    // returns early and would otherwise leave them set for later tests.
    platform::ui::Prompts::setClosing(false);
    platform::ui::Prompts::setHandler(scripted);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(answers, (std::vector<PromptAnswer>{PromptAnswer::No, PromptAnswer::Abort}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
