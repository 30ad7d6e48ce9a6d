#pragma once

#include <functional>

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace telvora {

class MessengerContext;

// The announcement editor ("Post an announcement"): a category, the validity in hours and the
// text, posted to the service bot as "ANN POST hours category text". The validity is limited by
// category (48 hours for simple announcements, queries and information, 168 for moderator,
// administrator and AP-owner announcements, none for urgent and meeting ones); a longer one is
// shortened with a box and not sent until "Post" is pressed again. "Post" and "Cancel" close
// the dialog (deleted then), so every showing starts from the design values.
class frmAnnounce : public QWidget {
    Q_OBJECT
public:
    explicit frmAnnounce(MessengerContext& context, QWidget* parent = nullptr);

    // Sends one CTCP text to the service bot.
    std::function<void(const QString& text)> sendToBot;

    void Form_Load();
    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    // Checks the hours against the category; shortens them (with a box) when too long.
    void CheckMax();

    // Set by CheckMax when it shortened the hours.
    bool clamped() const { return m_clamped; }

    QComboBox* Combo1() const { return m_combo1; }
    QLineEdit* Text2() const { return m_text2; }
    QPlainTextEdit* Text1() const { return m_text1; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void unload();

    MessengerContext& m_context;
    QComboBox* m_combo1;
    QLineEdit* m_text2;
    QPlainTextEdit* m_text1;
    QPushButton* m_command1;
    QPushButton* m_command2;
    bool m_clamped = false;
};

} // namespace telvora
