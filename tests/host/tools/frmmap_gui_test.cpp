// The map page's browser against a loopback web server, on the offscreen platform: what it
// loads, how it follows the window, what a page that does not load leaves, and that closing the
// window ends the page's renderer process.
//
// What it taught us (Qt WebEngine 6.4 on Debian 12): as root Chromium will not start with its
// sandbox, so frmmap turns it off for root alone; offscreen has no OpenGL, and the browser then
// renders in software on its own (no flags, no Xvfb needed); the first paint comes a moment after
// loadFinished, so the picture waits for it. A renderer is forked from a zygote and keeps the
// zygote's command line, so it is told apart by its parent. Qt WebEngine must be linked into the
// program from its start: loaded later (as a plug-in) it crashes on xcb for want of the shared
// OpenGL context it sets up before QApplication.
#include "host/tools/frmmap.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using ardovan::frmmap;
using testsupport::HttpScript;

// In the sanitized build, for this program only. Chromium inside Qt WebEngine (Debian's, not
// built with the sanitizer) frees some of its objects with a sized delete that names a base
// class's size, which AddressSanitizer reports as a new-delete type mismatch on the first page;
// no suppressions file can name that check, so it is off here. And Chromium keeps what it set up
// for the process (its singletons, its font configuration, its device monitor) until the end
// without freeing it, which LeakSanitizer would report at exit.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libudev.so\n";
}

namespace {

const QByteArray Page =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Router statistics</title>"
    "<style>body{font-family:sans-serif;margin:16px}table{border-collapse:collapse}"
    "td,th{border:1px solid #889;padding:3px 10px;text-align:left}th{background:#dde}"
    "</style></head><body><h2>Lindevar backbone routers</h2>"
    "<p id=\"summary\">3 routers, 2 links up</p>"
    "<table><tr><th>Router</th><th>Links</th><th>Traffic in</th><th>Traffic out</th></tr>"
    "<tr><td>Harbour-01</td><td>4</td><td>1.2 Mbit/s</td><td>0.8 Mbit/s</td></tr>"
    "<tr><td>Castle-02</td><td>3</td><td>0.6 Mbit/s</td><td>0.9 Mbit/s</td></tr>"
    "<tr><td>Mill-03</td><td>0</td><td>-</td><td>-</td></tr></table></body></html>";

// The browser's processes under this test program: "zygote" for the helpers the browser starts
// itself, "renderer" for those forked from a zygote (they keep the zygote's command line).
QStringList browserProcesses() {
    QHash<qint64, qint64> parentOf;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks, so read after its ")".
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parentOf.insert(pid.toLongLong(), fields.value(1).toLongLong());
    }
    const auto isBrowser = [](qint64 pid) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return cmdline.open(QIODevice::ReadOnly) &&
               cmdline.readAll().split('\0').value(0).endsWith("QtWebEngineProcess");
    };
    QStringList kinds;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        if (!isBrowser(it.key()))
            continue;
        qint64 up = it.value();
        while (up > 1 && up != getpid())
            up = parentOf.value(up, 0);
        if (up == getpid())
            kinds << (it.value() == getpid() ? QStringLiteral("zygote")
                                             : QStringLiteral("renderer"));
    }
    return kinds;
}

class Map : public ::testing::Test {
protected:
    void TearDown() override { delete win.data(); }

    // A shown map window on `address`, its first load finished; `ok` is what the load said.
    frmmap* open(const QString& address, bool* ok = nullptr) {
        win = new frmmap(address);
        QSignalSpy loaded(win->Web(), &QWebEngineView::loadFinished);
        win->show();
        if (!loaded.wait(20000)) {
            ADD_FAILURE() << "the page never finished loading";
            return win;
        }
        if (ok)
            *ok = loaded.first().first().toBool();
        return win;
    }
    // The text of the page now shown, read through the browser's own script.
    static QString pageText(frmmap* w) {
        QString text;
        bool done = false;
        w->Web()->page()->runJavaScript(QStringLiteral("document.body.innerText"),
                                        [&](const QVariant& result) {
                                            text = result.toString();
                                            done = true;
                                        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 10000));
        return text;
    }

    testsupport::PromptRecorder prompts;
    testsupport::HttpTestServer server;
    QPointer<frmmap> win;
};

