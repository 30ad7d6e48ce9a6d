/*
 * Tests the frmTest login window and the LoginDatabaseSettings file it reads. The first test
 * checks the status load returns for a missing file, a file others can read, an incomplete file
 * and a complete one. It also checks that the window reports a bad file without revealing its
 * password. The second test starts a MariaDB server with a salted-hash user table and a read-only
 * account. It then runs typed pairs through the window and expects only the right pair to log in.
 */
#include "host/devforms/LoginDatabase.h"
#include "host/devforms/frmTest.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace ardovan;

namespace {

// The semicolon checks that a quoted password reaches the server unchanged; the same text is both
// the server account's password and the value in the settings file.
const char* const DbPassword = "db-Pa55;word";

// Writes the settings file with the given mode.
void writeSettings(const QString& path, const QByteArray& content, QFile::Permissions mode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    // Permissions are set after the write, so the mode each case passes is the one load sees.
    ASSERT_TRUE(f.setPermissions(mode));
}

QByteArray settingsFor(const QString& socket, const QByteArray& password) {
    // The password is written in double quotes; with p;w below, load returns the text inside the
    // quotes, semicolon included.
    return "[Database]\nSocket=" + socket.toUtf8() + "\nName=logintest\nUser=tester\nPassword=\"" +
           password + "\"\n";
}

// Presses the button and returns the one box it showed.
QString login(frmTest& w, const QString& user, const QString& password) {
    // A fresh recorder per call, so only the boxes from this click are counted.
    testsupport::PromptRecorder prompts;
    w.txtUsername()->setText(user);
    w.txtPassword()->setText(password);
    w.Command1()->click();
    // A count other than one comes back as a marker such as <0 boxes>, so the mismatch shows in
    // the failing expectation.
    if (prompts.asked().size() != 1)
        return QStringLiteral("<%1 boxes>").arg(prompts.asked().size());
    return prompts.asked().front().text;
}

} // namespace

TEST(DevFormsLogin, SettingsFileMustBePrivateAndComplete) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logintest.ini"));
    LoginDatabaseSettings s;
    EXPECT_EQ(LoginDatabaseSettings::load(path, &s), LoginDatabaseSettings::Status::Missing);
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    writeSettings(path, settingsFor("/tmp/x.sock", "pw"), owner | QFile::ReadGroup);
    // Read access for the group alone is enough to refuse the file.
    EXPECT_EQ(LoginDatabaseSettings::load(path, &s), LoginDatabaseSettings::Status::TooOpen);
    writeSettings(path, settingsFor("/tmp/x.sock", "pw"), owner | QFile::ReadOther);
    EXPECT_EQ(LoginDatabaseSettings::load(path, &s), LoginDatabaseSettings::Status::TooOpen);
    writeSettings(path, "[Database]\nName=logintest\nUser=tester\n", owner);
    // With neither a socket or server nor a password, the file counts as incomplete.
    EXPECT_EQ(LoginDatabaseSettings::load(path, &s), LoginDatabaseSettings::Status::Incomplete);
    // Server and Port can take the place of Socket.
    writeSettings(path,
                  "[Database]\nServer=127.0.0.1\nPort=3307\nName=logintest\nUser=tester\n"
                  "Password=\"p;w\"\n",
                  owner);
    ASSERT_EQ(LoginDatabaseSettings::load(path, &s), LoginDatabaseSettings::Status::Ok);
    EXPECT_EQ(s.server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.port, 3307);
    EXPECT_EQ(s.password, QStringLiteral("p;w"));

    // The window says what is wrong with the file and never touches the boxes.
    writeSettings(path, settingsFor("/tmp/x.sock", "secret-value"), owner | QFile::ReadOther);
    frmTest w(path);
    const QString box = login(w, QStringLiteral("maria"), QStringLiteral("typed"));
    // The box names the file mode the settings file needs.
    EXPECT_TRUE(box.contains(QStringLiteral("mode 0600"))) << qPrintable(box);
    EXPECT_FALSE(box.contains(QStringLiteral("secret-value")));
    EXPECT_EQ(w.txtUsername()->text(), QStringLiteral("maria"));
}

