/*
 * Checks PMLayout::compute at the design size with the side column closed and open, its refusal to
 * produce negative sizes, and the column toggle.
 */
#include "messenger/chat/PMLayout.h"

#include <gtest/gtest.h>

using telvora::PMLayout;

TEST(PMLayout, DesignSizeWithTheColumnClosedAndOpen) {
    const auto closed = PMLayout::compute(7845, 5820, PMLayout::DesignColumn);
    EXPECT_EQ(closed.lineEnd, 7845);
    EXPECT_EQ(closed.chatWidth, 7845 - 15 - 240 - 180);
    EXPECT_EQ(closed.chatHeight, 5820 - 315 - 240);
    EXPECT_EQ(closed.buttonsLeft, 7845 - 1575);
    EXPECT_EQ(closed.textWidth, 7845 - 1575 - 120);
    EXPECT_EQ(closed.arrowTop, (5820 - 315 - 195) / 2);

    // Opening the column narrows only the chat area; the input bar keeps the full width.
    const auto open = PMLayout::compute(7845, 5820, PMLayout::OpenColumn);
    EXPECT_EQ(*closed.chatWidth - *open.chatWidth, 2355 - 15);
    EXPECT_EQ(open.textWidth, closed.textWidth);
    EXPECT_EQ(open.buttonsLeft, closed.buttonsLeft);
}

TEST(PMLayout, SizesThatWouldBeNegativeAreLeftAlone) {
    const auto tiny = PMLayout::compute(600, 400, PMLayout::OpenColumn);
    // At 600 by 400 every size would be negative, so each is left unset. buttonsLeft is still
    // given as 600 - 1575 = -975.
    EXPECT_FALSE(tiny.chatWidth.has_value());
    EXPECT_FALSE(tiny.chatHeight.has_value());
    EXPECT_FALSE(tiny.textWidth.has_value());
    EXPECT_EQ(tiny.buttonsLeft, 600 - 1575); // a place may be negative, a size may not
}

TEST(PMLayout, TheStripTogglesTheColumn) {
    // Any column width other than OpenColumn, including the design width and an arbitrary 120,
    // toggles to OpenColumn. Only OpenColumn toggles to ClosedColumn.
    EXPECT_EQ(PMLayout::toggledColumn(PMLayout::DesignColumn), PMLayout::OpenColumn);
    EXPECT_EQ(PMLayout::toggledColumn(PMLayout::OpenColumn), PMLayout::ClosedColumn);
    EXPECT_EQ(PMLayout::toggledColumn(PMLayout::ClosedColumn), PMLayout::OpenColumn);
    EXPECT_EQ(PMLayout::toggledColumn(120), PMLayout::OpenColumn);
}
