#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QSystemTrayIcon;

namespace platform::ui {

class TrayFallbackWindow;

// The notification icon. Where the desktop has a tray this is a QSystemTrayIcon; where it has
// none (offscreen, a bare X server, some desktops) a small always-on-top window with the same
// icon and tooltip takes its place, so the program is never running unreachable.
// Mouse events use the tray's button numbers: 1 left, 2 right.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    enum class Backend { System, Fallback };

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    Backend backend() const { return m_backend; }
    void show();
    void hide();
    bool isVisible() const { return m_visible; }

    void setIcon(const QIcon& icon);
    QIcon icon() const { return m_icon; }
    // Shown as plain text.
    void setToolTip(const QString& tip);
    QString toolTip() const { return m_tip; }

    // Where a menu opened from the icon should appear (the pointer, or beside the window).
    QPoint menuAnchor() const;
    // Where the icon (or the stand-in window) is on the screen; empty while the desktop has not
    // told.
    QRect geometry() const;
    // The stand-in window, or null with a system tray.
    QWidget* fallbackWindow() const;

    // Forces the stand-in even where a tray exists (tests, and desktops whose tray hides icons).
    static void setForceFallback(bool force);

Q_SIGNALS:
    void mouseDown(int button);
    void mouseUp(int button);
    void mouseMove();
    void doubleClick(int button);

private:
    friend class TrayFallbackWindow;
    void passOnActivation(int reason);
    Backend m_backend = Backend::Fallback;
    std::unique_ptr<QSystemTrayIcon> m_system;
    QPointer<TrayFallbackWindow> m_window;
    QIcon m_icon;
    QString m_tip;
    bool m_visible = false;
};

// The stand-in window: the icon, the tooltip, and the tray's mouse events.
class TrayFallbackWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrayFallbackWindow(TrayIcon* owner);
    ~TrayFallbackWindow() override;
    void placeAtCorner();
    // Shows the owner's icon as it is now.
    void showIcon();
    // What the window shows for `icon`, in its own pixels.
    QImage frame(const QIcon& icon) const;
    // Whether frames go to the display without a repaint (X11; see showIcon).
    bool showsFramesOnTheServer() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class ServerFrames;
    QPointer<TrayIcon> m_owner;
    std::unique_ptr<ServerFrames> m_serverFrames;
    bool m_serverFramesTried = false;
};

} // namespace platform::ui
