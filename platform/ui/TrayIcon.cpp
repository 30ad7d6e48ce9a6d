#include "platform/ui/TrayIcon.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextDocument>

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
    m_icon = icon;
    if (m_system)
        m_system->setIcon(icon);
    if (m_window) {
        m_window->setWindowIcon(icon);
        m_window->update();
    }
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

void TrayFallbackWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x20, 0x20, 0x20));
    if (m_owner)
        m_owner->icon().paint(&p, rect().adjusted(4, 4, -4, -4));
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
