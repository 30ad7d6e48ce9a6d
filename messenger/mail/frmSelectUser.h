#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QPushButton;
class QWindow;

namespace telvora {

class MessengerContext;
class UserListControl;

// The recipient picker ("Select User"): the friends and the connected users, in the user list
// control the main window's lists use; Add or a double-click hands the chosen nick, without its
// state tag, to the compose window that opened it. It closes when another window comes to the
// front. One picker at a time.
class frmSelectUser : public QWidget {
    Q_OBJECT
public:
    explicit frmSelectUser(MessengerContext& context, QWidget* parent = nullptr);

    // The picker, made when there is none. Deleted when it closes.
    static frmSelectUser& instance(MessengerContext& context, QWidget* parent);
    static frmSelectUser* current();

    // Fills the list and shows the picker modeless; `FormOwner` gets the pick (its UserClick).
    void Display(QObject* FormOwner);

    void Command1_Click();
    void Command2_Click();
    void UserList1_Click(const QString& key);
    void UserList1_DblClick(const QString& key);

    // The list (null when the messenger placed no user list control factory).
    UserListControl* UserList1() const { return m_users; }
    QPushButton* Command1() const { return m_add; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void pick(const QString& key);
    void focusWindowChanged(QWindow* window);
    void unload();

    MessengerContext& m_context;
    QPointer<QObject> m_owner;
    UserListControl* m_users;
    QPushButton* m_add;
    bool m_unloading = false;
    bool m_hadFocus = false;
};

} // namespace telvora
