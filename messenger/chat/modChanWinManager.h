#pragma once

#include <QObject>

#include "messenger/chat/ChanWindow.h"
#include "messenger/chat/WindowSlots.h"

namespace telvora {

class ErrorTrap;

// The table of open channel windows: each channel window registers here when it starts and
// leaves when it closes. The open-windows list and the window bar read it by slot. The routing
// of channel traffic to the windows comes with the channel window. One instance per messenger,
// kept by the messenger's context.
class modChanWinManager : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxWindows = WindowSlots<ChanWindow>::Capacity;

    explicit modChanWinManager(ErrorTrap& trap, QObject* parent = nullptr);

    // The window's slot, or -1 when the table is full (after the "too many windows" box).
    qint16 RegisterChan(ChanWindow* window);
    // Takes this very window out; a window that is not in the table changes nothing.
    void UnregisterChan(ChanWindow* window);

    // The window in a slot (null when empty or outside the table) and the number of filled
    // slots; slots 0 to ChanWindowCount() - 1 hold the windows in the order they registered.
    ChanWindow* ChanWindows(int slot) const { return m_windows.at(slot); }
    qint32 ChanWindowCount() const { return m_windows.count(); }

    // For the windows themselves when their unread state changed.
    void requestRefresh() { emit refreshWindows(); }

signals:
    // After every registration and unregistration. The main window connects its
    // RefreshWindows here.
    void refreshWindows();

private:
    ErrorTrap& m_trap;
    WindowSlots<ChanWindow> m_windows;
    bool m_fullBoxOpen = false;
};

} // namespace telvora
