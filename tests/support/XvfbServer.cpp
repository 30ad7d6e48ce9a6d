/*
 * Starts a private Xvfb in the constructor, learns the display number it picked from the first
 * line of its standard output, and stops it in the destructor, first with terminate and then with
 * kill. Every failure leaves m_display empty and a reason in m_error, so isRunning is false.
 * runHelperCase starts this same test binary again on a given display, with one gtest filter and a
 * marker variable set, and collects its "word value" output lines.
 */
#include "tests/support/XvfbServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace testsupport {

namespace {

constexpr int StartTimeoutMs = 15000;

} // namespace

QString XvfbServer::program() {
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
}

XvfbServer::XvfbServer(const QSize& screen) : m_process(std::make_unique<QProcess>()) {
    const QString xvfb = program();
    if (xvfb.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed");
        return;
    }
    // -displayfd: the server takes the first free display number and writes it to standard
    // output once it accepts connections. -noreset keeps the root's properties when the last
    // client leaves.
    m_process->setProgram(xvfb);
    m_process->setArguments(
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
         QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    m_process->start();
    // Reported with QProcess's own reason; the process is not running, so the destructor has
    // nothing to stop.
    if (!m_process->waitForStarted(StartTimeoutMs)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_process->errorString();
        return;
    }
    // A deadline of its own for the display line, so start and line together can take up to twice
    // StartTimeoutMs.
    const QDeadlineTimer deadline(StartTimeoutMs);
    // Loops until a whole line is buffered, the server has exited or the deadline has passed. Each
    // wait gets the time that is left, but at least 1 ms, so an almost spent deadline never passes
    // 0.
    while (!m_process->canReadLine() && m_process->state() == QProcess::Running &&
           !deadline.hasExpired())
        m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    const QByteArray number = m_process->readLine().trimmed();
    bool ok = false;
    // Only checks that the line is a number; no line, an early exit and a timeout all give an
    // empty array, which fails here.
    number.toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb gave no display: ") +
                  QString::fromLocal8Bit(m_process->readAllStandardError());
        // Killed and reaped here, so the destructor finds it not running.
        m_process->kill();
        m_process->waitForFinished(StartTimeoutMs);
        return;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
}

XvfbServer::~XvfbServer() {
    // Covers a server that never started and one that already died.
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool XvfbServer::isRunning() const {
    return !m_display.isEmpty() && m_process->state() == QProcess::Running;
}

} // namespace testsupport

namespace testsupport {

QMap<QString, QString> runHelperCase(const QString& display, const char* helperVariable,
                                     const QString& testName, bool* ok) {
    QProcess helper;
    // Starts from this process's environment so the child inherits it, then points the child at
    // the display and forces the xcb platform.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(helperVariable), QStringLiteral("1"));
    // A program on X keeps a buffer of libdbus for good (Qt asks the session bus for its
    // theme): in a sanitized build the helper is told so, as the tests themselves are.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=" ARDOVAN_SOURCE_DIR
                              "/tests/sanitizer/lsan.supp:print_suppressions=0"));
    helper.setProcessEnvironment(env);
    // The child's standard error goes straight to this process's own, so only standard output is
    // parsed.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=") + testName});
    *ok = helper.waitForFinished(60000) && helper.exitStatus() == QProcess::NormalExit &&
          helper.exitCode() == 0;
    QMap<QString, QString> said;
    for (const QByteArray& line : helper.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        // Only lines of exactly two space-separated words count, and gtest's own lines, which
        // start with '[', are skipped. "width 640" gives width -> 640, and a later line with the
        // same word replaces it.
        if (words.size() == 2 && !words[0].startsWith('['))
            said.insert(QString::fromLatin1(words[0]), QString::fromLatin1(words[1]));
    }
    return said;
}

} // namespace testsupport
