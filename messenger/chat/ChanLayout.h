#pragma once

#include <optional>

namespace telvora {

// The channel window's geometry in twips: the chat view with the member list to its right, the
// input bar along the bottom with the button group at its right end, and at the right edge the
// add-on panel with its toggle strip beside it. Plain arithmetic, so the window only converts
// and applies.
struct ChanLayout {
    static constexpr int Margin = 120; // the chat view's place: (120, 120)
    static constexpr int UserListWidth = 2055;
    static constexpr int StripWidth = 180;    // the toggle strip beside the panel
    static constexpr int BarHeight = 315;     // the input bar
    static constexpr int ButtonsWidth = 1575; // the button group at the bar's right end
    static constexpr int ClosedPanel = 1;     // the add-on panel collapsed (never 0)
    static constexpr int OpenPanel = 2355;
    static constexpr int DesignWidth = 9600;
    static constexpr int DesignHeight = 6000;

    // The panel's width after a click on the strip: an open panel closes, a closed one opens.
    static int toggledPanel(int panelWidth) {
        return panelOpen(panelWidth) ? ClosedPanel : OpenPanel;
    }
    static bool panelOpen(int panelWidth) { return panelWidth > 120; }

    // What a resize sets. A value the control would refuse (a negative size when the window is
    // very small) is left out and the control keeps what it had.
    struct Result {
        int lineEnd = 0;
        int buttonsLeft = 0; // inside the input bar
        std::optional<int> textWidth;
        std::optional<int> chatWidth;
        std::optional<int> userListLeft;
        std::optional<int> chatHeight;
    };
    // `innerWidth` and `innerHeight` are the window's inner size, `panelWidth` the add-on
    // panel's and `chatWidth` the chat view's width before this resize (the member list stays
    // right of it when the new width is refused).
    static Result compute(int innerWidth, int innerHeight, int panelWidth, int chatWidth);
};

} // namespace telvora