TEST_F(Map, LoadsTheRouterStatisticsPageAndFillsTheWindow) {
    server.route("/routerstat/",
                 HttpScript::reply(200, Page, {{"Content-Type", "text/html; charset=utf-8"}}));
    bool ok = false;
    frmmap* w = open(server.url(QStringLiteral("/routerstat/")), &ok);
    EXPECT_TRUE(ok);
    ASSERT_GE(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).path(), "/routerstat/");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ardovan %1.%2.%3 - Map of Lindevar")
                                    .arg(ARDOVAN_VERSION_MAJOR)
                                    .arg(ARDOVAN_VERSION_MINOR)
                                    .arg(ARDOVAN_VERSION_PATCH));
    EXPECT_EQ(w->Web()->objectName(), QStringLiteral("Web"));
    EXPECT_EQ(w->Web()->title(), QStringLiteral("Router statistics"));
    EXPECT_TRUE(pageText(w).contains(QStringLiteral("3 routers, 2 links up")));

    // The browser sits at the top left and takes the whole window, at every size.
    EXPECT_EQ(w->Web()->geometry(), w->rect());
    for (const QSize size : {QSize(500, 300), QSize(900, 640), QSize(120, 80)}) {
        w->resize(size);
        ASSERT_TRUE(testsupport::waitUntil([&] { return w->size() == size; }));
        EXPECT_EQ(w->Web()->geometry(), QRect(QPoint(0, 0), size));
    }
    // The page's profile is the window's own and keeps nothing on disk.
    EXPECT_EQ(w->Web()->page()->profile(), w->profile());
    EXPECT_TRUE(w->profile()->isOffTheRecord());
    // The sandbox is off for root alone.
    EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), geteuid() == 0 ? "1" : "");
    EXPECT_TRUE(prompts.asked().empty());
}

// A page that does not load shows the browser's own error page in the window; no box, and the
// window stays open.
TEST_F(Map, APageThatDoesNotLoadShowsTheErrorPageInTheWindow) {
    // A port nobody listens on: taken, then given back.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    const quint16 refused = taken.serverPort();
    taken.close();
    server.route("/routerstat/", HttpScript::reply(404, QByteArray()));

    struct Case {
        QString address;
        const char* shown; // a text of the error page
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/routerstat/").arg(refused), "ERR_CONNECTION_REFUSED"},
        {server.url(QStringLiteral("/routerstat/")), "HTTP ERROR 404"},
    };
    for (const Case& c : cases) {
        bool ok = true;
        frmmap* w = open(c.address, &ok);
        EXPECT_FALSE(ok) << c.shown;
        EXPECT_TRUE(w->isVisible()) << c.shown;
        EXPECT_TRUE(pageText(w).contains(QLatin1String(c.shown))) << pageText(w).toStdString();
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top != w && top->isVisible()) << top->metaObject()->className();
        EXPECT_TRUE(prompts.asked().empty()) << c.shown;
        delete w;
    }
}

TEST_F(Map, AnAddressTheSettingCannotMakeIsSaidInTheWindow) {
    frmmap* w = open(QString());
    EXPECT_TRUE(pageText(w).contains(QStringLiteral("does not make a valid address")));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(prompts.asked().empty());
}

// Closing the window lets go of the browser: the view, its page and its profile are deleted,
// and the page's renderer process ends.
TEST_F(Map, ClosingTheWindowReleasesTheBrowserAndItsRenderer) {
    server.route("/routerstat/", HttpScript::reply(200, Page, {{"Content-Type", "text/html"}}));
    frmmap* w = open(server.url(QStringLiteral("/routerstat/")));
    w->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_TRUE(testsupport::waitUntil(
        [] { return browserProcesses().contains(QStringLiteral("renderer")); }, 10000));
    QPointer<QWebEngineView> view = w->Web();
    QPointer<QWebEnginePage> page = w->Web()->page();
    QPointer<QWebEngineProfile> profile = w->profile();
    w->close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return win.isNull(); }));
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(profile.isNull());
    EXPECT_TRUE(testsupport::waitUntil(
        [] { return !browserProcesses().contains(QStringLiteral("renderer")); }, 10000))
        << browserProcesses().join(' ').toStdString();
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set it saves a picture of the loaded map page.
TEST_F(Map, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    server.route("/routerstat/",
                 HttpScript::reply(200, Page, {{"Content-Type", "text/html; charset=utf-8"}}));
    frmmap* w = open(server.url(QStringLiteral("/routerstat/")));
    w->resize(560, 260);
    // The first paint follows the load: wait until the page shows more than its background.
    QImage shot;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            shot = w->grab().toImage();
            const QRgb first = shot.pixel(0, 0);
            for (int y = 0; y < shot.height(); y += 4) {
                for (int x = 0; x < shot.width(); x += 4) {
                    if (shot.pixel(x, y) != first)
                        return true;
                }
            }
            return false;
        },
        10000));
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/map.png")));
}

} // namespace
