#pragma once

#include <array>
#include <functional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "messenger/panels/UsersPanelLogic.h"

class QAction;
class QLabel;
class QMenu;

namespace telvora {

class MessengerContext;
class UserList;
class UserTree;
class frmWhois;

// The main window's "Users" panel: four views of the community's users behind four tab labels
// ("All users" the location tree, "IRC Users" the members of the joined channels, "Friends",
// "Ignore list"), the online and friends counters, the user menu and the ignore menu. Every WHO
// reply rebuilds the tree, the friends and the ignore list; a friend coming or going between
// two replies raises a notice. WHOIS results and CTCP replies go to the information window.
class UsersPanel : public QWidget {
    Q_OBJECT
public:
    enum Tab { AllUsers = 0, IRCUsers = 1, FriendsTab = 2, IgnoreTab = 3 };

    explicit UsersPanel(MessengerContext& context, QWidget* parent = nullptr);
    ~UsersPanel() override;

    // The main window's WHO refresh (the "Refresh" menu item runs it).
    std::function<void()> refreshWho;

    // Handlers of the IRC control's events.
    void IRCServ1_WHORespond(const QStringList& WhoList);
    void IRCServ1_WhoisReply(const QStringList& WHOISResults, const QString& Nickname);
    void IRCServ1_SpecialNoticeArrived(const QString& Nickname, const QString& User,
                                       const QString& Host, const QString& Command,
                                       const QString& Text);

    // Rebuild the friends list (with the ignore list) and the ignore list from the last reply.
    void RefreshFriends();
    void RefreshIgnore();

    void UserBtn_Click(int Index);
    int currentTab() const { return m_tab; }

    // The nicks of the last WHO reply as the server gave them, each followed by CR.
    QString UserList() const;
    QString SelectedNick;

    UserTree* UserTree1() const { return m_userTree1; }
    telvora::UserList* UserList1() const { return m_userList1; }
    telvora::UserList* UserList2() const { return m_userList2; }
    telvora::UserList* UserList3() const { return m_userList3; }
    QLabel* UserBtn(int index) const { return m_userBtn[size_t(index)]; }
    QString onlineText() const;
    QString friendsText() const;
    QMenu* popUserList() const { return m_popUserList; }
    QMenu* popIgnore() const { return m_popIgnore; }
    // The information window while it is loaded.
    frmWhois* whois() const;

    // The menus' items, by their names (popULChat, popULAddFriends, mnuIgnore, popULRemFriends,
    // popULInfo, popULIgnore, popULp2pChat, popULSendFile, popULStep4, popULRefresh,
    // mnuUnignore).
    QAction* menuItem(const char* name) const;

    // Opening the menus as a right-button release on a view does: `source` is the tab whose
    // view raised it, `at` the pointer in pixels of that view.
    void openUserMenu(Tab source, const QString& nick, const QPoint& at);
    void openIgnoreMenu(const QString& nick, const QPoint& at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void wireViews();
    frmWhois& loadWhois();
    void showNotice(const UsersPanelLogic::Notice& notice);
    void saveIgnoreList(const QString& list);
    void run(const char* procedure, const std::function<void()>& body);

    void popULChat_Click();
    void popULAddFriends_Click();
    void popULRemFriends_Click();
    void mnuIgnore_Click();
    void mnuUnignore_Click();
    void popULInfo_Click();
    void popULSendFile_Click();
    void UserList2_DblClick(const QString& Nickname);

    MessengerContext& m_context;
    std::array<QLabel*, 4> m_userBtn{};
    UserTree* m_userTree1;
    telvora::UserList* m_userList1;
    telvora::UserList* m_userList2;
    telvora::UserList* m_userList3;
    QLabel* m_label21;
    QLabel* m_label22;
    QMenu* m_popUserList = nullptr;
    QMenu* m_popIgnore = nullptr;
    QPointer<frmWhois> m_whois;
    int m_tab = AllUsers;

    UsersPanelLogic::OnlineNicks m_whoNicks;
    UsersPanelLogic::OnlineNicks m_prevWhoNicks;
    QStringList m_userList;
};

} // namespace telvora
