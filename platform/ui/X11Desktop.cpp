#include "platform/ui/X11Desktop.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// After Qt: Xlib's macros (None, Bool, Status) would clash with names in Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::ui {

namespace {

// Windows of other programs may vanish at any moment between two requests. Their errors are
// expected and must not reach Xlib's default handler, which ends the process.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : m_display(display) {
        XSync(m_display, False);
        m_previous = XSetErrorHandler(&ignore);
    }
    ~ErrorTrap() {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }

    Display* m_display;
    XErrorHandler m_previous = nullptr;
};

// How deep to look under a root child for the client window a reparenting window manager put
// into its frame.
constexpr int ClientSearchDepth = 3;

} // namespace

X11Desktop::X11Desktop(_XDisplay* display, qint64 ownPid, const QList<quint64>& ownWindows)
    : m_display(display), m_ownPid(ownPid), m_ownWindows(ownWindows.begin(), ownWindows.end()) {}

_XDisplay* X11Desktop::qtDisplay() {
    if (!qGuiApp)
        return nullptr;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->display();
    return nullptr;
}

unsigned long X11Desktop::atom(const char* name) {
    return XInternAtom(m_display, name, False);
}

// Reads a list property of 32-bit items (windows, atoms, cardinals). Returns an empty list when
// the window has no such property; present tells an empty list from a missing one.
QList<unsigned long> X11Desktop::windowListProperty(unsigned long window, const char* name,
                                                    unsigned long type, bool* present) {
    QList<unsigned long> items;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(m_display, window, atom(name), 0, 65536, False, type,
                                          &actualType, &format, &count, &after, &data);
    if (present)
        *present = status == Success && actualType == type && format == 32;
    if (status == Success && data && format == 32 && actualType == type) {
        // Xlib hands 32-bit items back as longs.
        const long* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            items << static_cast<unsigned long>(values[i]);
    }
    if (data)
        XFree(data);
    return items;
}

// A window manager announces itself by a check window that names itself; a stale property left
// behind by one that has gone points to a window that no longer exists or names another.
bool X11Desktop::hasWindowManager() {
    ErrorTrap trap(m_display);
    const Window root = DefaultRootWindow(m_display);
    const QList<unsigned long> check =
        windowListProperty(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.isEmpty())
        return false;
    const QList<unsigned long> self =
        windowListProperty(check.first(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !self.isEmpty() && self.first() == check.first();
}

unsigned long X11Desktop::clientOf(unsigned long window, int depth) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool hasState =
        XGetWindowProperty(m_display, window, atom("WM_STATE"), 0, 0, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        type != None;
    if (data)
        XFree(data);
    if (hasState || depth == 0)
        return hasState ? window : None;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    Window found = None;
    if (XQueryTree(m_display, window, &rootReturn, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && found == None; ++i)
            found = clientOf(children[i], depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

QList<quint64> X11Desktop::topLevelWindows() {
    ErrorTrap trap(m_display);
    const Window root = DefaultRootWindow(m_display);
    const bool managed = hasWindowManager();

    QList<unsigned long> candidates;
    bool fromClientList = false;
    if (managed)
        candidates = windowListProperty(root, "_NET_CLIENT_LIST", XA_WINDOW, &fromClientList);

    if (!fromClientList) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(m_display, root, &rootReturn, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(m_display, children[i], &a))
                    continue;
                // Menus and tooltips bypass the window manager; they are nobody's top level.
                if (a.map_state != IsViewable || a.override_redirect || a.c_class != InputOutput)
                    continue;
                // Under a frame of a window manager without the client list, act on the client.
                const Window client = clientOf(children[i], ClientSearchDepth);
                candidates << (client != None ? client : children[i]);
            }
        }
        if (children)
            XFree(children);
    }

    const Atom dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    const Atom desktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    QList<quint64> windows;
    for (unsigned long w : candidates) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_display, w, &a) || a.c_class != InputOutput)
            continue;
        // X has no empty window; the 1x1 windows toolkits keep for themselves are the nearest.
        if (a.width <= 1 || a.height <= 1)
            continue;
        const QList<unsigned long> types = windowListProperty(w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (types.contains(dock) || types.contains(desktop))
            continue;
        windows << w;
    }
    return windows;
}

