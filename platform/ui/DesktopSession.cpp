#include "platform/ui/DesktopSession.h"

#include "platform/ui/ShellOpen.h"
#include "platform/ui/TrayIcon.h"
#include "platform/ui/X11Desktop.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace platform::ui {

// One rule for what may be handed to the desktop, shared with the chat view's links.
bool DesktopSession::isAllowedTarget(const QString& target) {
    return ShellOpen::isAllowed(QUrl(target.trimmed()));
}

bool DesktopSession::openTarget(const QString& target) {
    return ShellOpen::open(QUrl(target.trimmed()));
}

QString DesktopSession::editionName() {
    QFile f(QStringLiteral("/etc/os-release"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.startsWith("PRETTY_NAME="))
                continue;
            QString v = QString::fromUtf8(line.mid(12)).trimmed();
            if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            if (!v.isEmpty())
                return v;
        }
    }
    return QSysInfo::prettyProductName();
}

bool DesktopSession::powerOff() {
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty())
        return false;
    return QProcess::startDetached(systemctl, {QStringLiteral("poweroff")});
}

void DesktopSession::minimizeOwnWindows() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The tray's stand-in takes the place of the notification icon, which is no window:
        // minimised it could no longer be reached.
        if (qobject_cast<TrayFallbackWindow*>(w))
            continue;
        if (w->isVisible() && !w->isMinimized() && !w->geometry().isEmpty())
            w->showMinimized();
    }
}

namespace {

// Our windows as the X server knows them, for those that carry no process id. Only windows
// that already have a native handle: asking for an id would create one.
QList<quint64> ownNativeWindows() {
    QList<quint64> ids;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle())
            ids << quint64(w->winId());
    return ids;
}

} // namespace

bool DesktopSession::minimizeAllWindows() {
    if (_XDisplay* display = X11Desktop::qtDisplay()) {
        // The tray's stand-in stays, as in minimizeOwnWindows().
        QList<quint64> keep;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TrayFallbackWindow*>(w) && w->windowHandle() &&
                w->windowHandle()->handle())
                keep << quint64(w->winId());
        X11Desktop(display, QCoreApplication::applicationPid(), ownNativeWindows())
            .minimizeAll(keep);
        return true;
    }
    minimizeOwnWindows();
    return false;
}

bool DesktopSession::closeOtherWindows() {
    if (_XDisplay* display = X11Desktop::qtDisplay()) {
        X11Desktop(display, QCoreApplication::applicationPid(), ownNativeWindows())
            .closeOtherWindows();
        return true;
    }
    return false;
}

} // namespace platform::ui
