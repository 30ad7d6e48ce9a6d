// The recipient picker's rows: friends and connected users, one row for a connected friend.
#include "messenger/mail/RecipientList.h"

#include <gtest/gtest.h>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/modNickDecode.h"

#include "tests/support/QtPrinters.h"

using telvora::RecipientList;

TEST(RecipientList, FriendsAndConnectedUsersAreListedOnce) {
    telvora::ErrorTrap trap;
    telvora::modNickDecode states(QString(), trap);
    states.setPerflixList({"AWAY|Away|5"});
    RecipientList list(states);
    list.fill({"alice", "bob"}, "bob[AWAY]\rcarol\r \r");
    ASSERT_EQ(list.rows().size(), 3);
    EXPECT_EQ(list.rows()[0].key, "alice[Offline]");
    EXPECT_EQ(list.rows()[0].group, "@F");
    // The connected friend took the connected nick, in upper case, and its state.
    EXPECT_EQ(list.rows()[1].key, "BOB[AWAY]");
    EXPECT_EQ(list.rows()[1].text, "Bob (Away)");
    EXPECT_EQ(list.rows()[1].icon, 5);
    EXPECT_EQ(list.rows()[1].group, "@F");
    EXPECT_EQ(list.rows()[2].key, "carol");
    EXPECT_EQ(list.rows()[2].group, "@U");

    // Nothing connected yet: only the friends.
    list.fill({"alice"}, QString());
    EXPECT_EQ(list.rows().size(), 1);
    EXPECT_FALSE(list.matchRename("nobody", "nobody"));
}
