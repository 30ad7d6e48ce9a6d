#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform::ui {

// Places top-level windows so the member sees them whole: by their frame (the title bar and
// borders the window manager adds around them) and inside the screen's available area (the
// screen less its panels and docks).
//
// A window's own frame is known only once the window manager has taken it. Until then it is
// guessed from the frames of the windows already on screen (as QDialog does); the window is
// placed once more when it shows at another size (its layout grew it) and when the real frame
// arrives, right after it is mapped.
class WindowPlacement {
public:
    enum class Anchor {
        Centre,      // the middle of the area
        BottomRight, // the frame's right edge on the area's, `bottomGap` above its bottom
    };

    // The top-left corner of the frame for a frame of `frameSize` placed as `anchor` says in
    // `area`, moved back inside the area where it would stick out (a frame larger than the area
    // keeps its top-left corner in it, so its title bar can be reached).
    static QPoint framePosition(const QRect& area, const QSize& frameSize, Anchor anchor,
                                int bottomGap = 0);

    // The top-left corner that keeps `frame` inside `area`: unchanged when it is inside, else
    // moved the least (a frame larger than the area keeps its top-left corner in it).
    static QPoint keptOnArea(const QRect& area, const QRect& frame);

    // Places `window` (a top-level widget) on its screen now, and again once its frame is known.
    static void place(QWidget* window, Anchor anchor, int bottomGap = 0);

    // The frame margins a new window will likely get: those of a visible framed window of ours,
    // none when there is none.
    static QMargins guessedFrameMargins();
};

} // namespace platform::ui
