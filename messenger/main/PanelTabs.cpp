/*
 * Swaps the tab widget's bar for one that paints every tab itself, so the look comes from
 * MessengerLook's colours rather than the platform style. Each tab gets a fill (accent when
 * selected, light otherwise), a one-pixel accent border and a centred caption.
 */
#include "messenger/main/PanelTabs.h"

#include <QPainter>
#include <QTabBar>

#include "messenger/core/MessengerLook.h"

namespace telvora {

namespace {

// Pixels between a tab's border and its caption.
constexpr int PaddingX = 7;
constexpr int PaddingY = 3;

class FlatTabBar : public QTabBar {
public:
    explicit FlatTabBar(QWidget* parent) : QTabBar(parent) { setDrawBase(false); }

protected:
    QSize tabSizeHint(int index) const override {
        const QFontMetrics metrics = fontMetrics();
        // Example: a caption 40 pixels wide gives 40 + 2 × (7 + 1) = 56. The extra pixel on each
        // side leaves room for the border drawn in paintEvent.
        return QSize(metrics.horizontalAdvance(tabText(index)) + 2 * (PaddingX + 1),
                     metrics.height() + 2 * (PaddingY + 1));
    }
    // The minimum equals the preferred size, so the bar never squeezes a tab and cuts its caption
    // short.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (int i = 0; i < count(); ++i) {
            const QRect box = tabRect(i);
            const bool selected = i == currentIndex();
            p.fillRect(box, selected ? MessengerLook::accent() : MessengerLook::light());
            p.setPen(MessengerLook::accent());
            // The rectangle is shrunk by one pixel at the right and bottom so the pen's lines stay
            // inside the tab's own box.
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.setPen(selected ? QColor(Qt::white) : MessengerLook::accent());
            p.drawText(box, Qt::AlignCenter | Qt::TextShowMnemonic, tabText(i));
        }
    }
};

} // namespace

PanelTabs::PanelTabs(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new FlatTabBar(this));
}

} // namespace telvora
