// Minimise All and Exit All against real X clients on a private Xvfb. The program under test
// runs offscreen, so the tests hand the desktop layer a connection of their own. The other
// programs are this binary started again in a helper role (plain Xlib, no Qt):
//   window           a window with _NET_WM_PID that closes on WM_DELETE_WINDOW
//   window-nopid     the same without _NET_WM_PID
//   window-nodelete  a window that does not take WM_DELETE_WINDOW
//   wm               a small window manager honouring the standard hints: client list,
//                    WM_CHANGE_STATE to iconic, _NET_CLOSE_WINDOW passed on as WM_DELETE_WINDOW
// Helpers print their window id (or "ready") once mapped, then one line for every request
// they hear, and "sync" for the test's marker message, which tells the test that everything
// sent before it has been seen.

#include "platform/ui/X11Desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSet>

#include "tests/support/QtPrinters.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

// After Qt and GoogleTest: Xlib's macros clash with names in their headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Window ids in failure messages.
inline void PrintTo(const QSet<quint64>& ids, std::ostream* os) {
    *os << "{ ";
    // A QSet iterates in no sorted order, so the ids in a failure message can come in any order.
    for (quint64 id : ids)
        *os << id << ' ';
    *os << '}';
}

namespace {

// Its value picks the helper role at start-up; when it is unset or empty, the binary runs as the
// test program.
constexpr char HelperVariable[] = "ARDOVAN_X11_HELPER";
// The marker message's type; both helper kinds print "sync" on receiving it and nothing else.
constexpr char SyncAtom[] = "_ARDOVAN_TEST_SYNC";

// Flushes after each line because the test reads the helper's output through a pipe, line by line;
// stdio would otherwise hold the line in its buffer.
void say(const char* format, unsigned long value = 0) {
    std::printf(format, value);
    std::fflush(stdout);
}

// Gives "None" for atom 0 and "?" when the server returns no name.
std::string atomName(Display* d, Atom a) {
    if (a == None)
        return "None";
    char* name = XGetAtomName(d, a);
    std::string s = name ? name : "?";
    if (name)
        XFree(name);
    return s;
}

// Replaces the property with count 32-bit items. Xlib takes format-32 data as an array of long,
// which is why the values are longs, also for ATOM and WINDOW types.
void setCardinals(Display* d, Window w, const char* property, Atom type, const long* values,
                  int count) {
    XChangeProperty(d, w, XInternAtom(d, property, False), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), count);
}

// Returns 3 without a display, and 0 only after destroying its window on WM_DELETE_WINDOW;
// otherwise it loops until the test kills it.
int runWindow(bool withPid, bool takesDelete) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 3;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 20, 200, 150, 0, 0, 0xffffff);
    XStoreName(d, w, "helper");
    if (withPid) {
        const long pid = long(getpid());
        setCardinals(d, w, "_NET_WM_PID", XA_CARDINAL, &pid, 1);
    }
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    if (takesDelete)
        XSetWMProtocols(d, w, &deleteWindow, 1);
    // StructureNotify brings the MapNotify; under the wm helper the window is mapped, and its id
    // printed, only once the window manager has mapped it.
    XSelectInput(d, w, StructureNotifyMask);
    XMapWindow(d, w);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom sync = XInternAtom(d, SyncAtom, False);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        // This first line is what Helper keeps as first() and turns into window().
        if (e.type == MapNotify && e.xmap.window == w)
            say("%lu\n", w);
        if (e.type != ClientMessage)
            continue;
        if (e.xclient.message_type == sync) {
            say("sync\n");
            continue;
        }
        // Any other client message is printed as its type and first data word, for example "client
        // WM_PROTOCOLS WM_DELETE_WINDOW", the line the test compares.
        std::printf("client %s %s\n", atomName(d, e.xclient.message_type).c_str(),
                    atomName(d, Atom(e.xclient.data.l[0])).c_str());
        std::fflush(stdout);
        // Only WM_DELETE_WINDOW ends the helper, and only when it took the protocol;
        // window-nodelete prints the message and stays.
        if (takesDelete && e.xclient.message_type == protocols &&
            Atom(e.xclient.data.l[0]) == deleteWindow) {
            XDestroyWindow(d, w);
            XCloseDisplay(d);
            return 0;
        }
    }
}

