#pragma once

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace telvora {

// Where the messenger's small pictures are drawn by hand: a transparent pixmap with a painter on
// it (smoothed unless asked not to), and the shapes more than one icon set draws. Each area keeps
// its own set (MessengerIcons, MailIcons, PanelIcons, WindowBarIcons) and draws it here.
//
// The painter keeps the pen and brush a shape leaves, as a QPainter does: a caller that draws
// on after a shape sets its own.
class IconCanvas {
public:
    explicit IconCanvas(int size = 16, bool smooth = true);
    IconCanvas(int width, int height, bool smooth = true);

    QPainter& painter() { return m_painter; }
    QPainter* operator->() { return &m_painter; }

    // A filled circle or ellipse in `rect` with a 1 pixel outline of `fill` darkened by `darker`
    // (QColor::darker's factor).
    void dot(const QRectF& rect, const QColor& fill, int darker = 160);
    // A filled ellipse in `rect` without an outline.
    void spot(const QRectF& rect, const QColor& fill);
    // A speech bubble: a rounded box and a tail through the three points of `tail`, joined into
    // one outline.
    void bubble(const QRectF& box, qreal radius, const QPolygonF& tail, const QPen& pen,
                const QBrush& fill);
    // `text` in bold letters `pixelSize` pixels high, centred in `rect`.
    void caption(const QRectF& rect, const QString& text, int pixelSize,
                 const QColor& colour = Qt::white);

    // Ends the painting; the picture.
    QPixmap finish();

private:
    QPixmap m_pixmap;
    QPainter m_painter;
};

} // namespace telvora
