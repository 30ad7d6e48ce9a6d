#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace ardovan {

// The login test: checks a user name and password against the login database named in the
// user's settings file.
class frmTest : public QWidget {
    Q_OBJECT
public:
    // `settingsPath`: the database settings file (LoginDatabaseSettings::filePath() by default).
    explicit frmTest(const QString& settingsPath = {}, QWidget* parent = nullptr);

    void Command1_Click();

    QLineEdit* txtUsername() const { return m_user; }
    QLineEdit* txtPassword() const { return m_password; }
    QPushButton* Command1() const { return m_command1; }

private:
    QString m_settingsPath;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_command1;
};

} // namespace ardovan
