/*
 * Draws the window bar's pictures at run time on icon canvases: three row icons, a header icon and
 * two corner bitmaps that paint the bar colour outside a rounded box. greyCopy draws an icon on
 * the scratch background and hands it to BWPic, and imageList appends those grey copies after the
 * row icons, so an image index plus three finds its grey copy.
 */
#include "messenger/chat/WindowBarIcons.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "messenger/chat/WindowBarStyle.h"
#include "messenger/core/IconCanvas.h"

namespace telvora {

void WindowBarIcons::BWPic(QImage& image, int lighten) {
    // The loop reads each pixel as one 32-bit QRgb word, so other formats are converted first,
    // which also replaces the caller's image.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x] & 0xFFFFFF;
            // Near-white becomes the scratch background exactly; without this a 0xFCFCFC pixel
            // would stay grey 252, since 252 is not below 255 - 10.
            if (c == NearWhite) {
                line[x] = 0xFF000000 | ScratchBackground;
                continue;
            }
            double v = (qRed(c) + qGreen(c) + qBlue(c)) / 3.0;
            // With lighten 10, an average of 100 becomes 110, while 250 stays 250 because it is
            // not below 245.
            if (v < 255 - lighten)
                v += lighten;
            // Rounding to the nearest integer, a half to the even neighbour.
            const int grey = static_cast<int>(std::nearbyint(v));
            line[x] = qRgb(grey, grey, grey);
        }
    }
}

QPixmap WindowBarIcons::greyCopy(const QPixmap& icon, int lighten) {
    // Pixels the icon leaves transparent keep this background, which greying keeps as grey 254
    // with the default lighten.
    QImage scratch(icon.size(), QImage::Format_RGB32);
    scratch.fill(ScratchBackground);
    {
        QPainter p(&scratch);
        p.drawPixmap(0, 0, icon);
    }
    BWPic(scratch, lighten);
    return QPixmap::fromImage(scratch);
}

namespace {

QPixmap chatIcon() {
    IconCanvas icon;
    icon.bubble(QRectF(1.5, 2.5, 13, 9), 3, {QPointF(4, 11), QPointF(3.5, 14.5), QPointF(8, 11)},
                QPen(QColor(0x1E, 0x57, 0xC7), 1), QColor(0x7F, 0xB2, 0xF0));
    for (int x : {5, 8, 11})
        icon.spot(QRectF(x - 1, 6, 2, 2), Qt::white);
    return icon.finish();
}

QPixmap channelIcon() {
    IconCanvas icon;
    const QColor green(0x2E, 0x9E, 0x4F);
    icon.spot(QRectF(1, 2, 6, 6), green);
    icon.spot(QRectF(9, 2, 6, 6), green);
    // Angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of each ellipse.
    icon->drawPie(QRectF(-1, 8, 10, 12), 0, 180 * 16);
    icon->drawPie(QRectF(7, 8, 10, 12), 0, 180 * 16);
    return icon.finish();
}

QPixmap spareIcon() {
    IconCanvas icon(16, false);
    icon->setPen(QColor(0xC0, 0x00, 0x00));
    icon->setBrush(QColor(0xFF, 0xE0, 0xE0));
    icon->drawRect(1, 3, 13, 9);
    icon->drawLine(1, 3, 8, 9);
    icon->drawLine(14, 3, 8, 9);
    return icon.finish();
}

// The bar's colour outside a rounded box, transparent inside, so the white panel below shows a
// round corner.
QPixmap corner(int width, int height, const QRectF& inside, qreal radius) {
    IconCanvas icon(width, height);
    QPainterPath outside;
    outside.addRect(0, 0, width, height);
    QPainterPath round;
    round.addRoundedRect(inside, radius, radius);
    icon->fillPath(outside.subtracted(round), WindowBarStyle::barColor());
    return icon.finish();
}

} // namespace

QList<QPixmap> WindowBarIcons::rowIcons() {
    return {chatIcon(), channelIcon(), spareIcon()};
}

QList<QPixmap> WindowBarIcons::imageList() {
    QList<QPixmap> list = rowIcons();
    const qsizetype n = list.size();
    // n is taken before the loop because appending grows the list; the result is 1-3 row icons,
    // then 4-6 their grey copies, in 1-based order.
    for (qsizetype k = 0; k < n; ++k)
        list << greyCopy(list[k]);
    return list;
}

QPixmap WindowBarIcons::headerIcon() {
    IconCanvas icon;
    icon->setPen(QPen(Qt::white, 1));
    icon->setBrush(Qt::NoBrush);
    icon->drawRect(QRectF(1.5, 2.5, 12, 9));
    icon->drawLine(QPointF(1.5, 5.5), QPointF(13.5, 5.5));
    icon->fillRect(QRectF(4, 13, 10, 2), Qt::white);
    return icon.finish();
}

QPixmap WindowBarIcons::leftCorner() {
    // The rounded box reaches far past the 9 x 10 bitmap, so only its top-left corner falls
    // inside.
    return corner(9, 10, QRectF(4, 4, 30, 30), 5);
}

QPixmap WindowBarIcons::rightCorner() {
    // Shifted 24 to the left, the box's right edge lands on the bitmap's right edge at 6, so only
    // its top-right corner shows.
    return corner(6, 4, QRectF(-24, 0, 30, 30), 4);
}

} // namespace telvora