TEST(DevFormsLogin, RealServerAcceptsTheRightUserAndRefusesInjection) {
    if (!QSqlDatabase::isDriverAvailable(LoginCheck::driverName()))
        GTEST_SKIP() << "Qt's MySQL driver is not installed (package libqt6sql6-mysql)";
    testsupport::MariaDbServer server;
    if (!server.isRunning())
        GTEST_SKIP() << "no MariaDB server could be started here: "
                     << qPrintable(server.errorString());
    // Each user's hash is SHA2-256 of the salt followed by the password, and the tester account
    // may only SELECT from logintest.
    ASSERT_TRUE(server.execAsRoot(
        {"CREATE DATABASE logintest",
         "CREATE TABLE logintest.Users (UserName VARCHAR(64) PRIMARY KEY, Salt VARCHAR(32), "
         "PasswordHash CHAR(64))",
         "INSERT INTO logintest.Users VALUES ('maria', 's4lt', SHA2(CONCAT('s4lt', 'right'), "
         "256)), ('nikos', 'x', SHA2(CONCAT('x', 'other'), 256))",
         QStringLiteral("CREATE USER 'tester'@'localhost' IDENTIFIED BY '%1'").arg(DbPassword),
         "GRANT SELECT ON logintest.* TO 'tester'@'localhost'"}))
        << qPrintable(server.errorString());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logintest.ini"));
    // The socket path points the connection at the test server; the file gets the owner-only mode
    // load demands.
    writeSettings(path, settingsFor(server.socketPath(), DbPassword),
                  QFile::ReadOwner | QFile::WriteOwner);
    frmTest w(path);
    w.show();

    const struct {
        const char* user;
        const char* password;
        const char* shown;
    } cases[] = {
        {"maria", "right", "Logged in as maria"},  // the right pair
        {"MARIA", "right", "Logged in as maria"},  // the column compares without case
        {"maria", "wrong", "Invalid Login"},       // wrong password
        {"maria", "other", "Invalid Login"},       // another user's password
        {"' OR 1=1 --", "x", "Invalid Login"},     // injection in the user box
        {"maria' -- ", "", "Invalid Login"},       // commenting the password out
        {"maria", "' OR '1'='1", "Invalid Login"}, // injection in the password box
        {"", "", "Invalid Login"},                 // nothing typed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(login(w, QString::fromUtf8(c.user), QString::fromUtf8(c.password)),
                  QString::fromUtf8(c.shown))
            << c.user << " / " << c.password;
        // The boxes show the driver and the open state.
        EXPECT_EQ(w.txtUsername()->text(), QStringLiteral("QMYSQL"));
        EXPECT_EQ(w.txtPassword()->text(), QStringLiteral("1"));
    }
    // The injection found no row although the table has two: the text stayed a value.
    LoginDatabaseSettings s;
    ASSERT_EQ(LoginDatabaseSettings::load(path, &s), LoginDatabaseSettings::Status::Ok);
    EXPECT_FALSE(LoginCheck::run(s, QStringLiteral("' OR 1=1 --"), QString()).loggedIn);

    // A wrong database password: the box says so, the connection state is 0 and no secret shows.
    writeSettings(path, settingsFor(server.socketPath(), "not-the-password"),
                  QFile::ReadOwner | QFile::WriteOwner);
    // The file was rewritten after the window was built and this click uses the new password, so
    // the window reads the settings on each login.
    const QString box = login(w, QStringLiteral("maria"), QStringLiteral("right"));
    EXPECT_TRUE(box.startsWith(QStringLiteral("The login database could not be used: ")))
        << qPrintable(box);
    EXPECT_FALSE(box.contains(QStringLiteral("not-the-password")));
    // A failed connection leaves the open state 0 in the password box.
    EXPECT_EQ(w.txtPassword()->text(), QStringLiteral("0"));
}
