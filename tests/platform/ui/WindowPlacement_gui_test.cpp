// Where windows go: the geometry rule alone, and real windows under a real window manager
// (openbox on a private Xvfb), whose frames the placement must take into account. The windows
// are shown by this binary started again on that display (the role "show", below).

#include "platform/ui/WindowPlacement.h"
#include "platform/ui/X11Desktop.h"

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "tests/support/QtPrinters.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

// After Qt and GoogleTest: Xlib's macros clash with names in their headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using platform::ui::WindowPlacement;
using Anchor = platform::ui::WindowPlacement::Anchor;

namespace {

constexpr char RoleVariable[] = "ARDOVAN_PLACEMENT_ROLE";

QString rectText(const QRect& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect rectFrom(const QString& text) {
    const QStringList n = text.split(QLatin1Char(' '));
    return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

// True once a window manager runs on the display (it announces itself on the root window).
bool windowManagerRuns(const QString& display) {
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(d, DefaultRootWindow(d),
                                          XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1,
                                          False, XA_WINDOW, &type, &format, &count, &after, &data);
    const bool found = status == Success && count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(d);
    return found;
}

// The frame the window manager put around a window of ours, read from the server (Qt's own
// idea may be from before the frame came).
QMargins frameExtents(const QWidget& w) {
    Display* d = platform::ui::X11Desktop::qtDisplay();
    if (!d)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QMargins m;
    if (XGetWindowProperty(d, Window(w.winId()), XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        count == 4) {
        const auto* v = reinterpret_cast<const long*>(data);
        m = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    if (data)
        XFree(data);
    return m;
}

QRect frameOf(const QWidget& w) {
    return w.geometry().marginsAdded(frameExtents(w));
}

} // namespace

TEST(WindowPlacement, FramePositionPutsTheWholeFrameOnTheArea) {
    const QRect area(0, 30, 1000, 700); // a panel takes the top 30 pixels
    const struct {
        const char* name;
        QSize frame;
        Anchor anchor;
        int gap;
        QPoint expected;
        QRect reference = {};
    } cases[] = {
        {"centred", {400, 300}, Anchor::Centre, 0, {300, 230}},
        {"centred, an odd pixel left over goes right and down",
         {401, 301},
         Anchor::Centre,
         0,
         {299, 229}},
        {"bottom right, flush", {400, 300}, Anchor::BottomRight, 0, {600, 430}},
        {"bottom right, a gap above the bottom", {400, 300}, Anchor::BottomRight, 60, {600, 370}},
        {"a gap larger than the room above keeps the top on the area",
         {400, 300},
         Anchor::BottomRight,
         500,
         {600, 30}},
        {"wider than the area: its left edge stays on it",
         {1200, 300},
         Anchor::BottomRight,
         0,
         {0, 430}},
        {"higher than the area: its title bar stays on it",
         {400, 900},
         Anchor::Centre,
         0,
         {300, 30}},
        {"over its main window", {200, 100}, Anchor::Over, 0, {150, 130}, {100, 100, 300, 160}},
        // The main window sits at the bottom right: the window over it stays on the area.
        {"over a main window at the bottom right",
         {500, 400},
         Anchor::Over,
         0,
         {500, 330},
         {700, 400, 300, 330}},
        {"over nothing: the middle of the area", {400, 300}, Anchor::Over, 0, {300, 230}},
        {"kept where its code put it", {400, 300}, Anchor::Kept, 0, {50, 60}, {50, 60, 400, 300}},
        {"kept, moved the least to be whole",
         {400, 300},
         Anchor::Kept,
         0,
         {600, 430},
         {900, 600, 400, 300}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::framePosition(area, c.frame, c.anchor, c.gap, c.reference),
                  c.expected)
            << c.name;
}

TEST(WindowPlacement, WithoutAFrameTheWindowItselfIsPlaced) {
    // Offscreen windows have no frame: the window's own rectangle follows the rule.
    QWidget w;
    w.resize(300, 200);
    WindowPlacement::place(&w, Anchor::BottomRight, 60);
    const QRect area = w.screen()->availableGeometry();
    EXPECT_EQ(w.frameGeometry().right(), area.right());
    EXPECT_EQ(w.frameGeometry().bottom(), area.bottom() - 60);
    // A layout that grows the window before it shows moves it back onto the area.
    w.setMinimumSize(500, 400);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.size(), QSize(500, 400));
    EXPECT_EQ(w.frameGeometry().right(), area.right());
    EXPECT_EQ(w.frameGeometry().bottom(), area.bottom() - 60);
}

// Waits for the window manager's frame around a shown window. openbox that has only just taken
// the display sometimes leaves a window mapped in those first moments without a frame for good;
// shown once more, it is framed.
bool framed(QWidget& w) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (testsupport::waitUntil([&] { return !frameExtents(w).isNull(); }, 5000))
            return true;
        w.hide();
        w.show();
    }
    return false;
}

// The role of this binary started on the window manager's display: shows a window placed at the
// bottom right and one centred, each grown by its layout before it shows, and prints their
// frames once the window manager has framed them, then the available area.
TEST(WindowPlacement, ShowRole) {
    if (qEnvironmentVariable(RoleVariable) != QLatin1String("show"))
        GTEST_SKIP() << "only as the helper of UnderAWindowManagerTheFrameIsOnTheArea";
    QWidget corner;
    corner.resize(200, 100);
    WindowPlacement::place(&corner, Anchor::BottomRight, 60);
    corner.setMinimumSize(300, 200);
    corner.show();
    ASSERT_TRUE(framed(corner));
    // The first window's frame is the guess for the next one.
    QWidget centred;
    centred.resize(400, 250);
    WindowPlacement::place(&centred, Anchor::Centre);
    centred.show();
    ASSERT_TRUE(framed(centred));
    QTest::qWait(2500); // every second look of the placement is over
    std::printf("corner %s\n", qPrintable(rectText(frameOf(corner))));
    std::printf("centred %s\n", qPrintable(rectText(frameOf(centred))));
    std::printf("area %s\n", qPrintable(rectText(corner.screen()->availableGeometry())));
    std::fflush(stdout);
}

TEST(WindowPlacement, UnderAWindowManagerTheFrameIsOnTheArea) {
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
    testsupport::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.isRunning()) << xvfb.errorString().toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xvfb.display());
    QProcess wm;
    QProcessEnvironment wmEnv = env;
    // Its theme and configuration come from the system's folders, not the test's home.
    wmEnv.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    wmEnv.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    wm.setProcessEnvironment(wmEnv);
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.start(openbox, {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(wm.waitForStarted());
    ASSERT_TRUE(testsupport::waitUntil([&] { return windowManagerRuns(xvfb.display()); }, 10000));

    QProcess shower;
    env.insert(QString::fromLatin1(RoleVariable), QStringLiteral("show"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    shower.setProcessEnvironment(env);
    shower.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shower.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=WindowPlacement.ShowRole")});
    ASSERT_TRUE(shower.waitForFinished(90000));
    const QByteArray output = shower.readAllStandardOutput();
    QMap<QString, QRect> seen;
    for (const QByteArray& line : output.split('\n')) {
        const QString text = QString::fromLatin1(line);
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        if (blank > 0 &&
            (text.startsWith(QLatin1String("corner ")) ||
             text.startsWith(QLatin1String("centred ")) || text.startsWith(QLatin1String("area "))))
            seen.insert(text.left(blank), rectFrom(text.mid(blank + 1)));
    }
    ASSERT_EQ(seen.size(), 3) << "the helper failed:\n" << output.toStdString();
    wm.terminate();
    wm.waitForFinished(5000);

    const QRect area = seen.value(QStringLiteral("area"));
    const QRect corner = seen.value(QStringLiteral("corner"));
    const QRect centred = seen.value(QStringLiteral("centred"));
    // openbox draws a title bar and borders: the frames are larger than the windows.
    EXPECT_GT(corner.height(), 200);
    EXPECT_EQ(corner.right(), area.right());
    EXPECT_EQ(corner.bottom(), area.bottom() - 60);
    EXPECT_TRUE(area.contains(centred));
    EXPECT_LE(std::abs(centred.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(centred.center().y() - area.center().y()), 1);
}
