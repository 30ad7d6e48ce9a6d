#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace telvora {

class MessengerContext;

// The expiry chooser ("Expiration"): how long an offline mail may wait for its recipient.
// Display shows it modally; Close (Enter or Esc) reads the controls into ExpireHours, the
// close box keeps the value Display was given.
class frmExpire : public QDialog {
    Q_OBJECT
public:
    explicit frmExpire(MessengerContext& context, QWidget* parent = nullptr);

    // Sets the controls from `Hours` and waits, modal, until the chooser is closed.
    void Display(qint32 Hours);
    // Sets the controls and the result from `Hours` without waiting (Display's first part).
    void setUp(qint32 Hours);
    void Command1_Click();

    qint32 ExpireHours = 0;

    QLineEdit* Text1() const { return m_text1; }
    QComboBox* Combo1() const { return m_combo1; }
    QCheckBox* Check1() const { return m_check1; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    MessengerContext& m_context;
    QLineEdit* m_text1;
    QComboBox* m_combo1;
    QCheckBox* m_check1;
};

} // namespace telvora
