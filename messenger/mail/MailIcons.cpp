#include "messenger/mail/MailIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace telvora {

namespace {

QPixmap envelope(const QColor& paper, bool open, const QColor& mark) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(80, 80, 120));
    p.setBrush(paper);
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    if (open)
        p.drawPolyline(QPolygonF({QPointF(1.5, 4.5), QPointF(8, 1), QPointF(14.5, 4.5)}));
    p.drawPolyline(QPolygonF({QPointF(1.5, 4.5), QPointF(8, 9.5), QPointF(14.5, 4.5)}));
    if (mark.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawEllipse(QRectF(10, 9, 6, 6));
    }
    return pixmap;
}

} // namespace

QPixmap MailIcons::listIcon(int number) {
    switch (number) {
    case 2:
        return envelope(QColor(235, 235, 235), true, QColor());
    case 3:
        return envelope(QColor(255, 240, 200), false, QColor(220, 0, 0));
    case 4: // a received file that cannot be read as a mail
        return envelope(QColor(200, 200, 200), false, QColor(90, 90, 90));
    case 5:
        return envelope(QColor(220, 235, 255), false, QColor(40, 140, 40));
    default:
        return envelope(QColor(255, 240, 200), false, QColor());
    }
}

QPixmap MailIcons::urgent() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(8, 4), QPointF(8, 9));
    p.drawPoint(QPointF(8, 12));
    return pixmap;
}

QPixmap MailIcons::browse() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 60, 100));
    p.setBrush(QColor(120, 160, 220));
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6), 3, 3);
    return pixmap;
}

} // namespace telvora