QList<QRect> X11Desktop::dockAreas() {
    ErrorTrap trap(m_display);
    const Window root = DefaultRootWindow(m_display);
    // The tray's holder: the root child above the owner of the screen's tray selection.
    const QByteArray trayName = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(m_display));
    Window trayTop = None;
    for (Window w = XGetSelectionOwner(m_display, atom(trayName.constData())); w != None;) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(m_display, w, &rootReturn, &parent, &children, &n))
            break;
        if (children)
            XFree(children);
        if (parent == root) {
            trayTop = w;
            break;
        }
        w = parent;
    }

    const Atom dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    QList<QRect> areas;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(m_display, root, &rootReturn, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(m_display, children[i], &a) || a.map_state != IsViewable ||
                a.override_redirect || a.c_class != InputOutput)
                continue;
            // A dock may sit in a frame of the window manager, without decoration.
            const Window client = clientOf(children[i], ClientSearchDepth);
            if (children[i] != trayTop && !windowListProperty(client != None ? client : children[i],
                                                              "_NET_WM_WINDOW_TYPE", XA_ATOM)
                                               .contains(dock))
                continue;
            areas << QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
        }
    }
    if (children)
        XFree(children);
    return areas;
}

bool X11Desktop::isMinimized(unsigned long window) {
    const QList<unsigned long> state = windowListProperty(window, "WM_STATE", atom("WM_STATE"));
    if (!state.isEmpty() && state.first() == IconicState)
        return true;
    return windowListProperty(window, "_NET_WM_STATE", XA_ATOM)
        .contains(atom("_NET_WM_STATE_HIDDEN"));
}

bool X11Desktop::isOwn(unsigned long window) {
    if (m_ownWindows.contains(window))
        return true;
    const QList<unsigned long> pid = windowListProperty(window, "_NET_WM_PID", XA_CARDINAL);
    return !pid.isEmpty() && qint64(pid.first()) == m_ownPid;
}

bool X11Desktop::listsProtocol(unsigned long window, const char* protocol) {
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(m_display, window, &protocols, &count)) {
        const Atom wanted = atom(protocol);
        for (int i = 0; i < count && !found; ++i)
            found = protocols[i] == wanted;
    }
    if (protocols)
        XFree(protocols);
    return found;
}

void X11Desktop::sendClientMessage(unsigned long target, unsigned long window, unsigned long type,
                                   const QList<long>& data, long mask) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < data.size() && i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(m_display, target, False, mask, &event);
}

int X11Desktop::minimizeAll(const QList<quint64>& keep) {
    ErrorTrap trap(m_display);
    int asked = 0;
    for (quint64 w : topLevelWindows()) {
        if (keep.contains(w) || isMinimized(w))
            continue;
        // The ICCCM request (WM_CHANGE_STATE to the root); the window manager does the rest.
        if (XIconifyWindow(m_display, w, DefaultScreen(m_display)))
            ++asked;
    }
    XFlush(m_display);
    return asked;
}

int X11Desktop::closeOtherWindows() {
    ErrorTrap trap(m_display);
    const Window root = DefaultRootWindow(m_display);
    const bool viaManager =
        hasWindowManager() &&
        windowListProperty(root, "_NET_SUPPORTED", XA_ATOM).contains(atom("_NET_CLOSE_WINDOW"));
    const long rootMask = SubstructureRedirectMask | SubstructureNotifyMask;
    int asked = 0;
    for (quint64 w : topLevelWindows()) {
        if (isOwn(w))
            continue;
        if (viaManager) {
            // Source 2: a direct user action, as from a pager.
            sendClientMessage(root, w, atom("_NET_CLOSE_WINDOW"), {CurrentTime, 2}, rootMask);
            ++asked;
        } else if (listsProtocol(w, "WM_DELETE_WINDOW")) {
            sendClientMessage(w, w, atom("WM_PROTOCOLS"),
                              {long(atom("WM_DELETE_WINDOW")), CurrentTime}, NoEventMask);
            ++asked;
        }
        // A window that cannot be asked is left alone: we never kill another program.
    }
    XFlush(m_display);
    return asked;
}

} // namespace platform::ui
