#include "messenger/chat/WindowBarIcons.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "messenger/chat/WindowBarStyle.h"

namespace telvora {

void WindowBarIcons::BWPic(QImage& image, int lighten) {
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x] & 0xFFFFFF;
            if (c == NearWhite) {
                line[x] = 0xFF000000 | ScratchBackground;
                continue;
            }
            double v = (qRed(c) + qGreen(c) + qBlue(c)) / 3.0;
            if (v < 255 - lighten)
                v += lighten;
            // Rounding to the nearest integer, a half to the even neighbour.
            const int grey = static_cast<int>(std::nearbyint(v));
            line[x] = qRgb(grey, grey, grey);
        }
    }
}

QPixmap WindowBarIcons::greyCopy(const QPixmap& icon, int lighten) {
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

QPixmap canvas() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap chatIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
    bubble.moveTo(4, 11);
    bubble.lineTo(3.5, 14.5);
    bubble.lineTo(8, 11);
    p.setPen(QPen(QColor(0x1E, 0x57, 0xC7), 1));
    p.setBrush(QColor(0x7F, 0xB2, 0xF0));
    p.drawPath(bubble.simplified());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int x : {5, 8, 11})
        p.drawEllipse(QPointF(x, 7), 1, 1);
    return pm;
}

QPixmap channelIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0x9E, 0x4F));
    p.drawEllipse(QRectF(1, 2, 6, 6));
    p.drawEllipse(QRectF(9, 2, 6, 6));
    p.drawPie(QRectF(-1, 8, 10, 12), 0, 180 * 16);
    p.drawPie(QRectF(7, 8, 10, 12), 0, 180 * 16);
    return pm;
}

QPixmap spareIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setPen(QColor(0xC0, 0x00, 0x00));
    p.setBrush(QColor(0xFF, 0xE0, 0xE0));
    p.drawRect(1, 3, 13, 9);
    p.drawLine(1, 3, 8, 9);
    p.drawLine(14, 3, 8, 9);
    return pm;
}

} // namespace

QList<QPixmap> WindowBarIcons::rowIcons() {
    return {chatIcon(), channelIcon(), spareIcon()};
}

QList<QPixmap> WindowBarIcons::imageList() {
    QList<QPixmap> list = rowIcons();
    const qsizetype n = list.size();
    for (qsizetype k = 0; k < n; ++k)
        list << greyCopy(list[k]);
    return list;
}

QPixmap WindowBarIcons::headerIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 2.5, 12, 9));
    p.drawLine(QPointF(1.5, 5.5), QPointF(13.5, 5.5));
    p.fillRect(QRectF(4, 13, 10, 2), Qt::white);
    return pm;
}

QPixmap WindowBarIcons::leftCorner() {
    // The bar's colour outside a rounded corner, transparent inside, so the white panel shows a
    // round top left corner.
    QPixmap pm(9, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(0, 0, 9, 10);
    QPainterPath inside;
    inside.addRoundedRect(QRectF(4, 4, 30, 30), 5, 5);
    p.fillPath(outside.subtracted(inside), WindowBarStyle::barColor());
    return pm;
}

QPixmap WindowBarIcons::rightCorner() {
    QPixmap pm(6, 4);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(0, 0, 6, 4);
    QPainterPath inside;
    inside.addRoundedRect(QRectF(-24, 0, 30, 30), 4, 4);
    p.fillPath(outside.subtracted(inside), WindowBarStyle::barColor());
    return pm;
}

} // namespace telvora
