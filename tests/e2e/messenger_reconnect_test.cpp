// A messenger that loses its server again and again (a flaky link, a server that restarts) must
// not keep anything of the sessions that ended: its heap stays where it was after the first
// few reconnects. A link that dies without a close (a wireless node gone) is noticed, and Exit
// on it ends at once. The messenger runs in a process of its own against a real ngircd, stopped
// and started on the same port, or reached through a relay that freezes.
#include "tests/support/IrcPeer.h"
#include "tests/support/MessengerProcess.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RecordingRelay.h"

#include <gtest/gtest.h>

#include <iostream>

#include <QHostAddress>

using testsupport::IrcPeer;
using testsupport::MessengerProcess;
using testsupport::RecordingRelay;

namespace {

qint64 heapOf(MessengerProcess& messenger) {
    if (!messenger.command(QStringLiteral("heap")))
        return -1;
    for (const QString& line : messenger.lastLines())
        if (line.startsWith(QLatin1String("value: ")))
            return line.mid(7).toLongLong();
    return -1;
}

bool reconnect(testsupport::NgircdServer& server, MessengerProcess& messenger) {
    server.stop();
    if (!messenger.command(QStringLiteral("await-logout")))
        return false;
    return server.start() && messenger.command(QStringLiteral("await-login"));
}

// The messenger logged in through a relay, and a member who shares its channel: the member's
// channel list starts as "#lindevar".
struct RelayedMessenger {
    RelayedMessenger() : relay(QHostAddress(server.host()), server.port()) {}

    bool start() {
        if (!server.isRunning() || !relay.isListening() ||
            !watcher.login(server.host(), server.port()) ||
            !watcher.join(QStringLiteral("#lindevar")))
            return false;
        messenger.setTimerScale(0.01);
        // The silent-link watch pings after 0.6 s of silence and gives up 0.6 s later.
        messenger.setExtraArguments({QStringLiteral("--link-check-scale"), QStringLiteral("0.01")});
        return messenger.start(relay.host(), relay.port()) && sawJoin();
    }

    bool sawJoin() {
        return !watcher.waitForLine(QStringLiteral("^:Roamer!\\S+ JOIN :?#lindevar")).isNull();
    }

    testsupport::NgircdServer server;
    RecordingRelay relay;
    IrcPeer watcher{QStringLiteral("watcher")};
    MessengerProcess messenger{QStringLiteral("Roamer")};
};

} // namespace

// The count is the allocator's own (glibc's, or the sanitizer's in a sanitized build): a
// sanitized program's resident size grows by the blocks its quarantine holds back, about
// 0.7 MB a reconnect here, which is no leak.
TEST(MessengerReconnect, ThirtyReconnectsGrowTheHeapByLessThanAMegabyte) {
    testsupport::NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    MessengerProcess messenger(QStringLiteral("Roamer"));
    messenger.setTimerScale(0.01);
    ASSERT_TRUE(messenger.start(server.host(), server.port()))
        << messenger.output().join('\n').toStdString();

    // The first rounds fill what is made once (caches, pools, lazily built windows).
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(reconnect(server, messenger)) << "warm-up " << i;
    const qint64 before = heapOf(messenger);
    ASSERT_GT(before, 0);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(reconnect(server, messenger)) << "reconnect " << i;
    const qint64 after = heapOf(messenger);
    ASSERT_GT(after, 0);
    EXPECT_LT(after - before, 1024 * 1024) << before << " -> " << after;
    std::cerr << "heap " << before << " -> " << after << " bytes after 30 reconnects\n";
    EXPECT_TRUE(messenger.quit());
}

TEST(MessengerReconnect, AFrozenLinkIsNoticedAndTheMessengerRejoinsWhenItCarriesAgain) {
    RelayedMessenger rig;
    ASSERT_TRUE(rig.start()) << rig.messenger.output().join('\n').toStdString();

    rig.relay.setFrozen(true);
    ASSERT_TRUE(rig.messenger.command(QStringLiteral("await-logout")));
    rig.relay.setFrozen(false);
    ASSERT_TRUE(rig.messenger.command(QStringLiteral("await-login")));
    // The old session's end reaches the server with the link; the new one joins again.
    EXPECT_TRUE(rig.sawJoin());
    EXPECT_TRUE(rig.messenger.quit());
}

TEST(MessengerReconnect, ExitEndsAtOnceOnAnyLinkAndTheQuitReachesTheServer) {
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen link" : "live link");
        RelayedMessenger rig;
        ASSERT_TRUE(rig.start()) << rig.messenger.output().join('\n').toStdString();
        rig.relay.setFrozen(frozen);
        // On a link that carries nothing no close answers the QUIT: the wait for it is short.
        EXPECT_TRUE(rig.messenger.quit(4000));
        rig.relay.setFrozen(false);
        EXPECT_FALSE(
            rig.watcher.waitForLine(QStringLiteral("^:Roamer!\\S+ QUIT :.*Bye bye!")).isNull());
    }
}
