/*
 * Helpers that run a local IRC server and watch a channel for the benchmarks. Ngircd writes its
 * config and message of the day into its folder when it is constructed. start() then runs the
 * server as a child and polls its port until it accepts, and stop() or the destructor ends it.
 * ChannelWatcher logs in over its own socket, joins once welcomed, and builds its set of present
 * nicks from JOIN lines and names replies as data arrives.
 */
#include "BenchIrc.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

namespace bench {

// Returns 0 when no port can be bound. The probe closes on return, so the port is only likely, not
// sure, to be free when used.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Returns false on a failed open or a short write, before any permission is changed. On success
// the file becomes owner read-write and group and others read.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

Ngircd::Ngircd(const QString& dir, quint16 port, const QString& info) : m_dir(dir), m_port(port) {
    // ngircd started as root drops to `nobody`, which must reach its files.
    QFile::setPermissions(dir, QFileDevice::Permissions(0x7777));
    // The first arg() fills %1 with the port, and the two-string arg() fills %2 with the folder
    // and %3 with the info. A port of 6667 and folder /tmp/x give Ports = 6667 and PidFile =
    // /tmp/x/ngircd.pid.
    const QString conf = QStringLiteral("[Global]\nName = irc.bench.local\nInfo = %3\n"
                                        "Listen = 127.0.0.1\nPorts = %1\nPidFile = %2/ngircd.pid\n"
                                        "MotdFile = %2/motd.txt\n[Limits]\nMaxNickLength = 30\n"
                                        "MaxJoins = 0\nMaxConnectionsIP = 0\nMaxPenaltyTime = 0\n"
                                        "[Options]\nPAM = no\nIdent = no\nDNS = no\n")
                             .arg(port)
                             .arg(dir, info);
    writeFile(dir + QStringLiteral("/motd.txt"), info.toUtf8() + '\n');
    writeFile(dir + QStringLiteral("/ngircd.conf"), conf.toUtf8());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

Ngircd::~Ngircd() {
    stop();
}

bool Ngircd::start() {
    m_process.start(QStringLiteral("ngircd"), {QStringLiteral("-n"), QStringLiteral("-f"),
                                               m_dir + QStringLiteral("/ngircd.conf")});
    if (!m_process.waitForStarted(10000))
        return false;
    // Each try takes up to 200 ms to connect plus a 50 ms pause. The loop also ends once the
    // process stops running, so a server that exits at startup fails at once rather than after 15
    // s.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void Ngircd::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

ChannelWatcher::ChannelWatcher(quint16 port, const QString& channel, const QByteArray& realName)
    : m_channel(channel.toUtf8()) {
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] { readLines(); });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    m_socket.write("NICK watcher\r\nUSER watcher 0 * :" + realName + "\r\n");
}

bool ChannelWatcher::joined(const QString& nick) const {
    return m_present.contains(nick);
}

void ChannelWatcher::readLines() {
    m_pending += m_socket.readAll();
    qsizetype end;
    // Only whole lines are handled. A trailing part without a newline stays in m_pending until a
    // later read completes it.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        const QList<QByteArray> words = line.split(' ');
        if (line.startsWith("PING ")) {
            m_socket.write("PONG " + line.mid(5) + "\r\n");
        } else if (words.value(1) == "001") {
            m_socket.write("JOIN " + m_channel + "\r\n");
        } else if (words.value(1) == "JOIN") {
            // Takes the nick between the leading colon and the first '!', so ":alice!u@h JOIN #c"
            // gives alice. A JOIN to any channel is added, and no name is ever removed.
            m_present.insert(QString::fromUtf8(line.mid(1, line.indexOf('!') - 1)));
        } else if (words.value(1) == "353") {
            // ":server 353 me = #channel :@op +voiced plain"
            const qsizetype names = line.indexOf(" :");
            for (QByteArray name : line.mid(names + 2).split(' ')) {
                // Strips every leading mode sign, so "@+bob" gives bob.
                while (!name.isEmpty() && QByteArray("@+%&~").contains(name.at(0)))
                    name.remove(0, 1);
                if (!name.isEmpty())
                    m_present.insert(QString::fromUtf8(name));
            }
        }
    }
}

} // namespace bench
