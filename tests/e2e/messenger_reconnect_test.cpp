// A messenger that loses its server again and again (a flaky link, a server that restarts) must
// not keep anything of the sessions that ended: its heap stays where it was after the first
// few reconnects. The messenger runs in a process of its own against a real ngircd that is
// stopped and started on the same port.
#include "tests/support/MessengerProcess.h"
#include "tests/support/NgircdServer.h"

#include <gtest/gtest.h>

#include <iostream>

using testsupport::MessengerProcess;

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
