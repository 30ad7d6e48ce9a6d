/*
 * Puts a ScrollBarModel on screen and feeds it input. The model keeps every position in twips, and
 * the widget converts at 15 twips per pixel in both directions. Two timers drive the model's
 * blinking and arrow scrolling, and each stops itself when its model tick reports nothing left to
 * do. Mouse presses become arrow presses or selections, and selections are re-emitted as
 * ItemClick. paintEvent draws the model's current state and never changes it.
 */
#include "host/panel/ScrollBar.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace ardovan {

namespace {

constexpr int TwipsPerPixel = 15;
// Integer division truncates; the layout constants divide exactly: 615 → 41, 255 → 17, 480 → 32,
// 495 → 33.
int px(int twips) {
    return twips / TwipsPerPixel;
}
int tw(int pixels) {
    return pixels * TwipsPerPixel;
}

// The bar's colours (&H00BBGGRR in the original palette).
const QColor Background(0xAF, 0xB5, 0xF3);
// Drawn along the widget's top pixel row; the clip and arrow parts start below it at y = 1.
const QColor TopLine(0x66, 0x83, 0xE6);
const QColor ArrowBar(0x7D, 0x88, 0xEC);
const QColor FrameBorder(0x1E, 0x57, 0xC7);
const QColor FrameFill(0x7B, 0xA2, 0xE7);
const QColor MarkerBorder(0x7D, 0x88, 0xEC);
const QColor MarkerFill(0xEA, 0xF2, 0xF9);

} // namespace

ScrollBar::ScrollBar(QWidget* parent) : QWidget(parent) {
    // The height is fixed at 41 px. Mouse tracking delivers MouseMove events with no button held,
    // so event() can switch the cursor on hover.
    setFixedHeight(px(ScrollBarModel::Height));
    setMouseTracking(true);
    // Each tick toggles every blinking marker, so a marker is shown for half a second and hidden
    // for half a second.
    m_blink.setInterval(500);
    // The scroll timer of the original ran as fast as the system timer allowed, about 64 ticks
    // a second; 15 ms keeps that pace instead of racing at 1 ms.
    m_scroll.setInterval(15);
    connect(&m_blink, &QTimer::timeout, this, &ScrollBar::blinkTick);
    connect(&m_scroll, &QTimer::timeout, this, &ScrollBar::scrollTick);
    // The model starts from the width the widget has now; resizeEvent keeps the two in step after
    // that.
    m_model.setControlWidth(tw(width()));
}

QSize ScrollBar::sizeHint() const {
    return QSize(400, px(ScrollBarModel::Height));
}

void ScrollBar::Reset() {
    m_model.reset();
    update();
}

int ScrollBar::Add(const QPixmap& Picture, const QString& ToolTip, const QString& Key) {
    const int index = m_model.add(Picture, ToolTip, Key);
    update();
    return index;
}

void ScrollBar::SelectItem(int Index) {
    // An out-of-range index returns a Click with index -1, so nothing repaints and no signal goes
    // out.
    const ScrollBarModel::Click click = m_model.selectItem(Index);
    if (click.index < 0)
        return;
    update();
    Q_EMIT ItemClick(click.key, click.index, click.caption);
}

void ScrollBar::Notify(int Item) {
    m_model.notify(Item);
    // The timer is started only when at least one marker blinks. QTimer::start restarts a timer
    // that is already running.
    if (m_model.anyBlinking())
        m_blink.start();
    update();
}

void ScrollBar::UnNotify(int Item) {
    m_model.unNotify(Item);
    update();
}

void ScrollBar::blinkTick() {
    // After UnNotify clears the last blinking item, the next tick returns false and stops the
    // timer.
    if (!m_model.blinkTick())
        m_blink.stop();
    update();
}

void ScrollBar::scrollTick() {
    if (!m_model.scrollTick())
        m_scroll.stop();
    update();
}

void ScrollBar::pressArrow(int direction) {
    if (direction == 0) {
        // release also resets the speed to StartSpeed, so every new press starts slowly; press
        // itself leaves the speed alone.
        m_model.release();
        m_scroll.stop();
        return;
    }
    m_model.press(direction);
    m_scroll.start();
}

QPoint ScrollBar::buttonCentre(int index) const {
    const auto& item = m_model.item(index);
    // Example: strip left 255 + button left 120 + half a button 240 = 615 twips = 41 px.
    return QPoint(px(m_model.stripLeft() + item.left + ScrollBarModel::ButtonSize / 2),
                  height() / 2);
}

