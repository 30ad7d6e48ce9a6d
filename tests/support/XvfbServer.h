#pragma once

#include <QSize>
#include <QString>

#include <memory>

class QProcess;

namespace testsupport {

// A private Xvfb (800x600x24 unless told) on a display number the server picks itself among the
// free ones, so tests running side by side never meet. Started by the constructor, ended by the
// destructor.
class XvfbServer {
public:
    explicit XvfbServer(const QSize& screen = QSize(800, 600));
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Where Xvfb is installed; empty when it is not.
    static QString program();

    bool isRunning() const;
    // The display name to connect to (":3").
    QString display() const { return m_display; }
    // Why the start failed, with the server's own output.
    QString errorString() const { return m_error; }

private:
    std::unique_ptr<QProcess> m_process;
    QString m_display;
    QString m_error;
};

} // namespace testsupport
