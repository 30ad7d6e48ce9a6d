/*
 * Tests for the host's wireless probe, driven through FakeEcho, a scripted echo service that
 * ProbeHost installs before the host starts. Each test checks what a run leaves behind: the echoes
 * sent, the tray tooltip and icon base, popups and sounds. A run stops at the first echo with
 * status 0 and reports offline after three failures. ProbeHost::run loads the script before it
 * fires the timer, because the run draws its statuses from that script. Tests that use real ICMP
 * skip themselves where no ICMP socket can be opened.
 */
#include "host/popups/frmMsgHost.h"
#include "host/core/EchoService.h"
#include "host/shell/HostIcons.h"
#include "host/core/ProgramFolder.h"
#include "host/shell/WirelessProbe.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "tests/support/HeapInUse.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <deque>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using ardovan::frmArdovan;
using testsupport::TestHost;
namespace hub = platform::hub;

namespace {

// Echoes answered from a script instead of the network; unscripted echoes wait until release().
class FakeEcho : public ardovan::EchoService {
public:
    // Statuses are consumed front-first by both echo paths. PingAddress reads the front without an
    // emptiness check, so every synchronous echo needs a scripted status.
    std::deque<qint32> script;
    // Every echoed address, in order; tests read its size as the number of echoes a run has sent.
    QStringList targets;
    // Callbacks of asynchronous echoes started while the script was empty, held until release().
    std::vector<std::function<void(qint32)>> waiting;

    qint32 PingAddress(const QString& address, const QByteArray&, platform::net::EchoReply& reply,
                       int) override {
        targets << address;
        reply.status = next();
        return reply.status;
    }
    // With a script the status goes through a zero-delay timer, so done runs from the event loop
    // after startEcho has returned, not inside it.
    void startEcho(const QString& address, const QByteArray&, int,
                   std::function<void(qint32)> done) override {
        targets << address;
        if (script.empty()) {
            waiting.push_back(done);
            return;
        }
        const qint32 status = next();
        QTimer::singleShot(0, [done, status] { done(status); });
    }
    void release(qint32 status) {
        // The list is emptied before any callback runs. An echo started from inside a callback is
        // then answered from the script or parked in the fresh list, never appended to the list
        // being iterated.
        auto pending = std::exchange(waiting, {});
        for (auto& done : pending)
            done(status);
    }

private:
    qint32 next() {
        const qint32 s = script.front();
        script.pop_front();
        return s;
    }
};

// Owns the TestHost; echo is a non-owning pointer to the fake whose ownership the constructor
// moves into the host.
struct ProbeHost {
    TestHost t;
    FakeEcho* echo = nullptr;
    QStringList sounds;

    // firstRun scripts the run the host makes when it starts; an empty plugin list is written so
    // no plugins load.
    ProbeHost(std::initializer_list<qint32> firstRun) {
        auto fake = std::make_unique<FakeEcho>();
        echo = fake.get();
        echo->script.assign(firstRun);
        t.host().setEcho(std::move(fake));
        t.writePluginList("");
    }
    void start() {
        ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
        // Replaces real playback so tests can compare the paths of the sounds played.
        t.main().msgHost()->playSound = [this](const QString& path) { sounds << path; };
        waitForRun();
    }
    void waitForRun() {
        // qWaitFor spins the event loop, which lets the zero-delay echo answers fire; the run must
        // end within 5 s.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !t.main().probe()->isRunning(); }, 5000));
    }
    void run(std::initializer_list<qint32> echoes) {
        // Assigning replaces any leftover statuses, so only this run's statuses are queued when
        // NetDetect_Timer starts the run.
        echo->script.assign(echoes);
        t.main().NetDetect_Timer();
        waitForRun();
    }
    QString tip() { return t.main().m_frmSysTray()->ToolTip(); }
    int popups() { return int(t.main().msgHost()->popups().popups().size()); }
};

// A nonzero status used for an echo that failed; -1 and 11003 below fail in the same way.
constexpr qint32 TimedOut = 11010;

} // namespace

