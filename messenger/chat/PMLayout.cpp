/*
 * Turns the window's inner size and the add-on column's width into what a resize sets; any size
 * that would come out negative stays empty, so that control keeps its old value.
 */
#include "messenger/chat/PMLayout.h"

namespace telvora {

namespace {

std::optional<int> sizeOrNothing(int value) {
    return value >= 0 ? std::optional<int>(value) : std::nullopt;
}

} // namespace

PMLayout::Result PMLayout::compute(int innerWidth, int innerHeight, int columnWidth) {
    Result r;
    r.lineEnd = innerWidth;
    r.chatWidth = sizeOrNothing(innerWidth - columnWidth - 2 * Margin - StripWidth);
    r.chatHeight = sizeOrNothing(innerHeight - BarHeight - 2 * Margin);
    r.buttonsLeft = innerWidth - ButtonsWidth;
    r.textWidth = sizeOrNothing(innerWidth - ButtonsWidth - Margin);
    const int stripHeight = innerHeight - BarHeight;
    // An inner height of 5820 gives a 5505 strip and an arrow top of (5505 - 195) / 2 = 2655.
    if (stripHeight >= 0)
        r.arrowTop = (stripHeight - ArrowHeight) / 2;
    return r;
}

} // namespace telvora
