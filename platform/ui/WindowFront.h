#pragma once

class QWidget;

namespace platform::ui {

// Showing the program's own top-level windows again, and who gets the keyboard when they show.
// A window the member asks for comes back whatever state he left it in and takes the
// foreground; a window that opens for something that arrived shows behind the one he types in.
class WindowFront {
public:
    // Shows `window`: a hidden one becomes visible, a minimised one comes back in the size it
    // had (maximised when it was). It is not raised nor activated here.
    static void showRestored(QWidget* window);
    // showRestored, then raised above the other windows and made the active window.
    static void bringToFront(QWidget* window);
    // Shows a hidden `window` without taking the keyboard from the window that has it: Qt does
    // not activate it, and the window manager is told not to focus it when it maps it
    // (_NET_WM_USER_TIME 0). Only this show: a later show of the same window takes the keyboard
    // again. A window already shown, minimised or not, is left as it is.
    static void showInBackground(QWidget* window);
    // For a window that comes unasked but must be seen (an offer, a server's answer): shown, a
    // minimised one restored as with showRestored, yet without the keyboard as with
    // showInBackground, and raised above the other windows, not activated.
    static void showOnTopInBackground(QWidget* window);
};

} // namespace platform::ui
