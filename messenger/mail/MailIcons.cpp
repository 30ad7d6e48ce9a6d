/*
 * Draws the mail icons as pixmaps from simple shapes: listIcon picks envelope colours and an
 * optional corner mark for each icon number, urgent draws a red disc with a white exclamation
 * stroke, and browse draws a circle above a rounded rectangle.
 */
#include "messenger/mail/MailIcons.h"

#include "messenger/core/IconCanvas.h"

namespace telvora {

namespace {

QPixmap envelope(const QColor& paper, bool open, const QColor& mark) {
    IconCanvas icon;
    icon->setPen(QColor(80, 80, 120));
    icon->setBrush(paper);
    icon->drawRect(QRectF(1.5, 4.5, 13, 9));
    // An open envelope adds the raised flap above its body; the inner V below is drawn either way.
    if (open)
        icon->drawPolyline(QPolygonF({QPointF(1.5, 4.5), QPointF(8, 1), QPointF(14.5, 4.5)}));
    icon->drawPolyline(QPolygonF({QPointF(1.5, 4.5), QPointF(8, 9.5), QPointF(14.5, 4.5)}));
    // An invalid colour, as QColor() gives, means no corner mark.
    if (mark.isValid())
        icon.spot(QRectF(10, 9, 6, 6), mark);
    return icon.finish();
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
    // Number 1 and any unknown number draw the plain unread envelope.
    default:
        return envelope(QColor(255, 240, 200), false, QColor());
    }
}

QPixmap MailIcons::urgent() {
    IconCanvas icon;
    icon.spot(QRectF(1, 1, 14, 14), QColor(220, 0, 0));
    icon->setPen(QPen(Qt::white, 2));
    icon->drawLine(QPointF(8, 4), QPointF(8, 9));
    icon->drawPoint(QPointF(8, 12));
    return icon.finish();
}

QPixmap MailIcons::browse() {
    IconCanvas icon;
    icon->setPen(QColor(60, 60, 100));
    icon->setBrush(QColor(120, 160, 220));
    icon->drawEllipse(QRectF(5, 1.5, 6, 6));
    icon->drawRoundedRect(QRectF(2.5, 8.5, 11, 6), 3, 3);
    return icon.finish();
}

} // namespace telvora
