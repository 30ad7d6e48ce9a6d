/*
 * Draws the messenger's pictures at run time on IconCanvas. Two local helpers build the shapes
 * that several icons share: a filled dot and an envelope with a coloured mark. The public
 * functions only choose colours and the index mapping.
 */
#include "messenger/core/MessengerIcons.h"

#include "messenger/core/IconCanvas.h"

namespace telvora {

namespace {

// A filled circle 13 units across, inset 1.5 from the corner.
QPixmap dot(const QColor& fill) {
    IconCanvas icon;
    icon.dot(QRectF(1.5, 1.5, 13, 13), fill);
    return icon.finish();
}

// The envelope body, two lines from the upper corners meeting at (8, 9) for the flap, and a spot
// at the lower right in the status colour.
QPixmap envelope(const QColor& mark) {
    IconCanvas icon;
    icon->setPen(QPen(QColor(70, 70, 70), 1));
    icon->setBrush(QColor(250, 250, 235));
    icon->drawRect(QRectF(1.5, 3.5, 13, 9));
    icon->drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
    icon->drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    icon.spot(QRectF(10, 9, 6, 6), mark);
    return icon.finish();
}

} // namespace

QPixmap MessengerIcons::ircIcon() {
    IconCanvas icon(32);
    // A rounded box with a tail given by three points that reach below it to y = 29; the caption
    // is centred in the same box.
    icon.bubble(QRectF(2, 4, 28, 19), 6, {QPointF(8, 22), QPointF(6, 29), QPointF(14, 22)},
                QPen(QColor(20, 70, 140), 1.5), QColor(90, 150, 230));
    icon.caption(QRectF(2, 4, 28, 19), QStringLiteral("IRC"), 10);
    return icon.finish();
}

QPixmap MessengerIcons::connectionImage(int index) {
    switch (index) {
    // Green, red and amber dots for the three connection states.
    case 1:
        return dot(QColor(40, 180, 60));
    case 2:
        return dot(QColor(200, 40, 40));
    case 3:
        return dot(QColor(230, 180, 30));
    default:
        return QPixmap();
    }
}

QPixmap MessengerIcons::mailOk() {
    return envelope(QColor(40, 180, 60));
}

QPixmap MessengerIcons::mailErr() {
    return envelope(QColor(200, 40, 40));
}

QPixmap MessengerIcons::stateIcon(int index) {
    // Entries are ordered by state number minus one.
    static const QColor colours[StateIconCount] = {
        QColor(220, 50, 50),   // 1 red
        QColor(150, 30, 150),  // 2 purple
        QColor(40, 180, 60),   // 3 green: online
        QColor(240, 170, 20),  // 4 orange
        QColor(50, 110, 220),  // 5 blue
        QColor(130, 130, 130), // 6 grey
        QColor(230, 220, 40),  // 7 yellow
    };
    // The range check keeps the array access in bounds: state 3 reads colours[2] (green), while 0
    // or 8 give an empty picture.
    if (index < 1 || index > StateIconCount)
        return QPixmap();
    return dot(colours[index - 1]);
}

} // namespace telvora
