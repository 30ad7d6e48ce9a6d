#pragma once

#include <QList>
#include <QRect>
#include <QSet>
#include <QtGlobal>

// Xlib's own name for a connection; Xlib.h itself stays out of our headers (its macros clash
// with Qt's).
struct _XDisplay;

namespace platform::ui {

// Other programs' windows on an X11 desktop, reached through the window manager's standard
// hints (EWMH, ICCCM) on a connection someone else owns: Qt's, or a test's own.
class X11Desktop {
public:
    // ownPid and ownWindows tell this process's windows apart: by _NET_WM_PID, or by id for
    // windows that carry no process id.
    X11Desktop(_XDisplay* display, qint64 ownPid, const QList<quint64>& ownWindows = {});

    // Qt's connection when the application runs on X11; null on any other platform.
    static _XDisplay* qtDisplay();

    // The visible top-level client windows that have a size: the window manager's client list
    // when one runs, else the root's viewable children. Docks and the desktop window are the
    // desktop's own and never listed.
    QList<quint64> topLevelWindows();
    // Asks for every listed window that is not minimised yet to be minimised, ours included
    // except those in `keep`. Returns how many were asked.
    int minimizeAll(const QList<quint64>& keep = {});
    // Asks every listed window of another process to close, without waiting for it. Returns
    // how many were asked.
    int closeOtherWindows();

    bool hasWindowManager();

    // Where docks sit on the screen (panels and the notification area: windows of the dock type,
    // and the window that holds the tray, whatever its type), in screen pixels. Shown ones only.
    QList<QRect> dockAreas();

private:
    unsigned long atom(const char* name);
    QList<unsigned long> windowListProperty(unsigned long window, const char* name,
                                            unsigned long type, bool* present = nullptr);
    bool isMinimized(unsigned long window);
    bool isOwn(unsigned long window);
    // The client window (the one with WM_STATE) at or below `window`, `depth` levels deep at
    // most: a reparenting window manager puts clients into frames. None when there is none.
    unsigned long clientOf(unsigned long window, int depth);
    bool listsProtocol(unsigned long window, const char* protocol);
    void sendClientMessage(unsigned long target, unsigned long window, unsigned long type,
                           const QList<long>& data, long mask);

    _XDisplay* m_display;
    qint64 m_ownPid;
    QSet<quint64> m_ownWindows;
};

} // namespace platform::ui
