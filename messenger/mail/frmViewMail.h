#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace platform::ui {
class RichTextBox;
}

namespace telvora {

class MessengerContext;

// The mail viewer ("View Message"): one received mail, marked read when it is shown. Reply opens
// a compose window with the mail quoted; Erase deletes its file and refreshes the mail list. A
// new viewer for every mail.
class frmViewMail : public QWidget {
    Q_OBJECT
public:
    explicit frmViewMail(MessengerContext& context, QWidget* parent = nullptr);

    // Shows the received mail `Filename` of Mail/ ("i1F.tqm") and marks it read. Any other name,
    // a file that is no received mail, and a mail erased meanwhile (the mail list is refreshed)
    // close the viewer without a word.
    void DisplayFile(const QString& Filename);
    // The buttons: 0 Reply, 1 Erase.
    void pic_Click(int Index);

    bool wasRead() const { return m_wasRead; }
    bool urgentShown() const;
    QString mailPath() const { return m_mailPath; }
    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* Text2() const { return m_text2; }
    platform::ui::RichTextBox* RichTextBox1() const { return m_body; }

private:
    void unload();

    MessengerContext& m_context;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QLabel* m_image1;
    QLabel* m_label3;
    platform::ui::RichTextBox* m_body;
    QString m_mailPath;
    bool m_wasRead = false;
};

} // namespace telvora
