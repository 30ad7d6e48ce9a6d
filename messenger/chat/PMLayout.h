#pragma once

#include <optional>

namespace telvora {

// The private chat window's geometry in twips: the chat area with a margin, the input bar along
// the bottom with the button group at its right end, and at the right edge the add-on column
// with its toggle strip beside it. Plain arithmetic, so the window only converts and applies.
struct PMLayout {
    static constexpr int Margin = 120;
    static constexpr int StripWidth = 180;    // the toggle strip beside the column
    static constexpr int BarHeight = 315;     // the input bar
    static constexpr int ButtonsWidth = 1575; // the button group at the bar's right end
    static constexpr int TextLeft = 50;
    static constexpr int TextTop = 60;
    static constexpr int TextHeight = 230;
    static constexpr int ButtonSize = 240;
    static constexpr int ButtonTop = 45;
    static constexpr int ArrowHeight = 195; // the "<<"/">>" label in the strip
    static constexpr int DesignColumn = 15; // the column at design: closed
    static constexpr int ClosedColumn = 1;  // closed by the strip (never 0)
    static constexpr int OpenColumn = 2355;
    static constexpr int DesignWidth = 7845;
    static constexpr int DesignHeight = 5820;

    // The left edges of the four buttons (send, send action, emoticons, options) in the group.
    static constexpr int ButtonLeft[4] = {120, 480, 840, 1200};

    // The column's width after a click on the strip: an open column closes, a closed one opens.
    static int toggledColumn(int columnWidth) {
        return columnWidth > 120 ? ClosedColumn : OpenColumn;
    }
    static bool columnOpen(int columnWidth) { return columnWidth > 120; }

    // What a resize sets. A value that would be negative (a minimised or very small window) is
    // left out and the control keeps what it had.
    struct Result {
        int lineEnd = 0;
        std::optional<int> chatWidth;
        std::optional<int> chatHeight;
        std::optional<int> buttonsLeft; // inside the input bar
        std::optional<int> textWidth;
        std::optional<int> arrowTop; // inside the strip
    };
    // `innerWidth` and `innerHeight` are the window's inner size, `columnWidth` the add-on
    // column's; the docked column, strip and bar follow the window by themselves.
    static Result compute(int innerWidth, int innerHeight, int columnWidth);
};

} // namespace telvora
