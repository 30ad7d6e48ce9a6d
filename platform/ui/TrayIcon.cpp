#include "platform/ui/TrayIcon.h"

#include <QCloseEvent>
#include <QCursor>
#include <QHash>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>

// After Qt: the X headers define names that clash with Qt's.
#include <xcb/xcb.h>

#include "platform/ui/DesktopArea.h"

namespace platform::ui {

namespace {

bool& forceFallback() {
    static bool force = false;
    return force;
}

int trayButton(Qt::MouseButton b) {
    return b == Qt::RightButton ? 2 : b == Qt::LeftButton ? 1 : 4;
}

QString plainTip(const QString& tip) {
    return tip.isEmpty() ? QString() : Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap);
}

} // namespace

void TrayIcon::setForceFallback(bool force) {
    forceFallback() = force;
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    if (!forceFallback() && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_backend = Backend::System;
        m_system = std::make_unique<QSystemTrayIcon>();
        // Qt reports a click from inside the mouse handler of its own embedded tray window.
        // What we do with it (a menu with its own loop, a command that hides the icon and so
        // deletes that very window, the end of the program) must run once that handler has
        // returned, so the click is passed on from the event loop.
        connect(
            m_system.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { passOnActivation(int(reason)); },
            Qt::QueuedConnection);
    } else {
        m_backend = Backend::Fallback;
        m_window = new TrayFallbackWindow(this);
    }
    // Windows and popups never cover the icon (nor the stand-in window).
    DesktopArea::keepClear(this, [this] { return m_visible ? geometry() : QRect(); });
}

QRect TrayIcon::geometry() const {
    if (m_system)
        return m_system->geometry();
    if (m_window && m_window->isVisible())
        return m_window->frameGeometry();
    return {};
}

void TrayIcon::passOnActivation(int reason) {
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    case QSystemTrayIcon::Context:
        Q_EMIT mouseDown(2);
        Q_EMIT mouseUp(2);
        break;
    case QSystemTrayIcon::Trigger:
        Q_EMIT mouseDown(1);
        Q_EMIT mouseUp(1);
        break;
    case QSystemTrayIcon::DoubleClick:
        Q_EMIT doubleClick(1);
        break;
    default:
        break;
    }
}

TrayIcon::~TrayIcon() {
    if (m_system)
        m_system->hide();
    delete m_window.data();
}

void TrayIcon::show() {
    m_visible = true;
    if (m_system)
        m_system->show();
    if (m_window) {
        m_window->placeAtCorner();
        m_window->show();
    }
}

void TrayIcon::hide() {
    m_visible = false;
    if (m_system)
        m_system->hide();
    if (m_window)
        m_window->hide();
}

void TrayIcon::setIcon(const QIcon& icon) {
    if (icon.cacheKey() == m_icon.cacheKey() && !icon.isNull())
        return;
    m_icon = icon;
    if (m_system)
        m_system->setIcon(icon);
    // The stand-in shows the icon; its own window icon (the program's, as every window of ours
    // without one) is not sent to the display again with every frame of an animation.
    if (m_window)
        m_window->showIcon();
}

void TrayIcon::setToolTip(const QString& tip) {
    m_tip = tip;
    if (m_system)
        m_system->setToolTip(plainTip(tip));
    if (m_window)
        m_window->setToolTip(plainTip(tip));
}

QPoint TrayIcon::menuAnchor() const {
    if (m_window && m_window->isVisible())
        return m_window->mapToGlobal(QPoint(0, 0));
    return QCursor::pos();
}

QWidget* TrayIcon::fallbackWindow() const {
    return m_window.data();
}

TrayFallbackWindow::TrayFallbackWindow(TrayIcon* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_owner(owner) {
    setWindowTitle(QStringLiteral("Ardovan"));
    setFixedSize(40, 40);
    setMouseTracking(true);
    setAttribute(Qt::WA_QuitOnClose, false);
}

void TrayFallbackWindow::placeAtCorner() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.right() - width() - 8, area.bottom() - height() - 8);
}

QImage TrayFallbackWindow::frame(const QIcon& icon) const {
    QImage image(size() * devicePixelRatioF(), QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(QColor(0x20, 0x20, 0x20));
    QPainter p(&image);
    icon.paint(&p, rect().adjusted(4, 4, -4, -4));
    return image;
}

void TrayFallbackWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_owner)
        p.drawImage(QPoint(0, 0), frame(m_owner->icon()));
}

