#include "messenger/chat/ChanLayout.h"

#include <gtest/gtest.h>

using telvora::ChanLayout;

TEST(ChanLayout, TheChatViewGivesWayToTheMemberListAndThePanel) {
    // Inner size, panel width and the chat view's width before: what a resize sets.
    const ChanLayout::Result closed = ChanLayout::compute(9600, 6000, 1, 0);
    EXPECT_EQ(closed.lineEnd, 9600);
    EXPECT_EQ(closed.buttonsLeft, 9600 - 1575);
    EXPECT_EQ(closed.textWidth, 9600 - 1575 - 120);
    EXPECT_EQ(closed.chatWidth, 9600 - 1 - 180 - 2055 - 240);
    EXPECT_EQ(closed.userListLeft, 120 + *closed.chatWidth);
    EXPECT_EQ(closed.chatHeight, 6000 - 315 - 240);

    const ChanLayout::Result open = ChanLayout::compute(9600, 6000, 2355, 0);
    EXPECT_EQ(*closed.chatWidth - *open.chatWidth, 2354);

    // A window too small for the view: the view keeps its width, the list stays right of it.
    const ChanLayout::Result tiny = ChanLayout::compute(2000, 300, 2355, 900);
    EXPECT_FALSE(tiny.chatWidth);
    EXPECT_EQ(tiny.userListLeft, 120 + 900);
    EXPECT_FALSE(tiny.chatHeight);
    EXPECT_TRUE(tiny.textWidth);
    EXPECT_EQ(ChanLayout::toggledPanel(1), 2355);
    EXPECT_EQ(ChanLayout::toggledPanel(2355), 1);
}
