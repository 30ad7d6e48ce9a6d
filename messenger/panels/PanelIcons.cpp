#include "messenger/panels/PanelIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace telvora {

namespace {

const QColor Blue(102, 131, 230);

QPixmap canvas() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void bubble(QPainter& p, const QColor& fill) {
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
    path.moveTo(4, 11);
    path.lineTo(3, 15);
    path.lineTo(8, 11);
    p.setPen(QPen(fill.darker(170), 1));
    p.setBrush(fill);
    p.drawPath(path.simplified());
}

void hash(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour, 1.6));
    p.drawLine(QPointF(5.5, 2), QPointF(4, 14));
    p.drawLine(QPointF(11, 2), QPointF(9.5, 14));
    p.drawLine(QPointF(2, 5.5), QPointF(14, 5.5));
    p.drawLine(QPointF(1.5, 10.5), QPointF(13.5, 10.5));
}

// A small round mark in the lower right corner (unread text, a quit partner).
void mark(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(9.5, 9.5, 6, 6));
}

void key(QPainter& p) {
    p.setPen(QPen(QColor(150, 110, 10), 1.2));
    p.setBrush(QColor(240, 200, 60));
    p.drawEllipse(QRectF(8.5, 8.5, 4, 4));
    p.drawLine(QPointF(12, 12), QPointF(15, 15));
    p.drawLine(QPointF(14, 14), QPointF(15, 13));
}

} // namespace

QPixmap PanelIcons::icon(int index) {
    if (index < ChatIcon || index > KeyedChannelIcon)
        return QPixmap();
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case ChatIcon:
        bubble(p, QColor(150, 190, 240));
        break;
    case ChatQuitIcon:
        bubble(p, QColor(190, 190, 190));
        mark(p, QColor(210, 50, 50));
        break;
    case ChatUnreadIcon:
        bubble(p, QColor(150, 190, 240));
        mark(p, QColor(250, 190, 30));
        break;
    case ChannelWindowIcon:
        hash(p, Blue);
        break;
    case ChannelUnreadIcon:
        hash(p, Blue);
        mark(p, QColor(250, 190, 30));
        break;
    case ChannelIcon:
        hash(p, QColor(60, 140, 70));
        break;
    case KeyedChannelIcon:
        hash(p, QColor(60, 140, 70));
        key(p);
        break;
    }
    return pixmap;
}

} // namespace telvora
