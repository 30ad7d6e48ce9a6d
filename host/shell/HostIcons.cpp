/*
 * Draws the host's icons in code. Menu images are coloured rounded squares keyed by index. Tray
 * images are a mast with waves, where the image number picks the colour and the wave count; they
 * are rendered at several sizes and also serve as the program icon.
 */
#include "host/shell/HostIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace ardovan {

QIcon HostIcons::menuImage(int index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Hue steps 47 degrees per index and wraps at 360, so index 8 gives 376 % 360 = 16.
    const QColor base = QColor::fromHsv((index * 47) % 360, 160, 200);
    p.setPen(base.darker(160));
    p.setBrush(base);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    p.setPen(QPen(Qt::white, 1.5));
    // A few strokes so that neighbouring images differ in shape as well as colour.
    for (int k = 0; k < (index % 3) + 1; ++k)
        p.drawLine(QPointF(4, 5 + 3 * k), QPointF(12, 5 + 3 * k));
    return QIcon(pm);
}

QPixmap HostIcons::trayPixmap(int image, int size) {
    // Numbers out of range fall back to 1. Images below 5 are red and crossed. Image 6 draws
    // (6-1)%4 = 1 wave, and image 8 draws 3.
    if (image < 1 || image > TrayImageCount)
        image = 1;
    const bool online = image >= 5;
    const int waves = (image - 1) % 4; // the animation adds one wave per frame
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing uses a 32-unit grid scaled to the requested size.
    p.scale(size / 32.0, size / 32.0);
    const QColor colour = online ? QColor(0x20, 0xb0, 0x30) : QColor(0xc0, 0x30, 0x20);
    // Mast and foot.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 14), QPointF(16, 29));
    p.drawLine(QPointF(10, 29), QPointF(22, 29));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(16, 12), 3.5, 3.5);
    // Waves either side of the tip.
    p.setBrush(Qt::NoBrush);
    for (int w = 0; w < waves; ++w) {
        const qreal r = 6.0 + 4.5 * w;
        p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
        const QRectF box(16 - r, 12 - r, 2 * r, 2 * r);
        // Angles are in sixteenths of a degree, so the two arcs span -45..45 and 135..225 degrees.
        p.drawArc(box, -45 * 16, 90 * 16);
        p.drawArc(box, 135 * 16, 90 * 16);
    }
    if (!online) {
        p.setPen(QPen(QColor(0xc0, 0x30, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22, 20), QPointF(29, 27));
        p.drawLine(QPointF(29, 20), QPointF(22, 27));
    }
    return pm;
}

QIcon HostIcons::trayImage(int image) {
    QIcon icon;
    for (int size : {16, 22, 32, 48})
        icon.addPixmap(trayPixmap(image, size));
    return icon;
}

QIcon HostIcons::programIcon() {
    return trayImage(8);
}

} // namespace ardovan
