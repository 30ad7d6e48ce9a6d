#include "messenger/core/modTopMost.h"

#include <QWidget>

namespace telvora::modTopMost {

void SetTopMost(QWidget* window, bool onTop) {
    if (!window || !window->isWindow())
        return;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window's flags hides it and may move it: put both back.
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) {
        window->setGeometry(geometry);
        window->show();
    }
}

} // namespace telvora::modTopMost