int runWindowManager() {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 3;
    const Window root = DefaultRootWindow(d);
    auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
    // Selecting SubstructureRedirect on the root makes map and configure requests of other clients
    // come here; XSync gets it to the server before "ready" is printed.
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);

    // An off-screen 1x1 check window that points to itself, referenced from the root as well, as
    // the standard hints ask; this pair is what announces a window manager.
    const Window check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    const long checkId = long(check);
    setCardinals(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &checkId, 1);
    setCardinals(d, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &checkId, 1);
    // Five atoms, matching the count passed below.
    const long supported[] = {long(atom("_NET_CLIENT_LIST")), long(atom("_NET_CLOSE_WINDOW")),
                              long(atom("_NET_SUPPORTING_WM_CHECK")), long(atom("_NET_WM_STATE")),
                              long(atom("_NET_WM_STATE_HIDDEN"))};
    setCardinals(d, root, "_NET_SUPPORTED", XA_ATOM, supported, 5);

    // clients holds the managed windows in map order and is published as _NET_CLIENT_LIST; iconic
    // holds the windows this helper unmapped itself to iconify them.
    std::vector<long> clients;
    std::vector<long> iconic;
    auto publish = [&] {
        setCardinals(d, root, "_NET_CLIENT_LIST", XA_WINDOW, clients.data(), int(clients.size()));
    };
    // WM_STATE gets the state and no icon window; _NET_WM_STATE holds HIDDEN when iconic and is
    // emptied otherwise.
    auto setState = [&](Window w, long state) {
        const long value[] = {state, long(None)};
        setCardinals(d, w, "WM_STATE", atom("WM_STATE"), value, 2);
        const long hidden = long(atom("_NET_WM_STATE_HIDDEN"));
        setCardinals(d, w, "_NET_WM_STATE", XA_ATOM, &hidden, state == IconicState ? 1 : 0);
    };
    auto forget = [&](Window w) {
        std::erase(clients, long(w));
        std::erase(iconic, long(w));
        publish();
    };
    // Publishes the empty list first, so the property exists before any client maps.
    publish();
    XSync(d, False);
    say("ready\n");

    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
        // A window mapped again leaves the iconic list, is added to clients only once, is marked
        // normal and only then mapped.
        case MapRequest: {
            const Window w = e.xmaprequest.window;
            std::erase(iconic, long(w));
            if (std::find(clients.begin(), clients.end(), long(w)) == clients.end())
                clients.push_back(long(w));
            setState(w, NormalState);
            publish();
            XMapWindow(d, w);
            break;
        }
        // Passed on unchanged with the client's own mask, so a client's geometry requests take
        // effect as asked.
        case ConfigureRequest: {
            XWindowChanges c{};
            c.x = e.xconfigurerequest.x;
            c.y = e.xconfigurerequest.y;
            c.width = e.xconfigurerequest.width;
            c.height = e.xconfigurerequest.height;
            c.border_width = e.xconfigurerequest.border_width;
            c.sibling = e.xconfigurerequest.above;
            c.stack_mode = e.xconfigurerequest.detail;
            XConfigureWindow(d, e.xconfigurerequest.window,
                             unsigned(e.xconfigurerequest.value_mask), &c);
            break;
        }
        case UnmapNotify:
            // Our own unmapping for an iconify keeps the client; the client's own withdraws it.
            if (std::find(iconic.begin(), iconic.end(), long(e.xunmap.window)) == iconic.end())
                forget(e.xunmap.window);
            break;
        // A destroyed window leaves both lists, iconic or not.
        case DestroyNotify:
            forget(e.xdestroywindow.window);
            break;
        case ClientMessage: {
            const Window w = e.xclient.window;
            // The test's marker reaches this helper only because the test sends it to the root
            // with the substructure masks.
            if (e.xclient.message_type == atom(SyncAtom)) {
                say("sync\n");
            } else if (e.xclient.message_type == atom("WM_CHANGE_STATE") &&
                       e.xclient.data.l[0] == IconicState) {
                say("iconify %lu\n", w);
                iconic.push_back(long(w));
                setState(w, IconicState);
                XUnmapWindow(d, w);
            } else if (e.xclient.message_type == atom("_NET_CLOSE_WINDOW")) {
                say("close %lu\n", w);
                Atom* protocols = nullptr;
                int count = 0;
                bool takesDelete = false;
                if (XGetWMProtocols(d, w, &protocols, &count))
                    for (int i = 0; i < count; ++i)
                        takesDelete |= protocols[i] == atom("WM_DELETE_WINDOW");
                if (protocols)
                    XFree(protocols);
                if (takesDelete) {
                    XEvent m{};
                    m.xclient.type = ClientMessage;
                    m.xclient.window = w;
                    m.xclient.message_type = atom("WM_PROTOCOLS");
                    m.xclient.format = 32;
                    m.xclient.data.l[0] = long(atom("WM_DELETE_WINDOW"));
                    m.xclient.data.l[1] = CurrentTime;
                    // With an empty event mask the event goes to the client that created the
                    // window, here the window helper.
                    XSendEvent(d, w, False, NoEventMask, &m);
                }
            }
            break;
        }
        default:
            break;
        }
        XFlush(d);
    }
}

