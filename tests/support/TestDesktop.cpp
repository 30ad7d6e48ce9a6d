/*
 * Brings up a throwaway X desktop for window tests: the Xvfb server in m_xvfb, openbox started on
 * an edited copy of its system configuration, and optionally a trayer panel. The first failure is
 * kept in m_error. Checks against the desktop go through ask, which opens a separate Xlib
 * connection for each question, while checks on the test's own windows use the Display from
 * X11Desktop::qtDisplay. runRole starts this same test binary again on the desktop with a role in
 * its environment. The child reports back as "key value" lines on standard output, which readings
 * parses. Keyboard and mouse input is driven by running xdotool.
 */
#include "tests/support/TestDesktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include "platform/ui/X11Desktop.h"
#include "tests/support/Wait.h"

// After Qt: Xlib's macros clash with names in Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

namespace {

// Environment variable that tells a rerun process which role to play; role() reads it back.
constexpr char RoleVariable[] = "ARDOVAN_DESKTOP_ROLE";
// Bounds both a program's start and openbox's taking of the display.
constexpr int StartTimeoutMs = 10000;
// Up to three trayer starts of 4 s each, so a panel that never shows costs about 12 s of waiting.
constexpr int TrayAttempts = 3;
constexpr int TrayWaitMs = 4000;

// Asks the display one question on a connection of its own.
template <typename Question> bool ask(const QString& display, Question question) {
    // Returns false when the display cannot be opened, so a waitUntil built on ask simply keeps
    // polling.
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d)
        return false;
    const bool answer = question(d);
    XCloseDisplay(d);
    return answer;
}

// A window manager announces itself on the root window.
bool windowManagerRuns(Display* d) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads one window-typed item of _NET_SUPPORTING_WM_CHECK from the root; getting exactly one
    // item back means the property is set.
    const int status = XGetWindowProperty(d, DefaultRootWindow(d),
                                          XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1,
                                          False, XA_WINDOW, &type, &format, &count, &after, &data);
    if (data)
        XFree(data);
    return status == Success && count == 1;
}

// A notification area owns the tray selection of the screen.
bool trayRuns(Display* d) {
    // The selection is per screen, so screen 0 gives _NET_SYSTEM_TRAY_S0.
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(d));
    return XGetSelectionOwner(d, XInternAtom(d, name.constData(), False)) != None;
}

// XDG_CONFIG_HOME points at the folder holding the written openbox/rc.xml, so the started programs
// read that copy.
QProcessEnvironment desktopEnvironment(const QString& display, const QString& configHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    // Themes and configurations of the desktop programs come from the system's folders, not
    // from a test's home.
    env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    return env;
}

} // namespace

// Each step sets m_error and returns on failure, so later steps run only on a working desktop and
// the error reported is the first one.
TestDesktop::TestDesktop(const Options& options) : m_xvfb(options.screen) {
    if (!m_xvfb.isRunning()) {
        m_error = m_xvfb.errorString();
        return;
    }
    const QString missing = missingPrograms(options.tray);
    if (!missing.isEmpty()) {
        m_error = missing;
        return;
    }
    // openbox's own configuration with the placement policy asked for.
    QFile system(QStringLiteral("/etc/xdg/openbox/rc.xml"));
    QByteArray rc;
    if (system.open(QIODevice::ReadOnly))
        rc = system.readAll();
    // Only the exact text <policy>Smart</policy> is replaced, and a system file without it is
    // written unchanged. An unreadable system file leaves rc empty and fails the check below.
    rc.replace("<policy>Smart</policy>", "<policy>" + options.placement.toLatin1() + "</policy>");
    QDir(m_config.path()).mkpath(QStringLiteral("openbox"));
    QFile own(m_config.filePath(QStringLiteral("openbox/rc.xml")));
    if (rc.isEmpty() || !own.open(QIODevice::WriteOnly) || own.write(rc) != rc.size()) {
        m_error = QStringLiteral("no openbox configuration to start from");
        return;
    }
    own.close();
    if (!startProgram(m_wm, QStandardPaths::findExecutable(QStringLiteral("openbox")),
                      {QStringLiteral("--sm-disable")}))
        return;
    // openbox counts as running once its check property is on the root window.
    if (!waitUntil([&] { return ask(display(), windowManagerRuns); }, StartTimeoutMs)) {
        m_error = QStringLiteral("openbox did not take the display");
        return;
    }
    // A negative x leaves the pointer where it is. Otherwise XSync makes sure the warp is done
    // before this connection closes.
    if (options.pointer.x() >= 0)
        ask(display(), [&](Display* d) {
            XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, options.pointer.x(),
                         options.pointer.y());
            XSync(d, False);
            return true;
        });
    if (!options.tray)
        return;
    // trayer started while openbox still settles in sometimes keeps its panel unmapped for good:
    // it is started again then.
    for (int attempt = 0; attempt < TrayAttempts; ++attempt) {
        // The previous attempt's trayer is killed and reaped before startProgram replaces it.
        if (m_tray) {
            m_tray->kill();
            m_tray->waitForFinished(5000);
        }
        if (!startProgram(m_tray, QStandardPaths::findExecutable(QStringLiteral("trayer")),
                          {QStringLiteral("--edge"), QStringLiteral("bottom"),
                           QStringLiteral("--align"), QStringLiteral("right"),
                           QStringLiteral("--widthtype"), QStringLiteral("request"),
                           QStringLiteral("--SetDockType"), QStringLiteral("true"),
                           QStringLiteral("--SetPartialStrut"), QStringLiteral("false")}))
            return;
        // Needs both the tray selection to be owned and a viewable trayer window with a non-empty
        // area.
        if (waitUntil([&] { return ask(display(), trayRuns) && !trayArea().isEmpty(); },
                      TrayWaitMs))
            return;
    }
    m_error = QStringLiteral("trayer did not show its panel");
}

