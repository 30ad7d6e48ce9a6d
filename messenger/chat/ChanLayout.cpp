/*
 * Derives the channel window's control positions and sizes from its inner size, leaving out any
 * size that comes out negative.
 */
#include "messenger/chat/ChanLayout.h"

namespace telvora {

namespace {

std::optional<int> sizeOrNothing(int value) {
    return value >= 0 ? std::optional<int>(value) : std::nullopt;
}

} // namespace

ChanLayout::Result ChanLayout::compute(int innerWidth, int innerHeight, int panelWidth,
                                       int chatWidth) {
    Result r;
    r.lineEnd = innerWidth;
    r.buttonsLeft = innerWidth - ButtonsWidth;
    r.textWidth = sizeOrNothing(innerWidth - ButtonsWidth - Margin);
    // At width 9600 with an open panel: 9600-2355-180-2055-240 = 4770, so the member list starts
    // at 4890.
    r.chatWidth = sizeOrNothing(innerWidth - panelWidth - StripWidth - UserListWidth - 2 * Margin);
    r.userListLeft = Margin + r.chatWidth.value_or(chatWidth);
    r.chatHeight = sizeOrNothing(innerHeight - BarHeight - 2 * Margin);
    return r;
}

} // namespace telvora
