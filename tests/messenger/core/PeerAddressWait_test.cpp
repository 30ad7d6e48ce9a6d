/*
 * Checks that waiting for a peer's address is keyed on the peer's nick, matched whole and
 * case-insensitively. The wait ends, emitting addressResolved once, only when a reply is a plain
 * address; trimmed whitespace is allowed, but names, ports, extra words and malformed addresses
 * leave it waiting.
 */
#include "messenger/core/PeerAddressWait.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using telvora::PeerAddressWait;

TEST(PeerAddressWait, OnlyAPlainAddressFromTheAwaitedPeerEndsTheWait) {
    PeerAddressWait wait;
    QSignalSpy resolved(&wait, &PeerAddressWait::addressResolved);
    wait.awaitAddress(QStringLiteral("Bob"));
    EXPECT_TRUE(wait.awaits(QStringLiteral("bob")));
    EXPECT_FALSE(wait.awaits(QStringLiteral("bobby")));

    for (const char* bad :
         {"", "evil.example", "127.0.0.1:37182", "127.0.0.1 rm -rf", "fe80::1%eth0", "1.2.3.4.5"}) {
        wait.ResolveIP(QString::fromUtf8(bad));
        EXPECT_TRUE(wait.AwaitingPeerAddress()) << bad;
    }
    EXPECT_EQ(resolved.count(), 0);

    wait.ResolveIP(QStringLiteral(" 127.0.0.7\r"));
    EXPECT_FALSE(wait.AwaitingPeerAddress());
    ASSERT_EQ(resolved.count(), 1);
    EXPECT_EQ(resolved.at(0).at(0).toString(), QStringLiteral("127.0.0.7"));
}
