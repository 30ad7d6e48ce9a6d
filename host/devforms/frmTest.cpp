/*
 * Builds the login test window and, when its button is pressed, checks the typed user name and
 * password against the login database. Command1_Click first loads the database settings from the
 * path fixed at construction, then runs LoginCheck. It reports in turn a settings problem, a
 * missing driver, a database error or the login result, each in a message box.
 */
#include "host/devforms/frmTest.h"

#include "host/devforms/LoginDatabase.h"
#include "platform/ui/Prompts.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace ardovan {

using platform::ui::PromptIcon;
using platform::ui::Prompts;

frmTest::frmTest(const QString& settingsPath, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_settingsPath(settingsPath.isEmpty() ? LoginDatabaseSettings::filePath() : settingsPath) {
    setWindowTitle(QStringLiteral("Form1"));
    m_user = new QLineEdit(this);
    m_password = new QLineEdit(this);
    // Typed characters are masked, although the box is later overwritten with a state number.
    m_password->setEchoMode(QLineEdit::Password);
    m_command1 = new QPushButton(QStringLiteral("Command1"), this);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Username:"), m_user);
    layout->addRow(QStringLiteral("Password:"), m_password);
    layout->addRow(QString(), m_command1);
    connect(m_command1, &QPushButton::clicked, this, &frmTest::Command1_Click);
}

void frmTest::Command1_Click() {
    const QString title = QStringLiteral("Ardovan");
    LoginDatabaseSettings settings;
    const LoginDatabaseSettings::Status status =
        LoginDatabaseSettings::load(m_settingsPath, &settings);
    // A settings problem stops before any database access, and the message names the path that
    // failed.
    if (status != LoginDatabaseSettings::Status::Ok) {
        Prompts::message(LoginDatabaseSettings::problemText(status, m_settingsPath), title,
                         PromptIcon::None, platform::ui::PromptButtons::Ok, this);
        return;
    }
    const LoginCheck::Outcome out = LoginCheck::run(settings, m_user->text(), m_password->text());
    // A missing driver returns before the boxes are touched, so they keep what the user typed.
    if (out.driverMissing) {
        Prompts::message(out.error, title, PromptIcon::None, platform::ui::PromptButtons::Ok, this);
        return;
    }
    // The boxes show the connection: the driver's name and the state it was left in.
    m_user->setText(out.provider);
    m_password->setText(QString::number(out.state));
    // The boxes are overwritten before this check, so they show the connection even when the
    // database could not be used.
    if (!out.error.isEmpty()) {
        Prompts::message(QStringLiteral("The login database could not be used: ") + out.error,
                         title, PromptIcon::None, platform::ui::PromptButtons::Ok, this);
        return;
    }
    // Only a check without error reaches here; on success the message carries the user name
    // LoginCheck returned, not the text typed.
    Prompts::message(out.loggedIn ? QStringLiteral("Logged in as ") + out.userName
                                  : QStringLiteral("Invalid Login"),
                     title, PromptIcon::None, platform::ui::PromptButtons::Ok, this);
}

} // namespace ardovan
