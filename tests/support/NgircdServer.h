#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// A predefined channel of the test server; a non-empty key makes it keyed (+k).
struct NgircdChannel {
    QString name;
    QString key;
    QString topic;
};

struct NgircdOptions {
    QList<NgircdChannel> channels;
    // Message of the day; empty means the server has none (it answers 422).
    QString motd = QStringLiteral("Welcome to the test server");
    QString serverName = QStringLiteral("irc.test.local");
    // Server password. ngircd wants PASS before NICK and USER and closes the connection
    // otherwise, so leave it empty for clients that send PASS after USER.
    QString password;
};

// A real ngircd on a free loopback port with a generated configuration: long nicks allowed,
// no join, connection or penalty limits. Started by the constructor; killed by the destructor.
// Its folder is world-readable because ngircd started as root runs as `nobody`.
class NgircdServer {
public:
    explicit NgircdServer(const NgircdOptions& options = {});
    ~NgircdServer();
    NgircdServer(const NgircdServer&) = delete;
    NgircdServer& operator=(const NgircdServer&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString serverName() const { return m_options.serverName; }
    bool isRunning() const;
    // Why the last start failed, with the server's own output.
    QString errorString() const { return m_error; }

    // Starts again on the same port (after stop()); waits until the port accepts.
    bool start();
    // Kills the server and waits for it to end; open connections drop.
    void stop();

    QString configPath() const;

private:
    bool writeConfig();

    NgircdOptions m_options;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
};

} // namespace testsupport
