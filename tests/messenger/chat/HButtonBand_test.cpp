/*
 * Drives HButtonBand's two timer handlers by hand, with no event loop, and counts the ticks a
 * hover slide-in and an HOut slide-out take. It also checks that a hover is reported once per
 * HOut. A third case covers an HOut or a new hover in mid-slide, which restart the slide from the
 * band's start position.
 */
#include "messenger/chat/HButtonBand.h"

#include <gtest/gtest.h>

using telvora::HButtonBand;

namespace {

// Runs the slide-in timer until it stops; returns the steps at which the frame appeared and
// the slide ended.
std::pair<int, int> slideIn(HButtonBand& band) {
    int frameAt = 0;
    int steps = 0;
    // Ticks until slidingIn() turns false. frameAt stays 0 if the frame never shows, so a 0 result
    // means it never appeared.
    while (band.slidingIn()) {
        band.Timer1_Timer();
        ++steps;
        if (band.frameVisible() && frameAt == 0)
            frameAt = steps;
    }
    return {frameAt, steps};
}

int slideOut(HButtonBand& band) {
    int steps = 0;
    while (band.slidingOut()) {
        band.Timer2_Timer();
        ++steps;
    }
    return steps;
}

} // namespace

TEST(HButtonBand, SlidesInAndOutInTheDesignedNumberOfSteps) {
    HButtonBand band(4815);
    ASSERT_TRUE(band.pointerMoved());
    EXPECT_EQ(band.left(), 4815);
    EXPECT_TRUE(band.activeIcon());
    EXPECT_TRUE(band.highlighted());
    // From 4815 the frame shows at tick 49 and the band reaches left 0 at tick 59, ten ticks
    // later.
    const auto [frameAt, endAt] = slideIn(band);
    EXPECT_EQ(frameAt, 49);
    EXPECT_EQ(endAt, 59);
    EXPECT_EQ(band.left(), 0);

    band.HOut();
    EXPECT_FALSE(band.activeIcon());
    EXPECT_FALSE(band.frameVisible());
    EXPECT_EQ(slideOut(band), 25);
    EXPECT_EQ(band.left(), HButtonBand::RestLeft);
    EXPECT_FALSE(band.highlighted());
}

TEST(HButtonBand, HoverIsReportedOnceUntilHOut) {
    HButtonBand band;
    EXPECT_TRUE(band.pointerMoved());
    EXPECT_FALSE(band.pointerMoved());
    band.Timer1_Timer();
    EXPECT_FALSE(band.pointerMoved());
    band.HOut();
    EXPECT_TRUE(band.pointerMoved());
}

TEST(HButtonBand, HOutDuringTheSlideInSlidesOutFromTheLeftAndAMoveRestartsFromTheRight) {
    HButtonBand band(2655);
    band.pointerMoved();
    for (int i = 0; i < 5; ++i)
        band.Timer1_Timer();
    // After five ticks, HOut puts left at 0 at once and switches to the slide-out, so the band
    // leaves from fully in. A new pointerMoved then puts it back at its start value, 2655, and
    // slides in again.
    band.HOut();
    EXPECT_EQ(band.left(), 0);
    EXPECT_TRUE(band.slidingOut());
    EXPECT_FALSE(band.slidingIn());
    band.Timer2_Timer();
    ASSERT_TRUE(band.pointerMoved());
    EXPECT_EQ(band.left(), 2655);
    EXPECT_TRUE(band.slidingIn());
    EXPECT_FALSE(band.slidingOut());
}
