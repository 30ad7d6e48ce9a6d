#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform::ui {

// Places top-level windows so the member sees them whole: by their frame (the title bar and
// borders the window manager adds around them) and inside the usable part of the screen (the
// available area less the panels and the notification area along its edges, DesktopArea). A
// window larger than that area is made smaller, as far as its minimum size allows.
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
        Over,        // centred over `reference` (the frame of the window it belongs to)
        Kept,        // where `reference` (its own frame) is
    };

    // The top-left corner of the frame for a frame of `frameSize` placed as `anchor` says in
    // `area`, moved back inside the area where it would stick out (a frame larger than the area
    // keeps its top-left corner in it, so its title bar can be reached).
    static QPoint framePosition(const QRect& area, const QSize& frameSize, Anchor anchor,
                                int bottomGap = 0, const QRect& reference = {});

    // The top-left corner that keeps `frame` inside `area`: unchanged when it is inside, else
    // moved the least (a frame larger than the area keeps its top-left corner in it).
    static QPoint keptOnArea(const QRect& area, const QRect& frame);

    // Places `window` (a top-level widget) on its screen now, and again once its frame is known.
    static void place(QWidget* window, Anchor anchor, int bottomGap = 0);
    // The same, centred over `over` (a rectangle on the screen).
    static void placeOver(QWidget* window, const QRect& over);

    // From now on every framed window of the program is placed when it is first shown, unless
    // its own code placed it with place(): a window the code moved stays where it was put, moved
    // the least to be whole; any other opens centred over the window it belongs to (its parent's
    // window) when that one shows, else in the middle of the area, a step aside from windows of
    // ours already there. Without this a window manager may open windows under the pointer
    // partly behind a notification area or off the screen. Calling it again changes nothing.
    static void placeNewWindows();

    // The frame margins a new window will likely get: those of a visible framed window of ours,
    // none when there is none.
    static QMargins guessedFrameMargins();
};

} // namespace platform::ui
