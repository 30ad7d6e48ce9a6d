// The pointer's raw motion on a real X server (a private Xvfb). The test program runs offscreen,
// so this binary is started again on the X server in a helper role (the Helper case below),
// where the watch asks the server for raw motion on Qt's own connection; the helper reads back
// from the server what its connection has selected, and counts the protocol errors it got.
//
// Xvfb moves its pointer only through XTEST, which makes no raw motion: that the watch tells a
// move is shown with a stand-in source in the window bar's tests, not here.

#include "platform/ui/PointerMotion.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/uio.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QtGui/qguiapplication_platform.h>

#include "tests/support/QtPrinters.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

// After Qt and GoogleTest: the X headers define names that clash with theirs.
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace {

constexpr char HelperVariable[] = "ARDOVAN_POINTER_HELPER";
constexpr uint32_t RawMotionBit = 1u << 17;
constexpr uint16_t AllMasterDevices = 1;

xcb_extension_t xinput = {"XInputExtension", 0};

// Counts the protocol errors Qt's connection receives.
class ErrorCount : public QAbstractNativeEventFilter {
public:
    ErrorCount() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~ErrorCount() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" &&
            static_cast<const xcb_generic_event_t*>(message)->response_type == 0)
            ++count;
        return false;
    }
    int count = 0;
};

// What this client has selected for all master devices on the root window (XIGetSelectedEvents),
// as the server says: the first word of the mask; -1 when the server gave no answer.
long long selectedOnRoot(xcb_connection_t* c, xcb_window_t root) {
    struct {
        uint8_t major, minor;
        uint16_t length;
        uint32_t window;
    } request{0, 0, 0, root};
    iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    const xcb_protocol_request_t info = {2, &xinput, 60 /* XIGetSelectedEvents */, 0};
    const unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &info);
    xcb_generic_error_t* error = nullptr;
    auto* reply = static_cast<uint8_t*>(xcb_wait_for_reply(c, sequence, &error));
    std::free(error);
    if (!reply)
        return -1;
    const uint16_t masks = uint16_t(reply[8] | reply[9] << 8);
    const uint8_t* at = reply + 32;
    long long word = 0;
    for (uint16_t i = 0; i < masks; ++i) {
        const uint16_t device = uint16_t(at[0] | at[1] << 8);
        const uint16_t words = uint16_t(at[2] | at[3] << 8);
        if (device == AllMasterDevices && words > 0)
            word = at[4] | at[5] << 8 | at[6] << 16 | uint32_t(at[7]) << 24;
        at += 4 + 4 * words;
    }
    std::free(reply);
    return word;
}

} // namespace

// The helper's side: runs only when started by the case below.
TEST(PointerMotionX11, Helper) {
    if (qEnvironmentVariableIsEmpty(HelperVariable))
        GTEST_SKIP() << "started by PointerMotionX11.SelectsRawMotionOnlyWhileArmed";
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ErrorCount errors;
    platform::ui::PointerMotion motion;
    std::printf("available %d\n", motion.isAvailable() ? 1 : 0);
    motion.arm();
    std::printf("armed %lld\n", selectedOnRoot(c, root));
    motion.disarm();
    std::printf("disarmed %lld\n", selectedOnRoot(c, root));
    QCoreApplication::processEvents();
    std::printf("errors %d\n", errors.count);
    std::fflush(stdout);
}

TEST(PointerMotionX11, SelectsRawMotionOnlyWhileArmed) {
    if (!qEnvironmentVariableIsEmpty(HelperVariable))
        GTEST_SKIP() << "the helper runs only its own case";
    testsupport::XvfbServer xvfb;
    if (testsupport::XvfbServer::program().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb.isRunning()) << xvfb.errorString().toStdString();

    bool ok = false;
    const QMap<QString, QString> text = testsupport::runHelperCase(
        xvfb.display(), HelperVariable, QStringLiteral("PointerMotionX11.Helper"), &ok);
    ASSERT_TRUE(ok);
    QMap<QString, long long> said;
    for (auto it = text.begin(); it != text.end(); ++it)
        said.insert(it.key(), it.value().toLongLong());
    EXPECT_EQ(said.value(QStringLiteral("available"), -2), 1);
    // Armed, raw motion is selected for all master devices; disarmed, nothing is.
    EXPECT_EQ(said.value(QStringLiteral("armed"), -2) & RawMotionBit, RawMotionBit);
    EXPECT_EQ(said.value(QStringLiteral("disarmed"), -2), 0);
    EXPECT_EQ(said.value(QStringLiteral("errors"), -2), 0);
}
