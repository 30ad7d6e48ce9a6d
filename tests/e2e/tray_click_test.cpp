// The tray menu clicked with the mouse, on a desktop with a real notification area: Xvfb with
// trayer, the host on the xcb platform, pointer events from xdotool. Only there does the icon
// live in Qt's own embedded tray window, whose mouse handler is below every menu command on the
// stack; a command that removes the icon must not pull that window out from under it.
#include "platform/core/Paths.h"
#include "tests/support/TestPluginLib.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString Driver = QStringLiteral(ARDOVAN_BIN_DIR "/ardovan_tray_driver");

QStringList readLog(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// xdotool on the test's display; its standard output.
QString xdotool(const QString& display, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The notification area's window: where trayer docks the icons, at the bottom right.
QRect trayArea(const QString& display) {
    QRect best;
    const QStringList windows =
        xdotool(display,
                {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& w : windows) {
        QRect r;
        const QStringList lines =
            xdotool(display, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), w})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const int value = line.section(QLatin1Char('='), 1).toInt();
            if (line.startsWith(QLatin1String("X=")))
                r.moveLeft(value);
            else if (line.startsWith(QLatin1String("Y=")))
                r.moveTop(value);
            else if (line.startsWith(QLatin1String("WIDTH=")))
                r.setWidth(value);
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                r.setHeight(value);
        }
        if (r.width() > best.width())
            best = r;
    }
    return best;
}

class TrayClick : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        for (const char* tool : {"trayer", "xdotool"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is not installed (scripts/setup installs it)";
        ASSERT_TRUE(m_xvfb.isRunning()) << m_xvfb.errorString().toStdString();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_xvfb.display());
        m_trayer.setProcessEnvironment(env);
        m_trayer.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("bottom"),
                        QStringLiteral("--align"), QStringLiteral("right"),
                        QStringLiteral("--widthtype"), QStringLiteral("request"),
                        QStringLiteral("--height"), QStringLiteral("32"),
                        QStringLiteral("--transparent"), QStringLiteral("false")});
        ASSERT_TRUE(m_trayer.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return trayArea(m_xvfb.display()).isValid(); }, 10000))
            << "trayer shows no window";
        // The host decides between the tray and its stand-in window once, at start: the area
        // must own its selection by then.
        const int widthWithoutIcons = trayArea(m_xvfb.display()).width();

        ASSERT_TRUE(testsupport::registerTestPlugin());
        const QString folder = platform::paths::programDir();
        ASSERT_TRUE(platform::paths::ensureDir(folder));
        QFile list(folder + QStringLiteral("/plugin.lst"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write("Ardovan.TestPlugin; 65536;testplugin ;Startup\r\n");
        list.close();
        m_log = folder + QStringLiteral("/testplugin.log");
        QFile::remove(m_log);

        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // On a real display Qt meets libdbus, which keeps a buffer for good: a sanitized host
        // gets the project's suppressions even where the test's own environment lacks them.
        if (!env.contains(QStringLiteral("LSAN_OPTIONS")))
            env.insert(QStringLiteral("LSAN_OPTIONS"),
                       QStringLiteral("suppressions=" ARDOVAN_SOURCE_DIR
                                      "/tests/sanitizer/lsan.supp:print_suppressions=0"));
        env.insert(QStringLiteral("ARDOVAN_TESTPLUGIN_LOG"), m_log);
        env.insert(QStringLiteral("ARDOVAN_CLICK_PATH"), QString::fromUtf8(GetParam()));
        m_host.setProcessEnvironment(env);
        m_host.setProcessChannelMode(QProcess::ForwardedChannels);
        m_host.start(Driver, {});
        ASSERT_TRUE(m_host.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return readLog(m_log).contains(QStringLiteral("plugin:init:0")); }, 30000));
        // The icon has docked when the area has grown around it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return trayArea(m_xvfb.display()).width() > widthWithoutIcons; }, 15000))
            << "the host's icon never docked in the notification area";
    }

    void TearDown() override {
        if (m_host.state() != QProcess::NotRunning) {
            m_host.kill();
            m_host.waitForFinished(5000);
        }
        m_trayer.kill();
        m_trayer.waitForFinished(5000);
    }

    void rightClickTheIcon() {
        const QPoint at = trayArea(m_xvfb.display()).center();
        xdotool(m_xvfb.display(),
                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("3")});
    }

    testsupport::XvfbServer m_xvfb;
    QProcess m_trayer;
    QProcess m_host;
    QString m_log;
};

} // namespace

class TrayExit : public TrayClick {};
class TrayPluginItem : public TrayClick {};

// Both exits of the Close submenu end the host cleanly: exit code 0, and every plug-in hears the
// shutdown before it is released.
TEST_P(TrayExit, EndsTheHostCleanly) {
    rightClickTheIcon();
    ASSERT_TRUE(m_host.waitForFinished(30000)) << "the host is still running after the click";
    EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit) << "the host crashed";
    EXPECT_EQ(m_host.exitCode(), 0);
    const QStringList lines = readLog(m_log);
    const qsizetype shutdown = lines.indexOf(QStringLiteral("plugin:8:-2:-1"));
    const qsizetype released = lines.indexOf(QStringLiteral("plugin:released:0"));
    ASSERT_GE(shutdown, 0) << lines.join(QLatin1Char(',')).toStdString();
    EXPECT_LT(shutdown, released);
}

INSTANTIATE_TEST_SUITE_P(CloseSubmenu, TrayExit,
                         ::testing::Values("Close/E&xit Ardovan", "Close/Exit All"));

// A plug-in's own item goes to the plug-in over the hub; the host lives on and still ends
// cleanly afterwards.
TEST_P(TrayPluginItem, LeavesTheHostRunning) {
    rightClickTheIcon();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return readLog(m_log).contains(QStringLiteral("plugin:3:-1:0")) ||
                   m_host.state() != QProcess::Running;
        },
        20000))
        << readLog(m_log).join(QLatin1Char(',')).toStdString();
    ASSERT_EQ(m_host.state(), QProcess::Running) << "the host ended after a plug-in's item";
    m_host.terminate();
    ASSERT_TRUE(m_host.waitForFinished(30000));
    EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_host.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(PluginsItems, TrayPluginItem, ::testing::Values("Test item"));
