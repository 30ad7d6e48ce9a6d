/*
 * Paints the menu's side strip onto the pixmap that DrawingObject points to, which the caller
 * owns. Colours are stored as 0x00BBGGRR numbers and turned into QColor only when drawing.
 * Changing a colour redraws at once when a pixmap is set.
 */
#include "host/shell/cLogo.h"

#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace ardovan {

namespace {
quint32 toOle(const QColor& c) {
    // Red goes in the low byte: QColor(255, 0, 0) becomes 0x0000FF, and fromOle reverses this.
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}
} // namespace

QColor cLogo::fromOle(quint32 colour) {
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The end colour defaults to the palette's button colour; the start colour stays 0, black.
cLogo::cLogo() : m_end(toOle(QApplication::palette().color(QPalette::Button))) {}

void cLogo::setStartColor(quint32 colour) {
    if (colour == m_start)
        return;
    m_start = colour;
    if (DrawingObject)
        Draw();
}

void cLogo::setEndColor(quint32 colour) {
    if (colour == m_end)
        return;
    m_end = colour;
    if (DrawingObject)
        Draw();
}

void cLogo::Draw() {
    if (!DrawingObject || DrawingObject->isNull())
        return;
    QPixmap& pm = *DrawingObject;
    const int h = pm.height();
    const int w = pm.width();
    // Bands are at least one pixel high; only strips of 510 pixels or more get bands of h / 255
    // pixels.
    const int step = std::max(1, h / 255);
    const QColor s = fromOle(m_start);
    const QColor e = fromOle(m_end);
    auto mix = [h](int a, int b, int y) {
        // The band at y = h gets the start colour and the band at y = 0 the end colour. For h =
        // 100, y = 50 and red running from 0 to 200, the red value is 100.
        return int(std::lround(a + double(b - a) * double(h - y) / double(h)));
    };

    QPainter p(&pm);
    for (int y = h; y >= 0; y -= step) {
        const QColor band(mix(s.red(), e.red(), y), mix(s.green(), e.green(), y),
                          mix(s.blue(), e.blue(), y));
        p.fillRect(QRect(0, y - step, w, step), band);
    }

    // The text starts 2 pixels above the bottom, or 20 when a 16-pixel image fills the bottom.
    int textStart = h - 2;
    if (hImageList && IconIndex > 0) {
        hImageList(IconIndex).paint(&p, QRect((w - 16) / 2, h - 18, 16, 16));
        textStart = h - 20;
    }

    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.translate(0, textStart);
    // After the -90 degree rotation the caption reads upward from textStart.
    p.rotate(-90);
    p.drawText(QPoint(0, p.fontMetrics().ascent()), Caption);
}

} // namespace ardovan
