// The tray's stand-in window on a real X server (a private Xvfb): the frames of an animation go
// to the display without a repaint, and what the window shows is the frame of now, also after
// another window has covered it. The test program runs offscreen, so this binary is started
// again on the X server in a helper role (the Helper case), which reads the window's pixels back
// from the server and reports them.

#include "platform/ui/TrayIcon.h"

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include "tests/support/QtPrinters.h"
#include "tests/support/Wait.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

// After Qt and GoogleTest: the X headers define names that clash with theirs.
#include <xcb/xcb.h>

namespace {

constexpr char HelperVariable[] = "ARDOVAN_TRAY_HELPER";

QIcon solid(const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The colour the server shows at the middle of a window, as 0xRRGGBB; -1 when unreadable.
long long middlePixel(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const auto id = xcb_window_t(window->winId());
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, int16_t(window->width() / 2),
                      int16_t(window->height() / 2), 1, 1, ~0u),
        nullptr);
    if (!image)
        return -1;
    const uint8_t* bytes = xcb_get_image_data(image);
    const long long rgb = bytes[2] << 16 | bytes[1] << 8 | bytes[0];
    std::free(image);
    return rgb;
}

void settle() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// The helper's side: runs only when started by the case below.
TEST(TrayStandIn, Helper) {
    if (qEnvironmentVariableIsEmpty(HelperVariable))
        GTEST_SKIP() << "started by TrayStandIn.ShowsEachFrameOnTheServerAndAfterExposure";
    platform::ui::TrayIcon::setForceFallback(true);
    platform::ui::TrayIcon tray;
    tray.setIcon(solid(Qt::red));
    tray.show();
    QWidget* window = tray.fallbackWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return middlePixel(window) == 0xff0000; }, 5000));
    // The next frames: no repaint, yet the server shows each.
    tray.setIcon(solid(Qt::green));
    std::printf(
        "server %d\n",
        static_cast<platform::ui::TrayFallbackWindow*>(window)->showsFramesOnTheServer() ? 1 : 0);
    std::printf("second %06llx\n", middlePixel(window));
    tray.setIcon(solid(Qt::blue));
    std::printf("third %06llx\n", middlePixel(window));
    // Another window over it and away again: the frame of now comes back.
    QWidget cover(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setGeometry(window->geometry());
    cover.show();
    settle();
    cover.hide();
    testsupport::waitUntil([&] { return middlePixel(window) == 0x0000ff; }, 5000);
    settle();
    std::printf("exposed %06llx\n", middlePixel(window));
    std::fflush(stdout);
}

TEST(TrayStandIn, ShowsEachFrameOnTheServerAndAfterExposure) {
    if (!qEnvironmentVariableIsEmpty(HelperVariable))
        GTEST_SKIP() << "the helper runs only its own case";
    testsupport::XvfbServer xvfb;
    if (testsupport::XvfbServer::program().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb.isRunning()) << xvfb.errorString().toStdString();

    bool ok = false;
    const QMap<QString, QString> said = testsupport::runHelperCase(
        xvfb.display(), HelperVariable, QStringLiteral("TrayStandIn.Helper"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(said.value(QStringLiteral("server")), QStringLiteral("1"));
    EXPECT_EQ(said.value(QStringLiteral("second")), QStringLiteral("00ff00"));
    EXPECT_EQ(said.value(QStringLiteral("third")), QStringLiteral("0000ff"));
    EXPECT_EQ(said.value(QStringLiteral("exposed")), QStringLiteral("0000ff"));
}
