#pragma once

#include <functional>

#include <QDateTime>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace telvora {

class MessengerContext;

// The announcements window ("Announcements"): the records of Mail/Announcements.lst with their
// poster, posting time, validity left and message; the message of the clicked one below; "Del"
// takes one out (asking first while it is still valid), "Clear Expired" every expired one.
// LoadList also puts the newest valid announcement on the main window's announcement view. One
// window for the messenger's run: loaded hidden with the main window, shown by the mail panel's
// link, refreshed when an announcement arrives.
class frmAnnouncements : public QWidget {
    Q_OBJECT
public:
    explicit frmAnnouncements(MessengerContext& context, QWidget* parent = nullptr);

    // "Now" for the validity (local time); tests put a clock of their own here.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    void Form_Load();
    void LoadList();
    void RemoveAnn(int Line);
    void RemoveExpired();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void ListView1_ColumnClick(int column);
    void ListView1_ItemClick(QTreeWidgetItem* item);

    QTreeWidget* ListView1() const { return m_list; }
    QPlainTextEdit* Text1() const { return m_text1; }
    QPushButton* Command(int number) const;

    // The picture of a category (0 to 7) in the list.
    static QPixmap categoryIcon(int category);

private:
    QString listPath() const;
    void showOnMainWindow(const QString& posterLine, const QString& message);

    MessengerContext& m_context;
    QTreeWidget* m_list;
    QPlainTextEdit* m_text1;
    QPushButton* m_command1;
    QPushButton* m_command2;
    QPushButton* m_command3;
    int m_sortColumn = -1;
};

} // namespace telvora
