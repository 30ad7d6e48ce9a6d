/*
 * Starts a private Xvfb that prints the display number it chose on its standard output, and ends
 * it on destruction.
 */
#include "BenchXvfb.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace bench {

Xvfb::Xvfb() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return;
    m_process.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_process.waitForStarted(10000))
        return;
    const QDeadlineTimer deadline(15000);
    // Waits up to 15 s for one whole line. If none comes, or the line is not a number, m_display
    // stays empty.
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running &&
           !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    bool ok = false;
    const int number = m_process.readLine().trimmed().toInt(&ok);
    if (ok)
        m_display = QStringLiteral(":%1").arg(number);
}

Xvfb::~Xvfb() {
    m_process.terminate();
    // Kill follows only when terminate does not end Xvfb within 5 s.
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

} // namespace bench
