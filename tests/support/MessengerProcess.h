#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A messenger in a process of its own (the telvora_driver program) with a home of its own: every
// run-time folder lies in a temporary folder of this object. Commands go in one at a time; each
// waits for the driver's answer while this process's event loop runs (so servers and relays of
// the test keep working). Every wait has a bound; the process is killed when the object goes.
class MessengerProcess : public QObject {
    Q_OBJECT
public:
    explicit MessengerProcess(const QString& nick, QObject* parent = nullptr);
    ~MessengerProcess() override;

    QString nick() const { return m_nick; }
    QString home() const { return m_home.path(); }
    // The messenger's own folder (System/, Mail/, Received/) inside the home.
    QString messengerFolder() const { return m_home.path() + QStringLiteral("/program/Telvora"); }
    // The messenger's timers run at this multiple of their length; set before start().
    void setTimerScale(double scale) { m_timerScale = scale; }
    // More options for the driver (--lookup-port N, --transfer-port N, --bind ADDRESS); set
    // before start().
    void setExtraArguments(const QStringList& arguments) { m_extra = arguments; }

    // Starts the driver against an IRC server on loopback and waits for its login. After the
    // process ended (quit, killNow) it starts again on the same home.
    bool start(const QString& host, quint16 port, int timeoutMs = 30000);
    // SIGKILL at once, as a crash or a power cut of the process would end it: nothing of it runs
    // on, nothing is flushed. Returns without waiting; waitForEnd waits.
    void killNow();
    bool waitForEnd(int timeoutMs = 10000);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // Ends the process at once (SIGKILL) and waits for it; half a line of it is no line.
    bool kill(int timeoutMs = 10000);
    // Sends one command line and waits for "ok VERB" (true) or "fail VERB ..." (false).
    bool command(const QString& line, int timeoutMs = 30000);
    // The lines the window showed at the last "show".
    QStringList shownLines() const;
    // Every line the driver wrote so far.
    const QStringList& output() const { return m_output; }
    // Lines of prompts the messenger raised.
    QStringList prompts() const;
    // The popups it asked the host for, as "CAPTION: TEXT" (and " [key KEY]"), oldest first.
    QStringList popups() const;
    // The lines the last command printed before its answer ("value: ..." of "get", ...).
    QStringList lastLines() const;
    // "get SECTION KEY": the setting's value; a null string when the command failed.
    QString setting(const QString& section, const QString& key);
    // "quit", then waits for the process to end; true when it ended by itself with code 0.
    bool quit(int timeoutMs = 30000);

private:
    void readOutput();
    bool waitForAnswer(const QString& verb, int from, int timeoutMs);

    QString m_nick;
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_output;
    qsizetype m_showStart = -1;
    qsizetype m_showEnd = -1;
    qsizetype m_lastStart = 0;
    qsizetype m_lastEnd = 0;
    double m_timerScale = 1.0;
    QStringList m_extra;
};

} // namespace testsupport
