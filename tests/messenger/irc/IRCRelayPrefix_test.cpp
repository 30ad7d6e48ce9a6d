#include "messenger/irc/IRCRelayPrefix.h"

#include "messenger/irc/IRCLine.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

using telvora::IRCLine;
using telvora::IRCRelayPrefix;

namespace {

// ":" nick "!" user "@" host " "
int prefix(int nick, int user, int host) {
    return 1 + nick + 1 + user + 1 + host + 1;
}

} // namespace

TEST(IRCRelayPrefix, BoundsThePrefixFromWhatTheServerShowedOfUs) {
    IRCRelayPrefix p;
    const QString me = QStringLiteral("alice");
    auto see = [&](const char* line) { p.observe(IRCLine::parse(QString::fromUtf8(line)), me); };
    auto bytes = [&] { return p.bytes(me, QString(), QStringLiteral("alice")); };

    p.setSentUser(QStringLiteral("alice"));
    // Nothing known: the user name with the server's "~", the longest usual host.
    EXPECT_EQ(bytes(), prefix(5, 6, IRCRelayPrefix::DefaultHostBytes));
    // A host length the server announces is used instead (tokens may hold colons).
    see(":irc.x 005 alice CHANLIMIT=#&+:10 HOSTLEN=40 :are supported on this server");
    EXPECT_EQ(bytes(), prefix(5, 6, 40));
    see(":irc.x 005 alice NICKLEN=30 :are supported on this server");
    EXPECT_EQ(bytes(), prefix(5, 6, 40));
    // The welcome names us as the server sees us.
    see(":irc.x 001 alice :Welcome to the Internet Relay Network alice!~al@127.0.0.1");
    EXPECT_EQ(p.knownUser(), QStringLiteral("~al"));
    EXPECT_EQ(p.knownHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(bytes(), prefix(5, 3, 9));
    // A nick change on its way: the longer nick counts.
    EXPECT_EQ(p.bytes(me, QStringLiteral("alice[Away]"), me), prefix(11, 3, 9));

    // Others' lines teach nothing.
    see(":bob!~peer@a.very.long.host.example JOIN :#c");
    EXPECT_EQ(bytes(), prefix(5, 3, 9));
    // A change of our own modes may cloak the host without a word: forgotten.
    see(":alice MODE alice :+x");
    EXPECT_EQ(p.knownHost(), QString());
    EXPECT_EQ(bytes(), prefix(5, 3, 40));
    // Our own lines that come back carry the new one.
    see(":alice!~al@cloak-1F2E.example JOIN :#c");
    EXPECT_EQ(bytes(), prefix(5, 3, 18));
    see(":irc.x 396 alice shown.example :is now your displayed host");
    EXPECT_EQ(bytes(), prefix(5, 3, 13));
    // A channel mode we set is our line too, and no user mode.
    see(":ALICE!~al@h MODE #c +o bob");
    EXPECT_EQ(bytes(), prefix(5, 3, 1));

    // A new connection starts from nothing.
    p.reset();
    EXPECT_EQ(p.knownHost(), QString());
    EXPECT_EQ(p.bytes(me, QString(), QStringLiteral("alice2")),
              prefix(5, 7, IRCRelayPrefix::DefaultHostBytes));
}
