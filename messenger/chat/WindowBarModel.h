#pragma once

#include <optional>
#include <vector>

#include <QPoint>
#include <QString>

namespace telvora {

class modChanWinManager;
class modWinManager;

// One row of the window bar: what a hover button shows and which window it stands for.
struct WindowBarRow {
    QString caption;
    int image = 0;         // 1-based in the bar's image list: 1 private chat, 2 channel
    int inactiveImage = 0; // the grey copy of `image`
    QString tag;           // the window's slot: "3" in the private table, "C3" in the channel one
    bool hasToolTip = false;
    QString toolTip;
    int top = 0; // twips, inside the row's panel
};

// The rows and heights of the bar after a rebuild, in twips.
struct WindowBarLayout {
    std::vector<WindowBarRow> wins;    // open windows without unread text
    std::vector<WindowBarRow> notices; // windows with unread text
    int picture1Height = 0;            // the window panel
    int label1Top = 0;                 // the notice header
    int picture2Top = 0;               // the notice panel
    int picture2Height = 0;
    bool noticeVisible = false; // notice header and panel shown
    int height = 0;             // the whole bar
};

// Where a row's tag points.
struct WindowBarTarget {
    bool channel = false;
    int slot = 0;
};

// What the window bar decides, apart from its widgets: rows, heights, positions and the slide.
// Every length is in twips, like the bar's form; the bar converts to pixels when it places
// its widgets.
class WindowBarModel {
public:
    static constexpr int Width = 2685;
    static constexpr int PanelLeft = 10;
    static constexpr int PanelWidth = 2655;
    static constexpr int HeaderTop = 30; // "Active windows"
    static constexpr int HeaderHeight = 255;
    static constexpr int Picture1Top = 270;
    static constexpr int FirstRowTop = 80; // the first window row inside its panel
    static constexpr int RowHeight = 255;
    static constexpr int NoticeHeaderHeight = 255;
    static constexpr int SlideStep = 120;
    static constexpr int EdgePixels = 5; // the pointer counts as on the top edge above this
    static constexpr int ImagePrivate = 1;
    static constexpr int ImageChannel = 2;
    static constexpr int GreyOffset = 3; // image k + 3 is the grey copy of image k

    // Rows from both tables, private windows first, each group in slot order.
    // `twipsPerPixelY` is the height of one screen pixel, which closes the bar at the bottom.
    static WindowBarLayout build(const modWinManager& pm, const modChanWinManager& chan,
                                 int twipsPerPixelY);

    // The bar's left edge so that its right edge meets the right edge of the screen.
    static int left(int screenWidth) { return screenWidth - Width; }
    // The parked bar's top: the notice strip shows at the top of the screen when there are
    // notices, otherwise the whole bar sits above the screen.
    static int parkedTop(const WindowBarLayout& layout);
    // The next top of the slide towards 0 (the bar fully down), from the current top.
    static int nextSlideTop(int top) { return top + SlideStep < 0 ? top + SlideStep : 0; }
    // Every top the slide passes through for a bar of `height`, from -height to 0.
    static std::vector<int> slideTops(int height);

    // The pointer (screen pixels) rests on the top edge within the columns the bar covers.
    static bool pointerOnTopEdge(QPoint pointer, int screenWidth, double twipsPerPixelX);

    // The window a row's tag names; nothing for a tag that names no slot.
    static std::optional<WindowBarTarget> parseTag(const QString& tag);
};

} // namespace telvora
