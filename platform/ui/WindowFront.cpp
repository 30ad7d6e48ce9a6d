#include "platform/ui/WindowFront.h"

#include <QWidget>

namespace platform::ui {

void WindowFront::showRestored(QWidget* window) {
    if (!window)
        return;
    // Only the minimised flag goes: a window maximised before it was minimised stays maximised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
}

void WindowFront::bringToFront(QWidget* window) {
    if (!window)
        return;
    showRestored(window);
    window->raise();
    window->activateWindow();
}

void WindowFront::showInBackground(QWidget* window) {
    if (!window || window->isVisible())
        return;
    // For this one show: later shows the member asks for activate it as usual.
    const bool was = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, was);
}

} // namespace platform::ui
