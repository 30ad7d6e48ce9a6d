#include "messenger/core/MessengerIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace telvora {

namespace {

QPixmap canvas(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap dot(const QColor& fill, int size = 16) {
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    return pixmap;
}

QPixmap envelope(const QColor& mark) {
    QPixmap pixmap = canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(250, 250, 235));
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
    p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(QRectF(10, 9, 6, 6));
    return pixmap;
}

} // namespace

QPixmap MessengerIcons::ircIcon() {
    QPixmap pixmap = canvas(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(2, 4, 28, 19), 6, 6);
    bubble.moveTo(8, 22);
    bubble.lineTo(6, 29);
    bubble.lineTo(14, 22);
    p.setPen(QPen(QColor(20, 70, 140), 1.5));
    p.setBrush(QColor(90, 150, 230));
    p.drawPath(bubble.simplified());
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(10);
    p.setFont(font);
    p.drawText(QRectF(2, 4, 28, 19), Qt::AlignCenter, QStringLiteral("IRC"));
    return pixmap;
}

QPixmap MessengerIcons::connectionImage(int index) {
    switch (index) {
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
    static const QColor colours[StateIconCount] = {
        QColor(220, 50, 50),   // 1 red
        QColor(150, 30, 150),  // 2 purple
        QColor(40, 180, 60),   // 3 green: online
        QColor(240, 170, 20),  // 4 orange
        QColor(50, 110, 220),  // 5 blue
        QColor(130, 130, 130), // 6 grey
        QColor(230, 220, 40),  // 7 yellow
    };
    if (index < 1 || index > StateIconCount)
        return QPixmap();
    return dot(colours[index - 1]);
}

} // namespace telvora
