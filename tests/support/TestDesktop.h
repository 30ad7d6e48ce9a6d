#pragma once

#include "tests/support/XvfbServer.h"

#include <memory>

#include <QByteArray>
#include <QMap>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

class QProcess;
class QWidget;

namespace testsupport {

// A desktop of its own for windows that need a real one: a private Xvfb, openbox as its window
// manager and, when asked, trayer as the notification area at the bottom right, the way members
// run it: a dock that reserves no strip of the screen, so the screen's available area still
// covers it. A test runs its own binary again on that desktop (runRole) to show windows there,
// and reads what that run prints.
class TestDesktop {
public:
    struct Options {
        QSize screen = QSize(1280, 1024);
        bool tray = false;
        // openbox's placement policy for new windows: "Smart" (its default: a free spot) or
        // "UnderMouse" (centred on the pointer, as many members set it).
        QString placement = QStringLiteral("Smart");
        // Where the pointer rests; none: where the server put it.
        QPoint pointer = QPoint(-1, -1);
    };

    explicit TestDesktop(const Options& options);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // The programs this desktop needs that are not installed (empty when all are): a test skips
    // with this text.
    static QString missingPrograms(bool tray);

    bool isRunning() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString display() const { return m_xvfb.display(); }
    // Where trayer's panel is on the screen; empty without one.
    QRect trayArea() const;

    // Runs this test binary again on the desktop, only the test `testName` (a gtest filter), with
    // `role` as role(); its standard output, or an empty array when it failed (`failure` then
    // says why, with its output).
    QByteArray runRole(const QString& testName, const QString& role, QString* failure,
                       int timeoutMs = 60000) const;
    // A role's output read as "name value" lines, the later line of a name winning.
    static QMap<QString, QString> readings(const QByteArray& output);
    // The role this run of the binary was started for; empty in a normal run.
    static QString role();

    // In a role run: the frame the window manager put around a window of ours, read from the
    // server (Qt's own idea may be from before the frame came); null while it has none.
    static QMargins frameExtents(const QWidget& window);
    // The window with its frame, on the screen.
    static QRect frameOnScreen(const QWidget& window);
    // Whether the window is mapped and openbox stacks it above `other` (_NET_CLIENT_LIST_STACKING).
    static bool stackedAbove(const QWidget& window, const QWidget& other);

    // In a role run, the member at the desktop: keys typed (xdotool "type"), one key pressed by
    // its name ("Return"), a click at a point of the screen, the left button pressed there and
    // held, and let go. They go where the X input focus is.
    static bool type(const QString& text);
    static bool pressKey(const QString& name);
    static bool click(const QPoint& at);
    static bool pressButton(const QPoint& at);
    static bool releaseButton();
    // openbox handles what reaches it in order: true once it has answered a request made now,
    // so it is through with everything before it (a window's mapping and its focus among them).
    static bool windowManagerCaughtUp();
    // The window that has the X input focus (the window manager's word on it).
    static unsigned long xInputFocus();
    // Whether what the member types now reaches `window`: Qt calls it active, and the window
    // manager, through with what came before, left the X input focus on it.
    static bool keysGoTo(const QWidget& window);
    // What a desktop with the member's keys needs that is not installed; empty when all is.
    static QString missingForKeys();
    // "x y width height", the form role runs print rectangles in, and back.
    static QString rectText(const QRect& rect);
    static QRect rectFrom(const QString& text);

private:
    bool startProgram(std::unique_ptr<QProcess>& process, const QString& program,
                      const QStringList& arguments);

    QTemporaryDir m_config;
    XvfbServer m_xvfb;
    std::unique_ptr<QProcess> m_wm;
    std::unique_ptr<QProcess> m_tray;
    QString m_error;
};

} // namespace testsupport