// Runs before main when this binary was started as a helper, and never returns then.
int runHelperIfAsked() {
    // Unset or empty, it returns 0 and the binary goes on as the test program.
    const char* role = std::getenv(HelperVariable);
    if (!role || !*role)
        return 0;
    // An unknown role ends the helper with exit code 2.
    int code = 2;
    if (!std::strcmp(role, "window"))
        code = runWindow(true, true);
    else if (!std::strcmp(role, "window-nopid"))
        code = runWindow(false, true);
    else if (!std::strcmp(role, "window-nodelete"))
        code = runWindow(true, false);
    else if (!std::strcmp(role, "wm"))
        code = runWindowManager();
    // _Exit runs no destructors and no atexit handlers, so stdout is flushed by hand first.
    std::fflush(stdout);
    std::_Exit(code);
}

// Initialising a namespace-scope constant with this call runs it during static initialisation,
// before GoogleTest's main.
[[maybe_unused]] const int helperRole = runHelperIfAsked();

// One helper program on the test's display.
class Helper {
public:
    // Blocks until the helper prints its first line, ends, or ten seconds pass.
    Helper(const QString& display, const char* role) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QString::fromLatin1(HelperVariable), QString::fromLatin1(role));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Were the role not seen, the binary would only list its tests.
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_list_tests")});
        m_first = nextLine();
    }
    // The window-nodelete helper and the wm helper never end by themselves; they are killed here.
    ~Helper() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The window id, or "ready" for the window manager.
    QString first() const { return m_first; }
    // toULong gives 0 for "ready" or an empty line, which the tests' checks against 0 catch.
    Window window() const { return Window(m_first.toULong()); }
    // Returns an empty string when the wait runs out or the process ends with nothing left to
    // read; the result of waitUntil is not checked.
    QString nextLine(int timeoutMs = 10000) {
        testsupport::waitUntil(
            [&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
            timeoutMs);
        return QString::fromLatin1(m_process.readLine()).trimmed();
    }
    // Every line up to the marker the test sent after its requests.
    QStringList linesUntilSync() {
        // Stops at "sync" or at an empty line, so a helper that has exited or stays silent ends
        // the list after one timeout at most.
        QStringList lines;
        for (QString line = nextLine(); !line.isEmpty() && line != QLatin1String("sync");
             line = nextLine())
            lines << line;
        return lines;
    }
    // True only for exit code 0, which runWindow returns only after WM_DELETE_WINDOW.
    bool exitedCleanly(int timeoutMs = 10000) {
        testsupport::waitUntil([&] { return m_process.state() == QProcess::NotRunning; },
                               timeoutMs);
        return m_process.state() == QProcess::NotRunning &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
    QString m_first;
};

// Lets unique_ptr close the connection with XCloseDisplay.
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

class X11DesktopTest : public ::testing::Test {
protected:
    // Set before the early skip, as TearDown restores it in every case; returning 0 drops the
    // error, where Xlib's default handler would end the process.
    void SetUp() override {
        // Windows of the helpers go away under the test's feet; asking after them is no error.
        m_previousHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // TearDown still runs after a skip in SetUp; resetting an empty display pointer calls no
        // closer.
        if (testsupport::XvfbServer::program().isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        m_xvfb = std::make_unique<testsupport::XvfbServer>();
        ASSERT_TRUE(m_xvfb->isRunning()) << m_xvfb->errorString().toStdString();
        // A connection of the test's own, since Qt's platform in this program is offscreen.
        m_display.reset(XOpenDisplay(m_xvfb->display().toLatin1().constData()));
        ASSERT_TRUE(m_display) << "cannot connect to " << m_xvfb->display().toStdString();
    }

    void TearDown() override {
        m_display.reset();
        XSetErrorHandler(m_previousHandler);
    }

    Display* d() const { return m_display.get(); }
    QString name() const { return m_xvfb->display(); }

    // A window of this process, mapped unless told otherwise.
    Window ownWindow(bool withPid, int width = 120, int height = 90, bool map = true,
                     bool overrideRedirect = false) {
        // Override-redirect windows bypass the window manager; the test uses one as a window that
        // is not a top-level client.
        XSetWindowAttributes a{};
        a.override_redirect = overrideRedirect;
        const Window w =
            XCreateWindow(d(), DefaultRootWindow(d()), 5, 5, unsigned(width), unsigned(height), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
        // This process's pid lets X11Desktop tell the window as its own without a list of ids.
        if (withPid) {
            const long pid = long(QCoreApplication::applicationPid());
            setCardinals(d(), w, "_NET_WM_PID", XA_CARDINAL, &pid, 1);
        }
        if (map)
            XMapWindow(d(), w);
        // XSync makes the window exist, and be mapped, on the server before X11Desktop looks.
        XSync(d(), False);
        return w;
    }

    // Sent on the same connection X11Desktop uses, so the marker reaches the helper after all
    // requests sent before it. To the root it needs the substructure masks to reach the wm helper;
    // to a helper's window the empty mask sends it to that helper.
    void sendSync(Window target) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = XInternAtom(d(), SyncAtom, False);
        e.xclient.format = 32;
        const bool toRoot = target == DefaultRootWindow(d());
        XSendEvent(d(), target, False,
                   toRoot ? SubstructureRedirectMask | SubstructureNotifyMask : NoEventMask, &e);
        XFlush(d());
    }

    // The first word of WM_STATE, or -1 when the property is absent or unreadable.
    long wmState(Window w) {
        const Atom state = XInternAtom(d(), "WM_STATE", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty(d(), w, state, 0, 2, False, state, &type, &format, &count, &after,
                               &data) == Success &&
            data && count > 0)
            value = reinterpret_cast<const long*>(data)[0];
        if (data)
            XFree(data);
        return value;
    }

    // -1 when the window can no longer be queried; the error handler set in SetUp swallows the
    // error.
    int mapState(Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(d(), w, &a) ? a.map_state : -1;
    }

    bool exists(Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(d(), w, &a) != 0;
    }

    // Compares window lists without regard to order or repeats.
    static QSet<quint64> asSet(const QList<quint64>& list) { return {list.begin(), list.end()}; }

    XErrorHandler m_previousHandler = nullptr;
    std::unique_ptr<testsupport::XvfbServer> m_xvfb;
    DisplayPtr m_display;
};

TEST_F(X11DesktopTest, UnderAWindowManagerAllAreMinimisedAndOthersAskedToClose) {
    Helper wm(name(), "wm");
    ASSERT_EQ(wm.first(), QStringLiteral("ready"));
    Helper withPid(name(), "window");
    Helper withoutPid(name(), "window-nopid");
    ASSERT_NE(withPid.window(), 0u);
    ASSERT_NE(withoutPid.window(), 0u);
    const Window ownByPid = ownWindow(true);
    const Window ownById = ownWindow(false);

    // ownById carries no pid; the third argument is the only thing that marks it as this process's
    // own.
    platform::ui::X11Desktop desktop(d(), QCoreApplication::applicationPid(), {ownById});
    const QSet<quint64> all{withPid.window(), withoutPid.window(), ownByPid, ownById};
    // Waits, as the wm helper publishes its client list only after it has handled each map
    // request.
    EXPECT_TRUE(testsupport::waitUntil([&] { return asSet(desktop.topLevelWindows()) == all; }))
        << desktop.topLevelWindows().size();
    EXPECT_TRUE(desktop.hasWindowManager());

    // Minimise All: every window, ours too, through the window manager.
    EXPECT_EQ(desktop.minimizeAll(), 4);
    for (Window w : all)
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return wmState(w) == IconicState && mapState(w) == IsUnmapped;
        })) << w;
    // Minimised windows stay on the list (they can still be closed) but are not asked again.
    EXPECT_EQ(asSet(desktop.topLevelWindows()), all);
    // Nothing is asked again: all four are already iconic.
    EXPECT_EQ(desktop.minimizeAll(), 0);
    EXPECT_TRUE(withPid.isRunning());
    EXPECT_TRUE(withoutPid.isRunning());

    // Exit All: the two other programs are asked through the window manager; ours are not.
    EXPECT_EQ(desktop.closeOtherWindows(), 2);
    // The wm helper prints "sync" after every message the desktop sent before it, so the lines
    // read cover all of them.
    sendSync(DefaultRootWindow(d()));
    QStringList heard = wm.linesUntilSync();
    // Sorted on both sides, as the order of the requests is not part of what is tested.
    heard.sort();
    QStringList expected;
    for (Window w : all)
        expected << QStringLiteral("iconify %1").arg(w);
    expected << QStringLiteral("close %1").arg(withPid.window())
             << QStringLiteral("close %1").arg(withoutPid.window());
    expected.sort();
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(withPid.exitedCleanly());
    EXPECT_TRUE(withoutPid.exitedCleanly());
    EXPECT_TRUE(exists(ownByPid));
    EXPECT_TRUE(exists(ownById));
    // The closed helpers' windows are destroyed, and they drop out of the client list.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return asSet(desktop.topLevelWindows()) == QSet<quint64>{ownByPid, ownById};
    }));
}

