#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// A real MariaDB server of the test's own: mariadb-install-db lays out a fresh data folder in a
// temporary folder, and mariadbd serves it on a socket there, with no network port, running as
// the current user. Started by the constructor; stopped (and its folder removed) by the
// destructor, and killed when the test program dies any other way. `root` may log in over the
// socket without a password.
//
// What it taught us (MariaDB 10.11 on Debian 12):
// - The install takes a few seconds, most of it loading the help tables and the sys schema;
//   a small InnoDB log and buffer pool and no flushing to disk keep it and the start short.
// - Started as root, mariadbd refuses to run unless told --user=root; mariadb-install-db takes
//   --user only from root.
// - The socket path must stay short (about 100 bytes), so the folder sits in /tmp.
class MariaDbServer {
public:
    MariaDbServer();
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    bool isRunning() const;
    // Why the start failed, with the server's own words.
    QString errorString() const { return m_error; }
    QString socketPath() const;

    // Runs statements as root, in order; false (and errorString) at the first that fails.
    bool execAsRoot(const QStringList& statements);

private:
    bool install();
    bool start();
    void stop();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
};

} // namespace testsupport
