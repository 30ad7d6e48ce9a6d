#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QTcpSocket>

namespace bench {

// A loopback port free at the moment of asking.
quint16 freePort();
// Writes `bytes` to `path`, readable by everyone (servers started as root drop to `nobody`).
bool writeFile(const QString& path, const QByteArray& bytes);

// ngircd on 127.0.0.1:port with its files in `dir`, which can be stopped and started again on
// the same port (a server that restarts). `info` is the server's description.
class Ngircd {
public:
    Ngircd(const QString& dir, quint16 port, const QString& info);
    ~Ngircd();
    Ngircd(const Ngircd&) = delete;
    Ngircd& operator=(const Ngircd&) = delete;

    // Starts the server and waits until it takes connections.
    bool start();
    void stop();

private:
    QString m_dir;
    quint16 m_port;
    QProcess m_process;
};

// A silent member of `channel` who tells who is in it: those it saw join, and those the names
// list showed when it came.
class ChannelWatcher : public QObject {
public:
    ChannelWatcher(quint16 port, const QString& channel, const QByteArray& realName);
    bool joined(const QString& nick) const;

private:
    void readLines();

    QTcpSocket m_socket;
    QByteArray m_channel;
    QByteArray m_pending;
    QSet<QString> m_present;
};

} // namespace bench
