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
    // The server sends a PING right after NICK and completes the login only once it is
    // answered: a way to see a PING before the login without waiting for an idle time-out.
    bool requireAuthPing = false;
    // Seconds the server waits for a PONG, and for the next line of a connection that has not
    // completed its login before it drops it (ngircd takes no less than 5).
    int pongTimeout = 600;
};

// A real ngircd on a free loopback port with a generated configuration: long nicks allowed,
// no join, connection or penalty limits. Started by the constructor; killed by the destructor,
// and also when the test program ends any other way (crash, abort, SIGKILL), with its folder.
// Its folder is world-readable because ngircd started as root runs as `nobody`.
//
// How ngircd 26.1 behaves, as seen from the tests:
// - With a server Password it wants PASS before NICK and USER; a PASS after USER, right or
//   wrong, ends in "ERROR :Access denied: Bad password?" and a closed connection. Without one,
//   a late PASS only gets 462.
// - USER refuses user names with characters other than letters, digits, "-", "_", "." and "+"
//   ("ERROR :Invalid user name", connection closed): "[" and "]" of a state tag included.
// - RequireAuthPing makes it PING right after NICK and hold the welcome until the PONG;
//   PingTimeout cannot go below 5 s.
// - No MotdFile (or a missing one) gives 422; 005 comes twice; a WHOIS runs 311 312 319 378 379
//   317, then 301 when away, then 318; a user MODE is echoed as "MODE nick :+i".
// - A killed server can be started again on the same port at once.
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