TEST(WirelessProbe, OnlineStaysQuietAndOneAnswerIsEnough) {
    ProbeHost h({0});
    h.start();
    // A single target shows that the first 0 ended the run.
    EXPECT_EQ(h.echo->targets, QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(h.tip(), QStringLiteral("ARdovan [Wireless:ONline]"));
    EXPECT_EQ(h.t.main().IconBase, 5);
    EXPECT_EQ(h.popups(), 0);
    EXPECT_TRUE(h.sounds.isEmpty());
}

TEST(WirelessProbe, GoingOfflineAndBackRaisesOnePopupEachWay) {
    ProbeHost h({0});
    h.start();
    h.run({TimedOut, TimedOut, TimedOut});
    // One echo from the startup run plus three failures gives 4.
    EXPECT_EQ(h.echo->targets.size(), 4);
    EXPECT_EQ(h.tip(), QStringLiteral("ARdovan [Wireless:OFFline]"));
    EXPECT_EQ(h.t.main().IconBase, 1);
    ASSERT_EQ(h.popups(), 1);
    const auto* popup = h.t.main().msgHost()->popups().popups().first();
    EXPECT_EQ(popup->shownText(), QStringLiteral("Wireless connection is\r\n down"));
    EXPECT_EQ(popup->shownCaption(), QStringLiteral("Wireless Connection"));
    EXPECT_FALSE(popup->spec().clickable);
    EXPECT_FALSE(popup->spec().sticky);
    EXPECT_EQ(h.sounds,
              QStringList{h.t.programFolder() + QStringLiteral("/Resources/Sounds/newemail.wav")});

    h.run({-1, 11003, TimedOut}); // offline again: no second popup
    // 4 + 3 = 7; the state stays offline, so the popup count does not change.
    EXPECT_EQ(h.echo->targets.size(), 7);
    EXPECT_EQ(h.popups(), 1);

    h.run({TimedOut, 0}); // the second echo answers: online, no third echo
    // 7 + 2 = 9, because the run stops at the 0.
    EXPECT_EQ(h.echo->targets.size(), 9);
    EXPECT_EQ(h.tip(), QStringLiteral("ARdovan [Wireless:ONline]"));
    ASSERT_EQ(h.popups(), 2);
    EXPECT_EQ(h.t.main().msgHost()->popups().popups().last()->shownText(),
              QStringLiteral("Wireless connection is \r\nnow active"));
}

TEST(WirelessProbe, AHostStartingOfflineSaysSoOnce) {
    // A host whose first run fails raises the offline popup even with no earlier online state.
    ProbeHost h({TimedOut, TimedOut, TimedOut});
    h.start();
    EXPECT_EQ(h.popups(), 1);
    EXPECT_FALSE(h.t.main().LastWirelessState);
}

TEST(WirelessProbe, ARunNeverStartsWhileAnotherWaits) {
    // The empty script parks the startup echo, so that run stays in progress.
    ProbeHost h({});
    ASSERT_EQ(h.t.start(), frmArdovan::StartResult::Running);
    EXPECT_TRUE(h.t.main().probe()->isRunning());
    h.t.main().NetDetect_Timer();
    h.t.main().NetDetect_Timer();
    // Both timer ticks came while a run was waiting, so neither sent an echo.
    EXPECT_EQ(h.echo->targets.size(), 1);
    h.echo->script.assign({0});
    // The released failure makes the run send its second echo, which takes 0 from the freshly
    // assigned script; the target count becomes 2.
    h.echo->release(TimedOut); // the second echo of the run is answered from the script
    h.waitForRun();
    EXPECT_EQ(h.echo->targets.size(), 2);
    EXPECT_EQ(h.tip(), QStringLiteral("ARdovan [Wireless:ONline]"));
}

TEST(WirelessProbe, TheTimerRepeatsRunsAtTheStoredInterval) {
    ProbeHost h({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // 10000 ms × 0.002 = 20 ms. The ten zeros cover the runs that happen while the test waits for
    // three echoes.
    h.t.host().setTimerScale(0.002); // 10 s become 20 ms
    ASSERT_EQ(h.t.start(), frmArdovan::StartResult::Running);
    EXPECT_EQ(h.t.main().NetDetect.interval(), 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.echo->targets.size() >= 3; }, 5000));
}

TEST(WirelessProbe, TheBackboneIsASettingWithAnInstallationDefault) {
    {
        ProbeHost h({0});
        // A registry value takes precedence over the installation default.
        h.t.host().registry().set(QStringLiteral("\\Ardovan"), QStringLiteral("Backbone Address"),
                                  QStringLiteral("127.0.0.9"), platform::HostRegistry::Text);
        h.start();
        EXPECT_EQ(h.echo->targets, QStringList{QStringLiteral("127.0.0.9")});
    }
    {
        ProbeHost h({0});
        // prepare lays out the shipped resources; with no registry value the address comes from
        // them.
        ASSERT_TRUE(ardovan::ProgramFolder::prepare(h.t.programFolder()));
        EXPECT_TRUE(
            QFile::exists(h.t.programFolder() + QStringLiteral("/Resources/Sounds/online.wav")));
        EXPECT_EQ(h.t.host().backboneAddress(), QStringLiteral("127.0.0.1")); // as shipped
        QFile ini(h.t.programFolder() + QStringLiteral("/defaults.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Once defaults.ini overrides the shipped address, the next start echoes to it.
        ini.write("[Ardovan]\r\nBackboneAddress=127.0.0.7\r\n");
        ini.close();
        h.start();
        EXPECT_EQ(h.echo->targets, QStringList{QStringLiteral("127.0.0.7")});
    }
}

TEST(WirelessProbe, TrayAnimationRunsThroughTheFramesOfTheState) {
    ProbeHost h({0});
    h.start();
    frmArdovan& m = h.t.main();
    // The timer is stopped and AnimFrame reset so that only the manual ticks advance the frames,
    // starting from the base icon.
    m.tmrTaskAni.stop();
    m.AnimFrame = 0;
    QList<int> frames;
    for (int i = 0; i < 5; ++i) {
        m.tmrTaskAni_Timer();
        frames << m.currentTrayImage();
    }
    // Online frames run 5 to 8 and then wrap back to the base.
    EXPECT_EQ(frames, (QList<int>{5, 6, 7, 8, 5}));
    m.IconBase = 1;
    m.AnimFrame = 0;
    frames.clear();
    for (int i = 0; i < 4; ++i) {
        m.tmrTaskAni_Timer();
        frames << m.currentTrayImage();
    }
    EXPECT_EQ(frames, (QList<int>{1, 2, 3, 4}));
    // The painted tray icon matches the last frame computed, 4.
    EXPECT_EQ(m.m_frmSysTray()->IconHandle().pixmap(32).toImage(),
              ardovan::HostIcons::trayImage(4).pixmap(32).toImage());
}

// The animation runs as long as the host does: a day of ticks, each frame painted by the tray,
// leaves the heap where it was (a frame drawn anew at every tick stayed in Qt's pixmap cache
// once painted, 4 KB a tick until the cache's 10 MB were full).
TEST(WirelessProbe, TrayAnimationKeepsNoMemoryTickAfterTick) {
    ProbeHost h({0});
    h.start();
    frmArdovan& m = h.t.main();
    m.tmrTaskAni.stop();
    QWidget* tray = m.m_frmSysTray()->trayIcon()->fallbackWindow();
    ASSERT_NE(tray, nullptr) << "the offscreen platform has no notification area";
    const auto tick = [&](int times) {
        for (int i = 0; i < times; ++i) {
            m.tmrTaskAni_Timer();
            tray->grab(); // what the tray's own painting does with the new frame
        }
    };
    tick(16); // every frame once, in both states
    m.IconBase = 5;
    tick(16);
    // Measured after the warm-up ticks, so caches filled by the first paint of each frame are not
    // counted; the 2000 ticks that follow must add under 256 KB.
    const qint64 before = testsupport::heapInUse();
    tick(2000); // 1,000 s of animation
    EXPECT_LT(testsupport::heapInUse() - before, 256 * 1024);
}

TEST(WirelessProbe, RealEchoToTheLoopbackBackboneIsOnline) {
    TestHost t;
    t.writePluginList("");
    t.host().setEcho(std::make_unique<ardovan::IcmpEchoService>());
    t.host().registry().set(QStringLiteral("\\Ardovan"), QStringLiteral("Backbone Address"),
                            QStringLiteral("127.0.0.1"), platform::HostRegistry::Text);
    platform::net::EchoReply probe;
    // A direct 500 ms echo checks whether ICMP works here before the test relies on the probe.
    if (platform::net::IcmpEcho::send(QStringLiteral("127.0.0.1"), "x", 500, &probe) ==
        platform::net::EchoGeneralFailure)
        GTEST_SKIP() << "no ICMP socket can be opened here (neither datagram nor raw)";
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    // The first argument of finished is true when the run found the backbone online.
    QSignalSpy done(t.main().probe(), &ardovan::WirelessProbe::finished);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_EQ(t.main().m_frmSysTray()->ToolTip(), QStringLiteral("ARdovan [Wireless:ONline]"));
}

TEST(HubPing, AnswersWithFiveElementsWhileTheBroadcastRuns) {
    TestHost t;
    t.writePluginList("");
    t.host().setEcho(std::make_unique<ardovan::IcmpEchoService>());
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    platform::Hub plugin;
    plugin.setAddress(2);
    // An address that does not parse still gets the five-element reply, with -1 as its status.
    const QVariantList bad = plugin
                                 .broadcast(hub::HubPing, 2, hub::HubAddressCore,
                                            QStringLiteral("x"), QStringLiteral("1.2.3"))
                                 .toList();
    ASSERT_EQ(bad.size(), 5);
    EXPECT_EQ(bad.at(0), QVariant(qint16(-1)));

    const QVariantList r = plugin
                               .broadcast(hub::HubPing, 2, hub::HubAddressCore, QStringLiteral("x"),
                                          QStringLiteral("127.0.0.1"))
                               .toList();
    ASSERT_EQ(r.size(), 5);
    if (r.at(0).toInt() == platform::net::EchoGeneralFailure)
        GTEST_SKIP() << "no ICMP socket can be opened here (neither datagram nor raw)";
    EXPECT_EQ(r.at(0), QVariant(qint16(0)));
    EXPECT_EQ(r.at(2), QVariant(qint32(0)));
    EXPECT_EQ(r.at(3), QVariant(qint32(0x0100007F)));
    EXPECT_EQ(r.at(4), QVariant(qint16(4))); // "LIVE"
    // The second element keeps the plain int type rather than a 16-bit one.
    EXPECT_EQ(r.at(1).metaType().id(), QMetaType::Int);

    // Messages for others are not the core's.
    EXPECT_EQ(
        plugin.broadcast(hub::HubPing, 2, 7, QStringLiteral("x"), QStringLiteral("127.0.0.1")),
        QVariant(qint16(0)));
}
