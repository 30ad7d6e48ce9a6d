#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ardovan {

// "user validation": looks an account name up on this computer.
class frmUser : public QWidget {
    Q_OBJECT
public:
    explicit frmUser(QWidget* parent = nullptr);

    // True when the account exists on `system` (empty: this computer); `domain` then holds the
    // domain it belongs to, which for a local account is the computer's host name. Another
    // system cannot be asked here and gives false.
    static bool ValidateUser(const QString& account, QString* domain, const QString& system = {});

    void Command1_Click();

    QLineEdit* Text1() const { return m_text1; }
    QPushButton* Command1() const { return m_command1; }
    QLabel* Label1() const { return m_label1; }
    QLabel* Label2() const { return m_label2; }

private:
    QLineEdit* m_text1;
    QPushButton* m_command1;
    QLabel* m_label1;
    QLabel* m_label2;
};

} // namespace ardovan