// On X11 the stand-in shows a new frame by giving its window the frame, kept on the server, as
// background: two small requests and no reply. A repaint would put the frame into Qt's image
// shared with the server, and before that Qt waits for the server to have read the last one,
// a round trip for every frame of the animation, twice a second all day.
class TrayFallbackWindow::ServerFrames {
public:
    explicit ServerFrames(TrayFallbackWindow* window) {
        if (!qGuiApp || window->devicePixelRatioF() != 1.0)
            return;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return;
        xcb_connection_t* c = x11->connection();
        const xcb_setup_t* setup = xcb_get_setup(c);
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            return;
        const auto id = xcb_window_t(window->winId());
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        if (!geometry)
            return;
        const uint8_t depth = geometry->depth;
        std::free(geometry);
        // Frames are drawn as 32-bit pixels (blue, green, red, unused): the window must take them.
        bool fits = false;
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
            fits = fits || (it.data->depth == depth && it.data->bits_per_pixel == 32 &&
                            it.data->scanline_pad == 32);
        if (depth != 24 || !fits)
            return;
        m_connection = c;
        m_window = id;
        m_depth = depth;
    }
    ~ServerFrames() {
        for (const xcb_pixmap_t pixmap : std::as_const(m_pixmaps))
            xcb_free_pixmap(m_connection, pixmap);
        if (m_connection)
            xcb_flush(m_connection);
    }
    ServerFrames(const ServerFrames&) = delete;
    ServerFrames& operator=(const ServerFrames&) = delete;

    bool usable() const { return m_connection != nullptr; }

    // Shows the frame kept under `key`; false when there is none yet.
    bool showKept(qint64 key) {
        const xcb_pixmap_t pixmap = m_pixmaps.value(key);
        if (pixmap)
            showPixmap(pixmap);
        return pixmap != 0;
    }

    void show(qint64 key, const QImage& frame) {
        xcb_pixmap_t pixmap = m_pixmaps.value(key);
        if (!pixmap) {
            // An animation has a handful of frames; anything beyond is made again when needed.
            if (m_pixmaps.size() >= 16) {
                for (const xcb_pixmap_t old : std::as_const(m_pixmaps))
                    xcb_free_pixmap(m_connection, old);
                m_pixmaps.clear();
            }
            pixmap = xcb_generate_id(m_connection);
            xcb_create_pixmap(m_connection, m_depth, pixmap, m_window, uint16_t(frame.width()),
                              uint16_t(frame.height()));
            const xcb_gcontext_t gc = xcb_generate_id(m_connection);
            xcb_create_gc(m_connection, gc, pixmap, 0, nullptr);
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                          uint16_t(frame.width()), uint16_t(frame.height()), 0, 0, 0, m_depth,
                          uint32_t(frame.sizeInBytes()), frame.constBits());
            xcb_free_gc(m_connection, gc);
            m_pixmaps.insert(key, pixmap);
        }
        showPixmap(pixmap);
    }

private:
    void showPixmap(xcb_pixmap_t pixmap) {
        xcb_change_window_attributes(m_connection, m_window, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_clear_area(m_connection, 0, m_window, 0, 0, 0, 0);
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    uint8_t m_depth = 0;
    QHash<qint64, xcb_pixmap_t> m_pixmaps;
};

TrayFallbackWindow::~TrayFallbackWindow() = default;

bool TrayFallbackWindow::showsFramesOnTheServer() const {
    return m_serverFrames && m_serverFrames->usable();
}

void TrayFallbackWindow::showIcon() {
    if (!m_owner)
        return;
    if (!isVisible() || !testAttribute(Qt::WA_WState_Created)) {
        update();
        return;
    }
    if (!m_serverFramesTried) {
        m_serverFramesTried = true;
        m_serverFrames = std::make_unique<ServerFrames>(this);
        if (showsFramesOnTheServer() && windowHandle())
            windowHandle()->installEventFilter(this);
    }
    if (!showsFramesOnTheServer()) {
        update();
        return;
    }
    // A frame shown before is on the server already: nothing is drawn for it again.
    const QIcon icon = m_owner->icon();
    if (!m_serverFrames->showKept(icon.cacheKey()))
        m_serverFrames->show(icon.cacheKey(), frame(icon));
}

bool TrayFallbackWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt paints an exposed window from the image it painted last, which the frames shown on
    // the server have left behind since: have it paint the frame of now.
    if (event->type() == QEvent::Expose && watched == windowHandle())
        update();
    return QWidget::eventFilter(watched, event);
}

void TrayFallbackWindow::mousePressEvent(QMouseEvent* event) {
    if (m_owner)
        Q_EMIT m_owner->mouseDown(trayButton(event->button()));
}

void TrayFallbackWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (m_owner)
        Q_EMIT m_owner->mouseUp(trayButton(event->button()));
}

void TrayFallbackWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_owner)
        Q_EMIT m_owner->doubleClick(trayButton(event->button()));
}

void TrayFallbackWindow::mouseMoveEvent(QMouseEvent*) {
    if (m_owner)
        Q_EMIT m_owner->mouseMove();
}

void TrayFallbackWindow::closeEvent(QCloseEvent* event) {
    // It stands for the notification icon: closed, the program could no longer be reached.
    // Only its tray hides it.
    event->ignore();
}

} // namespace platform::ui
