/*
 * Runs a private MariaDB server for one test in a folder under /tmp. The constructor creates the
 * folder, and install() runs mariadb-install-db to lay out data/ there. Only if that succeeds does
 * start() launch mariadbd on a Unix socket in the same folder with networking off, polling until a
 * root query answers. Each failing step writes m_error and the later steps are skipped. execAsRoot
 * keeps one named Qt SQL connection open across calls; the destructor closes and removes it before
 * stop() ends the server.
 */
#include "tests/support/MariaDbServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

namespace testsupport {

namespace {

// A small, fast server for one test: nothing is synced to disk, nothing kept for later.
QStringList serverOptions() {
    // The same list is appended to both the installer's and the server's arguments.
    return {QStringLiteral("--innodb-log-file-size=8M"),
            QStringLiteral("--innodb-buffer-pool-size=16M"),
            QStringLiteral("--innodb-flush-method=nosync"),
            QStringLiteral("--innodb-doublewrite=0"),
            QStringLiteral("--innodb-flush-log-at-trx-commit=0"),
            // As Debian's own configuration has it; the built-in default is latin1.
            QStringLiteral("--character-set-server=utf8mb4"),
            QStringLiteral("--collation-server=utf8mb4_general_ci")};
}

// Looks on PATH first, then in /usr/sbin and /usr/bin, which a user's PATH may lack; empty when
// found in none.
QString findProgram(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    return path;
}

} // namespace

// QTemporaryDir fills in the XXXXXX part with a unique name and removes the folder when the object
// is destroyed.
MariaDbServer::MariaDbServer() : m_dir(QStringLiteral("/tmp/mariadb-XXXXXX")) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return;
    }
    // The server starts only when the data folder was laid out.
    if (install())
        start();
}

MariaDbServer::~MariaDbServer() {
    const QString name = QStringLiteral("testsupport-mariadb-root");
    if (QSqlDatabase::contains(name)) {
        // The handle here is a temporary gone by the end of the statement, so removeDatabase below
        // finds no live copy of the connection.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    stop();
}

QString MariaDbServer::socketPath() const {
    return m_dir.filePath(QStringLiteral("s.sock"));
}

bool MariaDbServer::isRunning() const {
    // m_process is null before start, after a failed start and after stop.
    return m_process && m_process->state() == QProcess::Running;
}

bool MariaDbServer::install() {
    const QString installer = findProgram(QStringLiteral("mariadb-install-db"));
    if (installer.isEmpty()) {
        m_error = QStringLiteral("mariadb-install-db is not installed (package mariadb-server)");
        return false;
    }
    QStringList args = {QStringLiteral("--no-defaults"),
                        QStringLiteral("--datadir=") + m_dir.filePath(QStringLiteral("data")),
                        QStringLiteral("--auth-root-authentication-method=normal"),
                        QStringLiteral("--skip-test-db"), QStringLiteral("--skip-name-resolve")};
    if (::geteuid() == 0)
        args << QStringLiteral("--user=root");
    args << serverOptions();
    // Merged channels put standard output and error into one stream, so the failure message
    // carries both.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(installer, args);
    // A time-out of 120 s, a crash and a nonzero exit code all count as failure; only the last
    // 2000 characters of output are kept.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("mariadb-install-db failed: ") +
                  QString::fromLocal8Bit(p.readAll()).right(2000);
        return false;
    }
    return true;
}

bool MariaDbServer::start() {
    const QString server = findProgram(QStringLiteral("mariadbd"));
    if (server.isEmpty()) {
        m_error = QStringLiteral("mariadbd is not installed (package mariadb-server)");
        return false;
    }
    QStringList args = {QStringLiteral("--no-defaults"),
                        QStringLiteral("--datadir=") + m_dir.filePath(QStringLiteral("data")),
                        QStringLiteral("--socket=") + socketPath(),
                        QStringLiteral("--skip-networking"),
                        QStringLiteral("--pid-file=") + m_dir.filePath(QStringLiteral("pid")),
                        QStringLiteral("--log-error=") + m_dir.filePath(QStringLiteral("err.log"))};
    if (::geteuid() == 0)
        args << QStringLiteral("--user=root");
    args << serverOptions();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The server goes with the test program, however that ends.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(server, args);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("mariadbd did not start: ") + m_process->errorString();
        // Dropping the process makes isRunning() false.
        m_process.reset();
        return false;
    }
    // Polls for up to 30 s, but stops as soon as the server exits; the 50 ms wait doubles as a
    // pause that also notices an exit.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        // The socket file may exist before queries are served, so only a successful SELECT 1
        // counts as ready.
        if (QFileInfo::exists(socketPath()) && execAsRoot({QStringLiteral("SELECT 1")}))
            return true;
        m_process->waitForFinished(50);
    }
    QFile log(m_dir.filePath(QStringLiteral("err.log")));
    // If the log cannot be opened, the message simply ends without its text.
    log.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("mariadbd is not answering on its socket; its log:\n") +
              QString::fromLocal8Bit(log.readAll()).right(2000);
    stop();
    return false;
}

void MariaDbServer::stop() {
    if (!m_process)
        return;
    if (m_process->state() == QProcess::Running) {
        // SIGTERM first for an orderly shutdown; SIGKILL only after 10 s, then 5 s more.
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

bool MariaDbServer::execAsRoot(const QStringList& statements) {
    const QString name = QStringLiteral("testsupport-mariadb-root");
    bool ok = true;
    {
        // Reuses the named connection without opening it; a new QMYSQL connection is invalid when
        // that driver is absent.
        QSqlDatabase db = QSqlDatabase::contains(name)
                              ? QSqlDatabase::database(name, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        if (!db.isValid()) {
            m_error =
                QStringLiteral("the QMYSQL driver is not installed (package libqt6sql6-mysql)");
            return false;
        }
        db.setUserName(QStringLiteral("root"));
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socketPath());
        // Opened once, then left open for later calls.
        if (!db.isOpen() && !db.open()) {
            m_error = db.lastError().text();
            return false;
        }
        // The enclosing braces destroy this query and the database handle before returning, so no
        // copy outlives the call.
        QSqlQuery q(db);
        // Stops at the first failing statement, and later statements do not run; an empty list
        // returns true once the connection is open.
        for (const QString& statement : statements) {
            if (!q.exec(statement)) {
                m_error = statement + QStringLiteral(": ") + q.lastError().text();
                ok = false;
                break;
            }
        }
    }
    return ok;
}

} // namespace testsupport
