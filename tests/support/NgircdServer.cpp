#include "tests/support/NgircdServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

namespace testsupport {

namespace {

quint16 freeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool writeText(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toUtf8());
    f.close();
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

} // namespace

NgircdServer::NgircdServer(const NgircdOptions& options)
    : m_options(options), m_dir(QDir::tempPath() + QStringLiteral("/ngircd-XXXXXX")) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return;
    }
    // ngircd drops to `nobody`: it must read the configuration and write its PID file here.
    QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777));
    m_port = freeLoopbackPort();
    if (m_port == 0 || !writeConfig()) {
        m_error = QStringLiteral("cannot prepare the configuration");
        return;
    }
    start();
}

NgircdServer::~NgircdServer() {
    stop();
}

QString NgircdServer::configPath() const {
    return m_dir.filePath(QStringLiteral("ngircd.conf"));
}

bool NgircdServer::writeConfig() {
    QString conf;
    QTextStream out(&conf);
    out << "[Global]\n"
        << "Name = " << m_options.serverName << "\n"
        << "Info = Telvora test server\n"
        << "Listen = 127.0.0.1\n"
        << "Ports = " << m_port << "\n"
        << "PidFile = " << m_dir.filePath(QStringLiteral("ngircd.pid")) << "\n";
    if (!m_options.password.isEmpty())
        out << "Password = " << m_options.password << "\n";
    if (!m_options.motd.isEmpty()) {
        const QString motdPath = m_dir.filePath(QStringLiteral("motd.txt"));
        if (!writeText(motdPath, m_options.motd + QLatin1Char('\n')))
            return false;
        out << "MotdFile = " << motdPath << "\n";
    } else {
        out << "MotdFile = " << m_dir.filePath(QStringLiteral("no-motd.txt")) << "\n";
    }
    out << "[Limits]\n"
        << "MaxNickLength = 30\n"
        << "MaxJoins = 0\n"
        << "MaxConnectionsIP = 0\n"
        << "MaxPenaltyTime = 0\n"
        << "PingTimeout = 600\n"
        << "PongTimeout = " << m_options.pongTimeout << "\n"
        << "[Options]\n"
        << "PAM = no\n"
        << "Ident = no\n"
        << "DNS = no\n"
        << "RequireAuthPing = " << (m_options.requireAuthPing ? "yes" : "no") << "\n";
    for (const NgircdChannel& c : m_options.channels) {
        out << "[Channel]\n"
            << "Name = " << c.name << "\n";
        if (!c.key.isEmpty())
            out << "Modes = +k " << c.key << "\n";
        if (!c.topic.isEmpty())
            out << "Topic = " << c.topic << "\n";
    }
    out.flush();
    return writeText(configPath(), conf);
}

bool NgircdServer::isRunning() const {
    return m_process && m_process->state() == QProcess::Running;
}

bool NgircdServer::start() {
    if (isRunning())
        return true;
    if (m_port == 0)
        return false;
    m_error.clear();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // ngircd runs under a small shell that holds our end of a pipe on its descriptor 3. The
    // pipe ends when this process ends by any road (a failed assertion, abort, a sanitizer
    // report, SIGKILL from a time-out): the watcher then kills the server and removes its
    // folder. A death signal alone would not do: ngircd started as root switches to `nobody`,
    // and that change of user clears it. A line on the pipe is stop(): kill, keep the folder.
    static const QString watcher = QStringLiteral(
        "exec 3<&0\n"
        "ngircd -n -f \"$1\" & server=$!\n"
        "{ if read -r _ <&3; then kill -9 $server; else kill -9 $server; rm -rf \"$2\"; fi; }"
        " >/dev/null 2>&1 &\n"
        "watch=$!\n"
        "wait $server\n"
        "code=$?\n"
        "kill $watch 2>/dev/null\n"
        "exit $code\n");
    m_process->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), watcher, QStringLiteral("ngircd-watch"), configPath(),
                      m_dir.path()});
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("ngircd did not start: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    // Ready once the port accepts a connection.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            break;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        m_process->waitForFinished(50);
    }
    m_error = QStringLiteral("ngircd is not accepting on port %1; its output:\n%2")
                  .arg(m_port)
                  .arg(QString::fromLocal8Bit(m_process->readAll()));
    stop();
    return false;
}

void NgircdServer::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->write("stop\n");
        m_process->waitForBytesWritten(1000);
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    m_process.reset();
}

} // namespace testsupport