int ScrollBar::buttonAtPixel(const QPoint& p) const {
    const int arrow = px(ScrollBarModel::ArrowWidth);
    // Points over either arrow part never hit a button, even where the strip runs underneath it.
    // Other points are converted to twips relative to the strip.
    if (p.x() < arrow || p.x() >= width() - arrow)
        return -1;
    return m_model.buttonAt(tw(p.x()) - m_model.stripLeft(), tw(p.y()));
}

void ScrollBar::mousePressEvent(QMouseEvent* event) {
    const int arrow = px(ScrollBarModel::ArrowWidth);
    const int x = int(event->position().x());
    if (x < arrow) {
        pressArrow(+1);
        return;
    }
    if (x >= width() - arrow) {
        pressArrow(-1);
        return;
    }
    const int index = buttonAtPixel(event->position().toPoint());
    if (index >= 0)
        SelectItem(index);
}

void ScrollBar::mouseReleaseEvent(QMouseEvent*) {
    // Only a press that started scrolling needs a release, which stops the scroll timer.
    if (m_model.scrollDirection() != 0)
        pressArrow(0);
}

void ScrollBar::resizeEvent(QResizeEvent*) {
    // Widening can stretch the strip to fill the control; see ScrollBarModel::setControlWidth.
    m_model.setControlWidth(tw(width()));
}

bool ScrollBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = buttonAtPixel(help->pos());
        // The caption is HTML-escaped, so a ToolTip containing "<b>" shows those characters
        // literally instead of formatting the text.
        if (index >= 0)
            QToolTip::showText(help->globalPos(), m_model.item(index).toolTip.toHtmlEscaped(),
                               this);
        else
            QToolTip::hideText();
        // Returning true consumes the event, so QWidget's own tooltip handling does not run as
        // well.
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        setCursor(buttonAtPixel(move->position().toPoint()) >= 0 ? Qt::PointingHandCursor
                                                                 : Qt::ArrowCursor);
    }
    return QWidget::event(event);
}

void ScrollBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Background);
    p.setPen(TopLine);
    p.drawLine(0, 0, width(), 0);

    const int arrow = px(ScrollBarModel::ArrowWidth);
    const int button = px(ScrollBarModel::ButtonSize);
    const int frame = px(ScrollBarModel::FrameSize);
    // (41 − 32) / 2 = 4 px from the top. The frame offset (33 − 32) / 2 truncates to 0, so
    // frameRect starts at the button's corner and is 1 px larger.
    const int top = (height() - button) / 2;

    p.save();
    // The clip keeps buttons off the arrow parts and off the top line while the strip scrolls
    // under them.
    p.setClipRect(arrow, 1, width() - 2 * arrow, height() - 1);
    for (int i = 0; i < m_model.itemCount(); ++i) {
        const auto& item = m_model.item(i);
        if (!item.visible)
            continue;
        const int left = px(m_model.stripLeft() + item.left);
        const QRect frameRect(left - (frame - button) / 2, top - (frame - button) / 2, frame,
                              frame);
        // The marker is drawn first, so the selection frame covers it; selectItem also clears the
        // marker of the item it selects.
        if (item.markerVisible) {
            p.setPen(MarkerBorder);
            p.setBrush(MarkerFill);
            p.drawRoundedRect(frameRect, 6, 6);
        }
        if (i == m_model.selected()) {
            p.setPen(FrameBorder);
            p.setBrush(FrameFill);
            p.drawRect(frameRect);
        }
        if (!item.picture.isNull())
            p.drawPixmap(QRect(left, top, button, button), item.picture);
    }
    p.restore();

    // The arrow parts: a bar with a triangle glyph at each end.
    p.setPen(Qt::NoPen);
    for (const bool leftSide : {true, false}) {
        const QRect part(leftSide ? 0 : width() - arrow, 1, arrow, height() - 1);
        p.fillRect(part, Background);
        // With a 40 px part, adjusted(2, 34, −2, −2) leaves a bar 4 px high and 13 px wide near
        // the bottom.
        p.fillRect(part.adjusted(2, part.height() - 6, -2, -2), ArrowBar);
        QPainterPath tri;
        const QPointF c = part.center();
        const qreal s = 5;
        // The left glyph has its tip at c.x − 5, so it points left. Both glyphs sit 2 px above the
        // centre, clear of the bar.
        if (leftSide) {
            tri.moveTo(c.x() - s, c.y() - 2);
            tri.lineTo(c.x() + s / 2, c.y() - s - 2);
            tri.lineTo(c.x() + s / 2, c.y() + s - 2);
        } else {
            tri.moveTo(c.x() + s, c.y() - 2);
            tri.lineTo(c.x() - s / 2, c.y() - s - 2);
            tri.lineTo(c.x() - s / 2, c.y() + s - 2);
        }
        tri.closeSubpath();
        p.setBrush(ArrowBar);
        p.drawPath(tri);
    }
}

} // namespace ardovan
