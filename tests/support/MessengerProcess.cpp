/*
 * Runs the telvora_driver program as a child and speaks a line protocol with it. Commands go to
 * its standard input one line each, and readOutput splits standard output into UTF-8 lines
 * appended to m_output. m_output is never cleared, so indices into it stay valid across restarts.
 * start() and command() note its size before acting, and waitForAnswer scans only from there for
 * the verb's answer. The last command's range and the last "show"'s range are kept as indices for
 * lastLines and shownLines.
 */
#include "tests/support/MessengerProcess.h"

#include "tests/support/Wait.h"

#include <cstdio>

#include <QRegularExpression>

namespace testsupport {

MessengerProcess::MessengerProcess(const QString& nick, QObject* parent)
    : QObject(parent), m_nick(nick) {
    // Separate channels keep the driver's diagnostics out of the protocol lines.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    // What the driver reports on standard error shows in the test's output.
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray err = m_process.readAllStandardError();
        // Each chunk is printed once with the nick prefix, though it may hold several lines or
        // part of one.
        fprintf(stderr, "[%s] %s", qPrintable(m_nick), err.constData());
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(); });
}

MessengerProcess::~MessengerProcess() {
    // The process is killed and awaited so it never outlives the object.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool MessengerProcess::start(const QString& host, quint16 port, int timeoutMs) {
    if (!m_home.isValid())
        return false;
    // A start after an earlier run waits for its own "ready", not the old one.
    const int from = int(m_output.size());
    // Leftover bytes of a previous run would otherwise join the first line of the new one.
    m_pending.clear();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen Qt platform lets the driver run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(env);
    // The binary path comes from a compile-time macro; the driver's own wait gets half the
    // time-out (30000 gives 15000), and m_extra goes last.
    m_process.start(QStringLiteral(ARDOVAN_BIN_DIR "/telvora_driver"),
                    QStringList{QStringLiteral("--home"), m_home.path(), QStringLiteral("--server"),
                                host + QLatin1Char(':') + QString::number(port),
                                QStringLiteral("--nick"), m_nick, QStringLiteral("--wait-ms"),
                                QString::number(timeoutMs / 2), QStringLiteral("--timer-scale"),
                                QString::number(m_timerScale)} +
                        m_extra);
    if (!m_process.waitForStarted(10000))
        return false;
    // "ready" matches as a bare line, like an answer without "ok ".
    return waitForAnswer(QStringLiteral("ready"), from, timeoutMs);
}

void MessengerProcess::killNow() {
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

bool MessengerProcess::waitForEnd(int timeoutMs) {
    return waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

bool MessengerProcess::kill(int timeoutMs) {
    if (m_process.state() == QProcess::NotRunning)
        return false;
    m_process.kill();
    const bool ended =
        waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    // Collects the complete lines the killed process wrote before its partial line is dropped.
    readOutput();
    m_pending.clear(); // half a line of the killed process is no line
    return ended;
}

bool MessengerProcess::command(const QString& line, int timeoutMs) {
    if (m_process.state() != QProcess::Running)
        return false;
    const int from = int(m_output.size());
    m_process.write(line.toUtf8() + '\n');
    // The verb is the first word: "get General nick" waits for "ok get" or "fail get".
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const bool ok = waitForAnswer(verb, from, timeoutMs);
    // Set after the wait, whether it succeeded or not, so the range includes the answer line and
    // any lines that arrived with it.
    m_lastStart = from;
    m_lastEnd = m_output.size();
    // Only "show" moves this range, so shownLines keeps the last show across other commands.
    if (verb == QLatin1String("show")) {
        m_showStart = from;
        m_showEnd = m_output.size();
    }
    return ok;
}

QStringList MessengerProcess::shownLines() const {
    QStringList lines;
    // Before any show, both bounds are -1 and the loop does not run.
    for (qsizetype i = qMax<qsizetype>(m_showStart, 0); i < m_showEnd; ++i)
        if (m_output.at(i).startsWith(QLatin1String("line: ")))
            lines << m_output.at(i).mid(6);
    return lines;
}

QStringList MessengerProcess::prompts() const {
    // Unlike popups(), these lines keep their "prompt: " prefix.
    return m_output.filter(QRegularExpression(QStringLiteral("^prompt: ")));
}

QStringList MessengerProcess::popups() const {
    QStringList lines;
    for (const QString& line : m_output)
        if (line.startsWith(QLatin1String("popup: ")))
            lines << line.mid(7);
    return lines;
}

QStringList MessengerProcess::lastLines() const {
    QStringList lines;
    for (qsizetype i = m_lastStart; i < m_lastEnd && i < m_output.size(); ++i) {
        const QString& line = m_output.at(i);
        // Popups and prompts come whenever they come; they are not the command's output.
        if (!line.startsWith(QLatin1String("ok ")) && !line.startsWith(QLatin1String("fail ")) &&
            !line.startsWith(QLatin1String("popup: ")) &&
            !line.startsWith(QLatin1String("prompt: ")))
            lines << line;
    }
    return lines;
}

QString MessengerProcess::setting(const QString& section, const QString& key) {
    if (!command(QStringLiteral("get %1 %2").arg(section, key)))
        return {};
    // The line is a copy so it can be trimmed; the first "value: " line wins, and none gives a
    // null string.
    for (QString line : lastLines()) {
        if (line.startsWith(QLatin1String("value: ")))
            return line.remove(0, 7); // an empty value stays an empty, not a null, string
    }
    return {};
}

bool MessengerProcess::quit(int timeoutMs) {
    if (m_process.state() != QProcess::Running)
        return false;
    m_process.write("quit\n");
    // Closing standard input sends end-of-file after "quit".
    m_process.closeWriteChannel();
    const bool ended =
        waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    // A time-out, a crash or a nonzero exit code gives false.
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void MessengerProcess::readOutput() {
    // Bytes after the last newline wait in m_pending for the next read: "ok get\nval" yields the
    // line "ok get" and keeps "val".
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_output << QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
    }
}

bool MessengerProcess::waitForAnswer(const QString& verb, int from, int timeoutMs) {
    bool ok = false;
    const auto answered = [&] {
        for (qsizetype i = from; i < m_output.size(); ++i) {
            const QString& line = m_output.at(i);
            if (line == verb || line == QLatin1String("ok ") + verb) {
                ok = true;
                return true;
            }
            if (line.startsWith(QLatin1String("fail ") + verb))
                return true;
        }
        // An exited process also ends the wait, with ok left false.
        return m_process.state() == QProcess::NotRunning;
    };
    // A time-out leaves ok false, so waitUntil's own result is not needed.
    waitUntil(answered, timeoutMs);
    return ok;
}

} // namespace testsupport