// trayer is stopped first, then openbox; each gets 5 s to end after terminate before it is killed.
TestDesktop::~TestDesktop() {
    for (std::unique_ptr<QProcess>* p : {&m_tray, &m_wm}) {
        if (!*p || (*p)->state() == QProcess::NotRunning)
            continue;
        (*p)->terminate();
        if (!(*p)->waitForFinished(5000)) {
            (*p)->kill();
            (*p)->waitForFinished(5000);
        }
    }
}

// Returns empty when everything is found, otherwise e.g. "openbox, Xvfb not installed ..."; Xvfb
// is looked up through XvfbServer::program rather than the path search.
QString TestDesktop::missingPrograms(bool tray) {
    QStringList missing;
    QStringList wanted{QStringLiteral("openbox")};
    if (tray)
        wanted << QStringLiteral("trayer");
    for (const QString& program : wanted)
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    if (XvfbServer::program().isEmpty())
        missing << QStringLiteral("Xvfb");
    return missing.isEmpty() ? QString()
                             : missing.join(QStringLiteral(", ")) +
                                   QStringLiteral(" not installed (scripts/setup installs them)");
}

bool TestDesktop::startProgram(std::unique_ptr<QProcess>& process, const QString& program,
                               const QStringList& arguments) {
    // Replaces any earlier process in this slot; output goes to the null device, so no one has to
    // drain its pipes.
    process = std::make_unique<QProcess>();
    process->setProcessEnvironment(desktopEnvironment(display(), m_config.path()));
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
    if (!process->waitForStarted(StartTimeoutMs)) {
        m_error = program + QStringLiteral(" did not start: ") + process->errorString();
        return false;
    }
    return true;
}

// Splits each line at its first space: "frame 0 0 300 200" gives key frame and value "0 0 300
// 200". Lines with no space, or starting with one, are skipped, and a repeated key keeps its last
// value.
QMap<QString, QString> TestDesktop::readings(const QByteArray& output) {
    QMap<QString, QString> seen;
    for (const QByteArray& line : output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        if (space > 0)
            seen.insert(text.left(space), text.mid(space + 1));
    }
    return seen;
}

// Waits up to timeoutMs for the run. Its standard output is returned only on a normal exit with
// code 0; otherwise the result is empty and, when failure is given, both output streams go there.
QByteArray TestDesktop::runRole(const QString& testName, const QString& role, QString* failure,
                                int timeoutMs) const {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(RoleVariable), role);
    // A sanitized run on a real display meets libdbus, which keeps a buffer for good: the run
    // gets the project's suppressions even where the test's own environment lacks them.
    if (!env.contains(QStringLiteral("LSAN_OPTIONS")))
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=" ARDOVAN_SOURCE_DIR
                                  "/tests/sanitizer/lsan.supp:print_suppressions=0"));
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + testName});
    const bool ended = run.waitForFinished(timeoutMs);
    const QByteArray output = run.readAllStandardOutput();
    if (ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        return output;
    // A run still going at the timeout is killed and reaped, so it does not outlive the test.
    if (!ended) {
        run.kill();
        run.waitForFinished(5000);
    }
    if (failure)
        *failure = QStringLiteral("the run on the desktop failed:\n") +
                   QString::fromLocal8Bit(output) +
                   QString::fromLocal8Bit(run.readAllStandardError());
    return {};
}

// Union of the viewable top-level windows that are trayer or hold it up to three levels down. It
// is empty when none is mapped, which the tray wait treats as not shown yet.
QRect TestDesktop::trayArea() const {
    QRect area;
    ask(display(), [&](Display* d) {
        // trayer's panel, at most a few levels down: the window manager may frame it.
        const auto isTrayer = [d](auto&& self, Window w, int depth) -> bool {
            XClassHint hint{};
            if (XGetClassHint(d, w, &hint)) {
                const bool found = hint.res_class && QByteArray(hint.res_class) == "trayer";
                XFree(hint.res_name);
                XFree(hint.res_class);
                if (found)
                    return true;
            }
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned int n = 0;
            bool found = false;
            if (depth > 0 && XQueryTree(d, w, &rootReturn, &parent, &children, &n))
                for (unsigned int i = 0; i < n && !found; ++i)
                    found = self(self, children[i], depth - 1);
            if (children)
                XFree(children);
            return found;
        };
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &rootReturn, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                    isTrayer(isTrayer, children[i], 3))
                    area = area.united(QRect(a.x, a.y, a.width, a.height));
            }
        }
        if (children)
            XFree(children);
        return true;
    });
    return area;
}

