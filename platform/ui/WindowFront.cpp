#include "platform/ui/WindowFront.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace platform::ui {

namespace {

// The native window's own copy of Qt::WA_ShowWithoutActivating, which the window system reads
// when it maps the window (on X11: _NET_WM_USER_TIME 0, and the window manager leaves the focus).
constexpr char NoActivationFlag[] = "_q_showWithoutActivating";

} // namespace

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
    // The attribute reaches the native window only when that is created, and the window system
    // reads the native window's flag at every show after: a window created for this show would
    // keep showing without the keyboard for good. So the flag is set for this show and taken
    // off the native window again after it.
    const bool was = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (QWindow* native = window->windowHandle())
        native->setProperty(NoActivationFlag, true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, was);
    if (QWindow* native = window->windowHandle())
        native->setProperty(NoActivationFlag, was ? QVariant(true) : QVariant());
}

void WindowFront::showOnTopInBackground(QWidget* window) {
    if (!window)
        return;
    // A minimised window must not stay an icon only. It is mapped anew, as a hidden one is, so
    // that the window manager sees the request not to focus it.
    if (window->isMinimized()) {
        window->hide();
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    showInBackground(window);
    // The window manager puts a window that does not take the focus below the one that has it.
    window->raise();
}

} // namespace platform::ui
