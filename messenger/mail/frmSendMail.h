#pragma once

#include <functional>

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QTextEdit;
class QToolBar;

namespace telvora {

class MessengerContext;

// The compose window ("Compose new message"): recipients, subject and body; Send writes one
// outgoing mail per recipient and queues it, then the window closes. Nothing is written unless
// every recipient is a valid nick and every mail's line to the service bot fits IRC's line.
class frmSendMail : public QWidget {
    Q_OBJECT
public:
    // Toolbar buttons by their numbers.
    enum Button {
        Send = 1,
        Bold = 3,
        Italic = 4,
        Underline = 5,
        Font = 7,
        Priority = 9,
        RTF = 10,
        Expiration = 11
    };

    explicit frmSendMail(MessengerContext& context, QWidget* parent = nullptr);

    void StartSend(const QString& ToUser, const QString& Template, bool TemplateRTF,
                   const QString& Subject);
    // The picker's pick, called by name.
    Q_INVOKABLE void UserClick(const QString& Name);

    void Toolbar1_ButtonClick(int index);
    void Image1_Click();

    // How the Expiration button asks for hours (the expiry chooser, modal); tests replace it.
    std::function<qint32(qint32 current)> chooseExpiry;

    qint32 expiry() const { return m_expiry; }
    QAction* button(int index) const;
    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* Text2() const { return m_text2; }
    QTextEdit* RichTextBox1() const { return m_body; }

private:
    void RichTextBox1_Change();
    void RichTextBox1_SelChange();
    void sendClicked();
    void Generate(const QString& Recipient);
    QString bodyText() const;

    MessengerContext& m_context;
    QToolBar* m_toolbar;
    QList<QAction*> m_buttons;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QLabel* m_image1;
    QTextEdit* m_body;
    qint32 m_expiry = 0;
};

} // namespace telvora
