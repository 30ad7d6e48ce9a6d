#pragma once

#include <functional>

#include <QList>
#include <QRect>

class QObject;
class QScreen;

namespace platform::ui {

// The part of a screen our windows and popups may take. The screen's available area leaves out
// only the strips that panels reserve; a notification area such as trayer reserves none, so a
// window or popup placed by the available area alone would cover the tray icons. Here the band
// along the screen's edge that holds a dock (a panel, the notification area), our tray icon or
// its stand-in window is left out as well.
class DesktopArea {
public:
    // `screen`'s available area less the bands of what sits along its edges; the primary screen
    // when `screen` is null; an empty rectangle without any screen.
    static QRect usable(const QScreen* screen);

    // The part of `area` beside `obstacle`: the band along the edge of `area` nearest to it, as
    // deep as the obstacle reaches, is cut off. A wide or square obstacle is taken for a
    // horizontal panel (top or bottom band), a tall one for a vertical panel (left or right).
    // An obstacle outside `area`, or farther from its nearest edge than a quarter of the area,
    // changes nothing, nor does one that would leave less than half of the area.
    static QRect beside(const QRect& area, const QRect& obstacle);

    // While `owner` lives, windows and popups keep clear of the rectangle `where` tells (on the
    // screen; an empty one counts for nothing). The tray icon and its stand-in window use it.
    static void keepClear(QObject* owner, std::function<QRect()> where);

    // What windows keep clear of now: the docks of the desktop and the rectangles given to
    // keepClear.
    static QList<QRect> obstacles();
};

} // namespace platform::ui
