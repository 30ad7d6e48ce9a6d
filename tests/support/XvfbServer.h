#pragma once

#include <QSize>
#include <QMap>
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

// Runs one case of this very test program in a process of its own on `display` through Qt's
// xcb platform: the case `testName` (Suite.Name), which does its work only when the variable
// `helperVariable` is set and says what it found as "word value" lines on standard output.
// Returns those lines as word -> value; `ok` is false when the process did not end with 0 within
// a minute. The sanitizer's suppressions go with it, as they go with the tests.
QMap<QString, QString> runHelperCase(const QString& display, const char* helperVariable,
                                     const QString& testName, bool* ok);

} // namespace testsupport
