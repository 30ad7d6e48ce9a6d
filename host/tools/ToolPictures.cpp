/*
 * Paints the tool windows' images at run time. connectionPicture draws an outlined disc coloured
 * by image number, with a white inner disc for image 3. qualityGradient fills a pixmap with a
 * three-stop gradient running left to right.
 */
#include "host/tools/ToolPictures.h"

#include <QLinearGradient>
#include <QPainter>

namespace ardovan {

QPixmap ToolPictures::connectionPicture(int image, int size) {
    QColor fill;
    switch (image) {
    case 1:
        fill = QColor(0x2E, 0xA0, 0x43);
        break;
    case 3:
        fill = QColor(0x2F, 0x6F, 0xD0);
        break;
    case 4:
        fill = QColor(0xC8, 0x30, 0x30);
        break;
    default:
        fill = QColor(0x9A, 0x9A, 0x9A);
        break;
    }
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // An eighth of the size is left as margin on each side, so at size 16 the disc spans 2 to 14.
    const qreal m = size / 8.0;
    const QRectF r(m, m, size - 2 * m, size - 2 * m);
    p.setPen(QPen(fill.darker(150), qMax(1.0, size / 16.0)));
    p.setBrush(fill);
    p.drawEllipse(r);
    if (image == 3) { // listening: an open ring inside
        p.setBrush(Qt::white);
        p.drawEllipse(r.adjusted(r.width() / 3, r.height() / 3, -r.width() / 3, -r.height() / 3));
    }
    return pm;
}

QPixmap ToolPictures::qualityGradient(int width, int height) {
    // Each side is at least 1, so a zero or negative request still gives a paintable pixmap.
    QPixmap pm(qMax(1, width), qMax(1, height));
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0.0, QColor(0xD0, 0x20, 0x20));
    g.setColorAt(0.5, QColor(0xF0, 0xD0, 0x20));
    g.setColorAt(1.0, QColor(0x20, 0xB0, 0x30));
    p.fillRect(pm.rect(), g);
    return pm;
}

} // namespace ardovan
