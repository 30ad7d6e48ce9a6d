#pragma once

#include <functional>

#include <QHash>
#include <QIcon>
#include <QList>
#include <QWidget>

class QLabel;
class QMenu;
class QProgressBar;
class QTreeWidget;

namespace telvora {

class MessengerContext;

// The Messages page of the main window: the mail of one folder of Mail/ (received mail, or mail
// waiting to be sent), the transfer's current action and progress, the announcement view, and
// the links to compose, post and read announcements. RefreshMailList rebuilds the list from the
// files, writes the counts to the main window's mail status line and, when the unread count
// changed, opens the unread mail (DisplayMail setting) and asks for the "New message" popup.
class frmMailPanel : public QWidget {
    Q_OBJECT
public:
    enum { Incoming = 0, Outgoing = 1, Announcements = 2 };

    explicit frmMailPanel(MessengerContext& context, QWidget* parent = nullptr);

    void RefreshMailList();
    void MailBtn_Click(int Index);
    // Double-click on the list and the menu's "View message".
    void ListView3_DblClick();
    void mnuDelMsg_Click();
    void mnuDelAll_Click();
    void Label4_Click();
    void Label11_Click();
    void Label15_Click();

    // How a mail is opened (a new viewer given the file's name); set by the main window.
    std::function<void(const QString& name)> openMail;

    // The selected folder: 0 received mail, 1 outgoing mail.
    quint8 MailView = Incoming;
    int lastUnreadCount() const { return m_lastUnread; }

    QTreeWidget* ListView3() const { return m_list; }
    // The announcement view that the announcements list fills.
    QWidget* picAnn() const { return m_picAnn; }
    // The mail exchange's status text, after the caption "Current action: ".
    QLabel* Label7() const { return m_label7; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* MailBtn(int index) const { return m_mailBtn.value(index); }
    QMenu* popMail() const { return m_popMail; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTransferState();
    QIcon listIcon(int number);
    QString mailFolder() const;

    MessengerContext& m_context;
    QList<QLabel*> m_mailBtn;
    QTreeWidget* m_list;
    QWidget* m_picAnn;
    QLabel* m_label7;
    QProgressBar* m_progress;
    QMenu* m_popMail;
    QLabel* m_label4;
    QLabel* m_label11;
    QLabel* m_label15;
    int m_lastUnread = 0;
    QHash<int, QIcon> m_icons;
};

} // namespace telvora
