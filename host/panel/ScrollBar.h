#pragma once

#include "host/panel/ScrollBarModel.h"

#include <QTimer>
#include <QWidget>

namespace ardovan {

// The components panel's button bar: one button per page, a frame behind the selected one,
// blinking markers behind the ones that ask for attention, arrows that scroll the strip.
class ScrollBar : public QWidget {
    Q_OBJECT
public:
    explicit ScrollBar(QWidget* parent = nullptr);

    void Reset();
    int Add(const QPixmap& Picture, const QString& ToolTip, const QString& Key = {});
    void SelectItem(int Index);
    void Notify(int Item);
    void UnNotify(int Item);

    const ScrollBarModel& model() const { return m_model; }
    QTimer& tmrBlink() { return m_blink; }
    QTimer& tmrScroll() { return m_scroll; }
    // The same as the timers' ticks, for tests that do not wait for them.
    void blinkTick();
    void scrollTick();
    // Presses (+1 left, -1 right) or releases (0) an arrow.
    void pressArrow(int direction);
    // The widget point of a button's centre.
    QPoint buttonCentre(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void ItemClick(const QString& Key, int Index, const QString& Caption);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* event) override;

private:
    int buttonAtPixel(const QPoint& p) const;

    ScrollBarModel m_model;
    QTimer m_blink;
    QTimer m_scroll;
};

} // namespace ardovan
