/*
 * Computes the part of a screen that windows can use: its available geometry, narrowed in turn by
 * each obstacle. Obstacles are the rectangles registered with keepClear, whose owners are tracked
 * by QPointer so a destroyed owner drops out at the next query. When an X11 display is present,
 * the X11 dock areas are added as well, converted to Qt's scaled pixels. beside cuts an obstacle
 * off only when it lies near an edge and at least half of the area remains.
 */
#include "platform/ui/DesktopArea.h"

#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "platform/ui/X11Desktop.h"

namespace platform::ui {

namespace {

// where is called again on each query, so a registered rectangle follows its owner's current
// position.
struct Keeper {
    QPointer<QObject> owner;
    std::function<QRect()> where;
};

std::vector<Keeper>& keepers() {
    static std::vector<Keeper> list;
    return list;
}

} // namespace

QRect DesktopArea::beside(const QRect& area, const QRect& obstacle) {
    const QRect hit = area.intersected(obstacle);
    if (hit.isEmpty())
        return area;
    QRect left = area;
    // Icons are about square and sit in horizontal panels far more often than in vertical ones.
    if (hit.height() <= 2 * hit.width()) {
        const int fromTop = hit.top() - area.top();
        const int fromBottom = area.bottom() - hit.bottom();
        // An obstacle more than a quarter of the area away from both edges counts as in the middle
        // and is ignored.
        if (std::min(fromTop, fromBottom) > area.height() / 4)
            return area;
        // Trace: area 0,0 1000x800 and hit 40x30 at the top edge. Then fromTop is 0 and fromBottom
        // is 770, so the top moves to 30. The 770 rows left are at least half of 800, so the cut
        // is kept.
        if (fromBottom <= fromTop)
            left.setBottom(hit.top() - 1);
        else
            left.setTop(hit.bottom() + 1);
        // The cut is kept only when at least half the height remains; otherwise the whole area is
        // returned.
        return left.height() * 2 >= area.height() ? left : area;
    }
    // A hit more than twice as tall as it is wide is taken as a vertical panel and cut from the
    // nearer left or right side by the same rules.
    const int fromLeft = hit.left() - area.left();
    const int fromRight = area.right() - hit.right();
    if (std::min(fromLeft, fromRight) > area.width() / 4)
        return area;
    if (fromRight <= fromLeft)
        left.setRight(hit.left() - 1);
    else
        left.setLeft(hit.right() + 1);
    return left.width() * 2 >= area.width() ? left : area;
}

void DesktopArea::keepClear(QObject* owner, std::function<QRect()> where) {
    if (owner && where)
        keepers().push_back({owner, std::move(where)});
}

QList<QRect> DesktopArea::obstacles() {
    QList<QRect> out;
    std::vector<Keeper>& list = keepers();
    // Keepers whose owner has been destroyed are dropped here, at query time.
    std::erase_if(list, [](const Keeper& k) { return k.owner.isNull(); });
    for (const Keeper& k : list) {
        const QRect r = k.where();
        if (!r.isEmpty())
            out << r;
    }
    // A dock at 0,0 200x60 device pixels with ratio 2 becomes 0,0 100x30 in Qt's pixels.
    if (_XDisplay* display = X11Desktop::qtDisplay()) {
        // X11 counts device pixels; Qt places windows in its own, scaled ones.
        const QScreen* primary = QGuiApplication::primaryScreen();
        const qreal ratio = primary ? primary->devicePixelRatio() : 1.0;
        X11Desktop desktop(display, QCoreApplication::applicationPid());
        for (const QRect& dock : desktop.dockAreas())
            out << QRect((QPointF(dock.topLeft()) / ratio).toPoint(),
                         (QSizeF(dock.size()) / ratio).toSize());
    }
    return out;
}

QRect DesktopArea::usable(const QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QRect area = screen->availableGeometry();
    // Obstacles apply one after another, each against what the previous ones left.
    for (const QRect& obstacle : obstacles())
        area = beside(area, obstacle);
    return area;
}

} // namespace platform::ui
