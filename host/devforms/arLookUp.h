#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace ardovan {

// "AR LookUp": shows this computer's host name and its address.
class arLookUp : public QWidget {
    Q_OBJECT
public:
    explicit arLookUp(QWidget* parent = nullptr);

    void Command1_Click();

    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* Text2() const { return m_text2; }
    QPushButton* Command1() const { return m_command1; }

private:
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QPushButton* m_command1;
};

} // namespace ardovan
