#pragma once

#include <QString>

namespace ardovan {

// Where the login test finds its database: a per-user settings file that only its owner may
// read (mode 0600), never compiled in and never shown. Keys of its [Database] section: Server
// (address or name), Port (3306 when missing), Socket (a local socket path, used instead of the
// server when set), Name, User, Password.
struct LoginDatabaseSettings {
    QString server;
    int port = 3306;
    QString socket;
    QString database;
    QString user;
    QString password;

    enum class Status { Ok, Missing, TooOpen, Incomplete };

    // <config folder>/logintest.ini
    static QString filePath();
    static Status load(const QString& path, LoginDatabaseSettings* out);
    // What the user is told for a status other than Ok (names the file, never a value of it).
    static QString problemText(Status status, const QString& path);
};

// The login check of the test form: opens the database with the driver for MySQL and MariaDB
// and runs one query whose user name and password are bound values, so the text typed never
// becomes part of the statement. Passwords are kept salted and hashed in the table:
// Users(UserName, Salt, PasswordHash = hex SHA-256 of Salt followed by the password).
class LoginCheck {
public:
    static QString driverName() { return QStringLiteral("QMYSQL"); }
    static QString query();

    struct Outcome {
        bool driverMissing = false;
        bool opened = false;
        QString provider; // the driver's name, once a connection was made
        int state = 0;    // 1 open, 0 closed, as the connection stood after opening
        bool loggedIn = false;
        QString userName; // the row's UserName when logged in
        QString error;    // why the database could not be opened or asked
    };

    static Outcome run(const LoginDatabaseSettings& settings, const QString& user,
                       const QString& password);
};

} // namespace ardovan
