/*
 * Implements the host's window, echo and desktop-service interfaces without side effects.
 * RecordingWindows and RecordingServices each append one text entry per call to a QStringList that
 * the caller owns and must keep alive. Install calls add the path and "silent" or "loud", and
 * opened targets are prefixed "open:". AnsweringEcho reports success for every echo and sends
 * nothing over the network.
 */
#pragma once

#include "host/core/EchoService.h"
#include "host/core/HostServices.h"
#include "host/core/HostWindows.h"

#include <QStringList>
#include <QTimer>

// Stand-ins for the host's windows and desktop services that only record what was asked of
// them ("showAbout", "install:/a b.pkg:silent", "open:http://x/", "shutdownSystem").
namespace testsupport {

class RecordingWindows : public ardovan::HostWindows {
public:
    // The log is not owned and is never checked for null.
    explicit RecordingWindows(QStringList* log) : m_log(log) {}
    void showExtrasManager(bool giveFocus) override {
        *m_log << (giveFocus ? QStringLiteral("showExtrasManager:focus")
                             : QStringLiteral("showExtrasManager"));
    }
    // Always reports success. The two-argument arg fills %1 and %2 in one pass, so a path
    // containing "%2" is not substituted again; installPackage("/a b.pkg", true) logs "install:/a
    // b.pkg:silent".
    bool installPackage(const QString& path, bool silent) override {
        *m_log << QStringLiteral("install:%1:%2")
                      .arg(path, silent ? QStringLiteral("silent") : QStringLiteral("loud"));
        return true;
    }
    bool installGroup(const QString& path, bool silent) override {
        *m_log << QStringLiteral("installGroup:%1:%2")
                      .arg(path, silent ? QStringLiteral("silent") : QStringLiteral("loud"));
        return true;
    }
    void loadPanel() override { *m_log << QStringLiteral("loadPanel"); }
    void showPanel() override { *m_log << QStringLiteral("showPanel"); }
    void resetPanel() override { *m_log << QStringLiteral("resetPanel"); }
    void refreshPanelList() override { *m_log << QStringLiteral("refreshPanelList"); }
    void showSettings() override { *m_log << QStringLiteral("showSettings"); }
    void showAbout() override { *m_log << QStringLiteral("showAbout"); }
    void showConnections() override { *m_log << QStringLiteral("showConnections"); }
    void showIpTable() override { *m_log << QStringLiteral("showIpTable"); }
    void showChannelConverter() override { *m_log << QStringLiteral("showChannelConverter"); }
    void showLinkQuality() override { *m_log << QStringLiteral("showLinkQuality"); }
    void showAccessPoints() override { *m_log << QStringLiteral("showAccessPoints"); }
    void showMap() override { *m_log << QStringLiteral("showMap"); }
    void showDevForm(DevForm form) override {
        *m_log << QStringLiteral("showDevForm:%1").arg(int(form));
    }

private:
    QStringList* m_log;
};

// Every echo answered, without touching the network (hosts of tests that are not about the probe).
class AnsweringEcho : public ardovan::EchoService {
public:
    qint32 PingAddress(const QString&, const QByteArray& payload, platform::net::EchoReply& reply,
                       int) override {
        // The reply is reset first so no stale fields survive; the payload is echoed back as data
        // with its size, and the target and timeout are ignored.
        reply = platform::net::EchoReply{};
        reply.address = 0x0100007F;
        reply.data = payload;
        reply.dataSize = quint16(payload.size());
        return 0;
    }
    void startEcho(const QString&, const QByteArray&, int,
                   std::function<void(qint32)> done) override {
        // A zero-delay timer defers completion to the event loop, so done(0) runs only after
        // startEcho has returned and events are processed.
        QTimer::singleShot(0, [done] { done(0); });
    }
};

class RecordingServices : public ardovan::HostServices {
public:
    // `opens`: whether the desktop opens the links it is given.
    explicit RecordingServices(QStringList* log, bool internet = true, bool opens = true)
        : m_log(log), m_internet(internet), m_opens(opens) {}
    bool openShellTarget(const QString& target) override {
        *m_log << QStringLiteral("open:") + target;
        return m_opens;
    }
    // The internet flag comes from the constructor, so a test can exercise the unconfigured path.
    bool isInternetConfigured() override { return m_internet; }
    QString editionName() override { return QStringLiteral("Test OS"); }
    void shutdownSystem() override { *m_log << QStringLiteral("shutdownSystem"); }
    void minimizeAll() override { *m_log << QStringLiteral("minimizeAll"); }
    void closeOtherWindows() override { *m_log << QStringLiteral("closeOtherWindows"); }

private:
    QStringList* m_log;
    bool m_internet;
    bool m_opens;
};

} // namespace testsupport