TEST_F(X11DesktopTest, WindowsToKeepAreNotMinimised) {
    // The tray's stand-in window is the host's only way in where the desktop has no tray.
    Helper wm(name(), "wm");
    ASSERT_EQ(wm.first(), QStringLiteral("ready"));
    const Window standIn = ownWindow(true, 40, 40);
    const Window other = ownWindow(true);
    platform::ui::X11Desktop desktop(d(), QCoreApplication::applicationPid());
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return asSet(desktop.topLevelWindows()) == QSet<quint64>{standIn, other};
    }));
    EXPECT_EQ(desktop.minimizeAll({standIn}), 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return wmState(other) == IconicState; }));
    sendSync(DefaultRootWindow(d()));
    // Exactly one iconify, for the other window only.
    EXPECT_EQ(wm.linesUntilSync(), QStringList{QStringLiteral("iconify %1").arg(other)});
    EXPECT_EQ(mapState(standIn), IsViewable);
}

// No wm helper runs here, so X11Desktop must send WM_DELETE_WINDOW to the windows itself.
TEST_F(X11DesktopTest, WithoutAWindowManagerWindowsThatTakeDeleteAreAskedDirectly) {
    Helper takesDelete(name(), "window");
    Helper refusesDelete(name(), "window-nodelete");
    ASSERT_NE(takesDelete.window(), 0u);
    ASSERT_NE(refusesDelete.window(), 0u);
    const Window own = ownWindow(true);
    // Not top-level client windows: unmapped, a popup past the window manager, no real size.
    ownWindow(false, 120, 90, false);
    ownWindow(false, 120, 90, true, true);
    ownWindow(false, 1, 1);

    platform::ui::X11Desktop desktop(d(), QCoreApplication::applicationPid());
    EXPECT_FALSE(desktop.hasWindowManager());
    EXPECT_EQ(asSet(desktop.topLevelWindows()),
              (QSet<quint64>{takesDelete.window(), refusesDelete.window(), own}));

    // Only the window that takes WM_DELETE_WINDOW counts; the one without the protocol and ours
    // are not asked.
    EXPECT_EQ(desktop.closeOtherWindows(), 1);
    // The helper prints this line and exits, so the list ends on the empty line after its exit
    // rather than on "sync".
    EXPECT_EQ(takesDelete.linesUntilSync(),
              QStringList{QStringLiteral("client WM_PROTOCOLS WM_DELETE_WINDOW")});
    EXPECT_TRUE(takesDelete.exitedCleanly());

    // The window without the protocol heard nothing and lives on; so does ours.
    sendSync(refusesDelete.window());
    EXPECT_EQ(refusesDelete.linesUntilSync(), QStringList{});
    EXPECT_TRUE(refusesDelete.isRunning());
    EXPECT_TRUE(exists(refusesDelete.window()));
    // Our window was created on this connection, so any client message sent to it with an empty
    // mask would be queued here after the XSync.
    XSync(d(), False);
    XEvent e;
    EXPECT_FALSE(XCheckTypedWindowEvent(d(), own, ClientMessage, &e));
    EXPECT_EQ(mapState(own), IsViewable);
}

// A window manager that has gone leaves its check property behind; that is no window manager.
TEST_F(X11DesktopTest, AStaleWindowManagerCheckIsNotTrusted) {
    // An unmapped window stands in as the check window of a window manager that then goes away.
    const Window gone = ownWindow(false, 10, 10, false);
    const long id = long(gone);
    setCardinals(d(), DefaultRootWindow(d()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &id, 1);
    setCardinals(d(), gone, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &id, 1);
    XSync(d(), False);
    platform::ui::X11Desktop desktop(d(), QCoreApplication::applicationPid());
    // The same desktop object answers differently once the check window is destroyed, so the check
    // is read again at each call.
    EXPECT_TRUE(desktop.hasWindowManager());
    XDestroyWindow(d(), gone);
    XSync(d(), False);
    EXPECT_FALSE(desktop.hasWindowManager());
}

} // namespace