QString TestDesktop::role() {
    return qEnvironmentVariable(RoleVariable);
}

// Empty margins when there is no Qt display, no native window yet, or no four-item
// _NET_FRAME_EXTENTS on the window.
QMargins TestDesktop::frameExtents(const QWidget& window) {
    Display* d = platform::ui::X11Desktop::qtDisplay();
    if (!d || !window.windowHandle())
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QMargins m;
    if (XGetWindowProperty(d, Window(window.winId()), XInternAtom(d, "_NET_FRAME_EXTENTS", False),
                           0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        count == 4) {
        // left, right, top, bottom; Xlib hands 32-bit items over as longs.
        const auto* v = reinterpret_cast<const long*>(data);
        // The property gives left, right, top, bottom, while QMargins takes left, top, right,
        // bottom: extents 1 1 20 1 become QMargins(1, 20, 1, 1).
        m = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    if (data)
        XFree(data);
    return m;
}

QRect TestDesktop::frameOnScreen(const QWidget& window) {
    return window.geometry().marginsAdded(frameExtents(window));
}

// True only when both windows are in the manager's stacking list, window has the higher index
// there, and window is viewable.
bool TestDesktop::stackedAbove(const QWidget& window, const QWidget& other) {
    Display* d = platform::ui::X11Desktop::qtDisplay();
    if (!d || !window.windowHandle() || !other.windowHandle())
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int upper = -1, lower = -1;
    // Bottom to top, the windows the window manager manages.
    if (XGetWindowProperty(d, DefaultRootWindow(d),
                           XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success) {
        // At most 1024 entries are read; a window not among them leaves its index at -1, and the
        // answer is then false.
        const auto* w = reinterpret_cast<const Window*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (w[i] == Window(window.winId()))
                upper = int(i);
            if (w[i] == Window(other.winId()))
                lower = int(i);
        }
    }
    if (data)
        XFree(data);
    XWindowAttributes a;
    const bool viewable =
        XGetWindowAttributes(d, Window(window.winId()), &a) && a.map_state == IsViewable;
    return viewable && upper >= 0 && lower >= 0 && upper > lower;
}

// QProcess::execute returns a negative value when xdotool cannot start, so these helpers return
// false then, just as on a non-zero exit. Keys are typed 20 ms apart.
bool TestDesktop::type(const QString& text) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("type"), QStringLiteral("--delay"),
                              QStringLiteral("20"), text}) == 0;
}

bool TestDesktop::pressKey(const QString& name) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), name}) == 0;
}

// --sync makes xdotool wait until the pointer has arrived before it clicks.
bool TestDesktop::click(const QPoint& at) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                              QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

bool TestDesktop::pressButton(const QPoint& at) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                              QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("mousedown"), QStringLiteral("1")}) == 0;
}

bool TestDesktop::releaseButton() {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mouseup"), QStringLiteral("1")}) == 0;
}

// Asks the manager for the frame extents of an unmapped probe window and waits up to 10 s for them
// to appear on it; an answer shows the manager has got this far. The probe is destroyed whether or
// not it was answered.
bool TestDesktop::windowManagerCaughtUp() {
    Display* d = platform::ui::X11Desktop::qtDisplay();
    if (!d)
        return false;
    const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe;
    e.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XFlush(d);
    const bool answered = waitUntil(
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(d, probe, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data);
            if (data)
                XFree(data);
            return count == 4;
        },
        10000);
    XDestroyWindow(d, probe);
    XFlush(d);
    return answered;
}

unsigned long TestDesktop::xInputFocus() {
    Window focus = None;
    int revert = 0;
    if (Display* d = platform::ui::X11Desktop::qtDisplay())
        XGetInputFocus(d, &focus, &revert);
    return focus;
}

// Waits up to 10 s until Qt's active window and the X input focus are both window, then lets the
// manager catch up and checks again, since focus could still move after the first match.
bool TestDesktop::keysGoTo(const QWidget& window) {
    const auto focused = [&] {
        return QApplication::activeWindow() == &window && xInputFocus() == Window(window.winId());
    };
    return waitUntil(focused, 10000) && windowManagerCaughtUp() && focused();
}

// The base programs without trayer, then xdotool; empty when everything is there.
QString TestDesktop::missingForKeys() {
    const QString missing = missingPrograms(false);
    if (!missing.isEmpty())
        return missing;
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool not installed (scripts/setup installs it)");
    return QString();
}

// Space-separated x, y, width and height, the form rectFrom reads back: QRect(10, 20, 300, 200)
// gives "10 20 300 200".
QString TestDesktop::rectText(const QRect& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect TestDesktop::rectFrom(const QString& text) {
    const QStringList n = text.split(QLatin1Char(' '));
    // Anything other than four parts gives a null QRect, and a part that is not a number becomes
    // 0.
    return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

} // namespace testsupport
