/*
 * Reads the login test's database settings from a private INI file and checks a user name and
 * password against that database. LoginDatabaseSettings::load checks the file's type, owner and
 * mode before reading its [Database] group. problemText turns each refusal into a message for the
 * user. LoginCheck::run opens a uniquely named connection, runs the salted-hash query with bound
 * values, and removes the connection again. It reports what happened in an Outcome.
 */
#include "host/devforms/LoginDatabase.h"

#include "platform/core/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ardovan {

QString LoginDatabaseSettings::filePath() {
    return platform::paths::configDir() + QStringLiteral("/logintest.ini");
}

LoginDatabaseSettings::Status LoginDatabaseSettings::load(const QString& path,
                                                          LoginDatabaseSettings* out) {
    *out = LoginDatabaseSettings();
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // A missing path, or anything but a regular file, counts as Missing. Mode 0644 gives 0644 &
    // 077 = 044 and is refused as too open; 0600 passes if the effective user owns the file.
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Status::Missing;
    // A password others could read is no secret: such a file is refused, not used.
    if ((st.st_mode & 077) != 0 || st.st_uid != ::geteuid())
        return Status::TooOpen;
    // A file that cannot be parsed counts as Incomplete, not Missing.
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return Status::Incomplete;
    ini.beginGroup(QStringLiteral("Database"));
    out->server = ini.value(QStringLiteral("Server")).toString().trimmed();
    bool ok = false;
    // A missing, non-numeric or out-of-range Port falls back to 3306, so "70000" gives 3306.
    const int port = ini.value(QStringLiteral("Port"), 3306).toInt(&ok);
    out->port = ok && port > 0 && port < 65536 ? port : 3306;
    out->socket = ini.value(QStringLiteral("Socket")).toString().trimmed();
    out->database = ini.value(QStringLiteral("Name")).toString().trimmed();
    // User and password are not trimmed, so blanks around them are kept.
    out->user = ini.value(QStringLiteral("User")).toString();
    out->password = ini.value(QStringLiteral("Password")).toString();
    // Either a server or a socket is enough; a database name and a user are always required.
    if ((out->server.isEmpty() && out->socket.isEmpty()) || out->database.isEmpty() ||
        out->user.isEmpty())
        return Status::Incomplete;
    return Status::Ok;
}

// Ok gives an empty string.
QString LoginDatabaseSettings::problemText(Status status, const QString& path) {
    switch (status) {
    case Status::Missing:
        return QStringLiteral("The login database is not set up: create ") + path +
               QStringLiteral(" (readable by you only) with Server, Name, User and Password in "
                              "its [Database] section.");
    case Status::TooOpen:
        return QStringLiteral("The login database settings are not used while others may read "
                              "them: make ") +
               path + QStringLiteral(" yours and readable by you only (mode 0600).");
    case Status::Incomplete:
        return QStringLiteral("The login database settings in ") + path +
               QStringLiteral(" need Server (or Socket), Name and User in their [Database] "
                              "section.");
    case Status::Ok:
        break;
    }
    return {};
}

// The server computes the salted SHA-256 hash, so the comparison happens there. Both values go in
// as bound parameters and are never spliced into the text.
QString LoginCheck::query() {
    return QStringLiteral("SELECT UserName FROM Users WHERE UserName = ? AND "
                          "PasswordHash = SHA2(CONCAT(Salt, ?), 256)");
}

LoginCheck::Outcome LoginCheck::run(const LoginDatabaseSettings& settings, const QString& user,
                                    const QString& password) {
    Outcome out;
    // Checked first, so a missing driver is flagged apart from a failed connection.
    if (!QSqlDatabase::isDriverAvailable(driverName())) {
        out.driverMissing = true;
        out.error = QStringLiteral("The database driver %1 is not installed.").arg(driverName());
        return out;
    }
    // The driver's option list is split at ";": a socket path holding one cannot be named.
    if (settings.socket.contains(QLatin1Char(';'))) {
        out.error = QStringLiteral("The database socket path may not contain \";\".");
        return out;
    }
    // Each call gets its own connection name, so one check never reuses another's connection.
    static int serial = 0;
    const QString name = QStringLiteral("ardovan-logintest-%1").arg(++serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driverName(), name);
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        // Connecting times out after 5 seconds and reads after 10, so an unreachable server cannot
        // hold the caller for long.
        QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=10");
        // A socket takes precedence; host and port are then not set at all.
        if (!settings.socket.isEmpty()) {
            options += QStringLiteral(";UNIX_SOCKET=") + settings.socket;
        } else {
            db.setHostName(settings.server);
            db.setPort(settings.port);
        }
        db.setConnectOptions(options);
        out.opened = db.open();
        out.provider = db.driverName();
        // state is 1 while the connection is open and 0 otherwise.
        out.state = db.isOpen() ? 1 : 0;
        if (!out.opened) {
            out.error = db.lastError().databaseText();
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.prepare(query())) {
                out.error = q.lastError().databaseText();
            } else {
                q.addBindValue(user);
                q.addBindValue(password);
                if (!q.exec()) {
                    out.error = q.lastError().databaseText();
                } else if (q.next()) {
                    out.loggedIn = true;
                    out.userName = q.value(0).toString();
                }
            }
            // The result set is released before the connection closes.
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

} // namespace ardovan
