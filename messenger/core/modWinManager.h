#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "messenger/core/PMWindow.h"
#include "messenger/core/WindowSlots.h"

namespace telvora {

class ErrorTrap;

// The table of open private chat windows and the only way into them: incoming private traffic,
// nick changes, quits and joins are routed here to the partner's window, found by nick without
// regard to case; a new window opens when the partner has none. One instance per messenger,
// kept by the messenger's context.
class modWinManager : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxWindows = WindowSlots<PMWindow>::Capacity;

    // Creates and loads a new private window (frmPM); the table then calls its Start.
    using WindowFactory = std::function<PMWindow*()>;

    explicit modWinManager(ErrorTrap& trap, QObject* parent = nullptr);

    void setWindowFactory(WindowFactory factory) { m_factory = std::move(factory); }
    // The sound of a message reaching an open window (the system beep unless replaced).
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    // The window's slot, or -1 when the table is full (after the "too many windows" box).
    qint16 RegisterPM(PMWindow* window);
    void UnregisterPM(PMWindow* window);
    void PMDistribute(const QString& Nick, const QString& Text, const QString& Cmd);
    void StartPM(const QString& Nick);
    void RenamePM(const QString& OldNick, const QString& NewNick);
    void QuitPM(const QString& Nick);
    void EnterPM(const QString& Nick);
    // The server's "no such nick" for Nick, shown in Nick's window when one is open.
    void noSuchNick(const QString& Nick, const QString& ServerText);

    // The window in a slot (null when the slot is empty or outside the table) and the number of
    // filled slots; slots 0 to PMWindowCount() - 1 hold the windows in the order they opened.
    PMWindow* PMWindows(int slot) const { return m_windows.at(slot); }
    quint8 PMWindowCount() const { return static_cast<quint8>(m_windows.count()); }
    // The first slot whose window's nick equals `nick` ignoring case, or -1.
    int findPM(const QString& nick) const;

    // For the windows themselves when their unread state changed: asks for a rebuild of the
    // open-windows list and the window bar.
    void requestRefresh() { emit refreshWindows(); }

signals:
    // After every change of the table. The main window connects its RefreshWindows here, which
    // rebuilds the open-windows list and the window bar.
    void refreshWindows();

private:
    PMWindow* openWindow(const QString& Nick);

    ErrorTrap& m_trap;
    WindowSlots<PMWindow> m_windows;
    WindowFactory m_factory;
    std::function<void()> m_beep;
    bool m_fullBoxOpen = false;
};

} // namespace telvora
