#include "platform/ui/PointerMotion.h"

#include <sys/uio.h>

#include <cstdint>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtEndian>
#include <QtGui/qguiapplication_platform.h>

// After Qt: the X headers define names that clash with Qt's.
#include <X11/extensions/XI2.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace platform::ui {

namespace {

// The XInput extension, looked up by name on the connection: libxcb-xinput is not needed for
// the one request we send.
xcb_extension_t xinputExtension = {"XInputExtension", 0};

// XISelectEvents with one mask of one word, for all master devices (the protocol's layout; the
// library fills in the major opcode and the length).
struct SelectEventsRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint32_t window;
    uint16_t maskCount;
    uint16_t pad;
    uint16_t deviceId;
    uint16_t maskWords;
    uint32_t mask; // bit n: event type n, the bytes in protocol (little-endian) order
};
static_assert(sizeof(SelectEventsRequest) == 20);

} // namespace

// Raw motion of the pointer from the X server, read off Qt's connection as Qt hands its events
// round. Qt selects XInput events on the root window for all devices; this selects for all
// master devices, a mask of its own that Qt's does not touch.
class PointerMotion::X11Source : public QAbstractNativeEventFilter {
public:
    explicit X11Source(PointerMotion* owner) : m_owner(owner) {
        if (!qGuiApp)
            return;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return;
        xcb_connection_t* c = x11->connection();
        const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xinputExtension);
        if (!xinput || !xinput->present)
            return;
        m_connection = c;
        m_opcode = xinput->major_opcode;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11Source() override {
        if (!m_connection)
            return;
        if (m_selected)
            select(false);
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    X11Source(const X11Source&) = delete;
    X11Source& operator=(const X11Source&) = delete;

    bool isAvailable() const { return m_connection != nullptr; }

    void select(bool on) {
        if (!m_connection || on == m_selected)
            return;
        m_selected = on;
        SelectEventsRequest request{};
        request.window = m_root;
        request.maskCount = 1;
        request.deviceId = XIAllMasterDevices;
        request.maskWords = 1;
        request.mask = qToLittleEndian(on ? uint32_t(XI_RawMotionMask) : uint32_t(0));
        iovec parts[4];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        const xcb_protocol_request_t info = {2, &xinputExtension, 46 /* XISelectEvents */, 1};
        xcb_send_request(m_connection, 0, parts + 2, &info);
        xcb_flush(m_connection);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            return false;
        const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
        if (generic->extension != m_opcode || generic->event_type != XI_RawMotion)
            return false;
        // Ours alone. Those still on their way after the first are dropped; the owner is told
        // from the event loop, not from inside Qt's reading of the connection.
        if (m_selected) {
            select(false);
            QMetaObject::invokeMethod(
                m_owner, [owner = m_owner] { owner->tell(); }, Qt::QueuedConnection);
        }
        return true;
    }

private:
    PointerMotion* m_owner;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_opcode = 0;
    bool m_selected = false;
};

PointerMotion::PointerMotion(QObject* parent)
    : QObject(parent), m_x11(std::make_unique<X11Source>(this)) {}

PointerMotion::~PointerMotion() = default;

bool PointerMotion::isAvailable() const {
    return m_x11->isAvailable();
}

void PointerMotion::arm() {
    if (!isAvailable())
        return;
    m_armed = true;
    m_x11->select(true);
}

void PointerMotion::disarm() {
    m_armed = false;
    m_x11->select(false);
}

void PointerMotion::tell() {
    if (!m_armed)
        return;
    m_armed = false;
    Q_EMIT moved();
}

} // namespace platform::ui
