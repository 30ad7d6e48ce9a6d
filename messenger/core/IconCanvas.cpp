/*
 * Each canvas is a transparent pixmap with a QPainter opened on it at construction. The shape
 * helpers draw into it, and finish closes the painter and returns the picture, so finish belongs
 * last.
 */
#include "messenger/core/IconCanvas.h"

#include <QPainterPath>

namespace telvora {

namespace {

QPixmap transparent(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

IconCanvas::IconCanvas(int size, bool smooth) : IconCanvas(size, size, smooth) {}

// m_pixmap is declared before m_painter, so the pixmap exists and is cleared before the painter
// opens on it.
IconCanvas::IconCanvas(int width, int height, bool smooth)
    : m_pixmap(transparent(width, height)), m_painter(&m_pixmap) {
    if (smooth)
        m_painter.setRenderHint(QPainter::Antialiasing);
}

void IconCanvas::dot(const QRectF& rect, const QColor& fill, int darker) {
    m_painter.setPen(QPen(fill.darker(darker), 1));
    m_painter.setBrush(fill);
    m_painter.drawEllipse(rect);
}

void IconCanvas::spot(const QRectF& rect, const QColor& fill) {
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(fill);
    m_painter.drawEllipse(rect);
}

void IconCanvas::bubble(const QRectF& box, qreal radius, const QPolygonF& tail, const QPen& pen,
                        const QBrush& fill) {
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    // Points missing from tail read as (0,0), since QPolygonF::value returns a default point past
    // the end.
    path.moveTo(tail.value(0));
    path.lineTo(tail.value(1));
    path.lineTo(tail.value(2));
    m_painter.setPen(pen);
    m_painter.setBrush(fill);
    // simplified merges box and tail into one outline, so no line is drawn where they overlap.
    m_painter.drawPath(path.simplified());
}

void IconCanvas::caption(const QRectF& rect, const QString& text, int pixelSize,
                         const QColor& colour) {
    m_painter.setPen(colour);
    QFont font = m_painter.font();
    font.setBold(true);
    font.setPixelSize(pixelSize);
    m_painter.setFont(font);
    m_painter.drawText(rect, Qt::AlignCenter, text);
}

// The painter must end before the pixmap is handed out; nothing can be drawn after this.
QPixmap IconCanvas::finish() {
    m_painter.end();
    return m_pixmap;
}

} // namespace telvora
