/*
 * Draws the panels' icons at runtime on an IconCanvas instead of loading images. Chats are drawn
 * as a speech bubble and channels as a hash sign. A corner dot marks unread text or a quit
 * partner, and a key marks a keyed channel. An index outside ChatIcon to KeyedChannelIcon gives a
 * null pixmap.
 */
#include "messenger/panels/PanelIcons.h"

#include "messenger/core/IconCanvas.h"

namespace telvora {

namespace {

const QColor Blue(102, 131, 230);

void bubble(IconCanvas& icon, const QColor& fill) {
    // A rounded body with corner radius 3 and a tail from three points below it, outlined in a
    // darker shade of the fill.
    icon.bubble(QRectF(1.5, 2.5, 13, 9), 3, {QPointF(4, 11), QPointF(3, 15), QPointF(8, 11)},
                QPen(fill.darker(170), 1), fill);
}

void hash(IconCanvas& icon, const QColor& colour) {
    // Two slanted strokes and two crossing strokes make the hash.
    icon->setPen(QPen(colour, 1.6));
    icon->drawLine(QPointF(5.5, 2), QPointF(4, 14));
    icon->drawLine(QPointF(11, 2), QPointF(9.5, 14));
    icon->drawLine(QPointF(2, 5.5), QPointF(14, 5.5));
    icon->drawLine(QPointF(1.5, 10.5), QPointF(13.5, 10.5));
}

// A small round mark in the lower right corner (unread text, a quit partner).
void mark(IconCanvas& icon, const QColor& colour) {
    icon.dot(QRectF(9.5, 9.5, 6, 6), colour);
}

// A ring and a shaft with one tooth, drawn in the lower right over the hash.
void key(IconCanvas& icon) {
    icon->setPen(QPen(QColor(150, 110, 10), 1.2));
    icon->setBrush(QColor(240, 200, 60));
    icon->drawEllipse(QRectF(8.5, 8.5, 4, 4));
    icon->drawLine(QPointF(12, 12), QPointF(15, 15));
    icon->drawLine(QPointF(14, 14), QPointF(15, 13));
}

} // namespace

QPixmap PanelIcons::icon(int index) {
    // Out-of-range indices yield an empty pixmap and draw nothing.
    if (index < ChatIcon || index > KeyedChannelIcon)
        return QPixmap();
    IconCanvas icon;
    switch (index) {
    case ChatIcon:
        bubble(icon, QColor(150, 190, 240));
        break;
    case ChatQuitIcon:
        bubble(icon, QColor(190, 190, 190));
        mark(icon, QColor(210, 50, 50));
        break;
    case ChatUnreadIcon:
        bubble(icon, QColor(150, 190, 240));
        mark(icon, QColor(250, 190, 30));
        break;
    case ChannelWindowIcon:
        hash(icon, Blue);
        break;
    case ChannelUnreadIcon:
        hash(icon, Blue);
        mark(icon, QColor(250, 190, 30));
        break;
    case ChannelIcon:
        hash(icon, QColor(60, 140, 70));
        break;
    case KeyedChannelIcon:
        hash(icon, QColor(60, 140, 70));
        key(icon);
        break;
    }
    return icon.finish();
}

} // namespace telvora
