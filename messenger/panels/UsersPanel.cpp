/*
 * Builds the users panel: four tab labels over four views stacked in one grid cell, two counters
 * and two context menus, then routes the views' mouse events to those menus. Each handler runs its
 * work in an error-trap scope named after a procedure, so failures are reported under that name. A
 * WHO reply flows from IRCServ1_WHORespond into the tree, the raw nick list and the online-nick
 * snapshot, then on to RefreshFriends and RefreshIgnore. Those fill the friends and ignore lists
 * and raise friend notices by comparing the current snapshot with the previous one. Menu handlers
 * act on SelectedNick, which is set when a menu opens.
 */
#include "messenger/panels/UsersPanel.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modWinManager.h"
#include "messenger/panels/UserList.h"
#include "messenger/panels/UserTree.h"
#include "messenger/panels/frmWhois.h"

namespace telvora {

namespace {

// This settings section holds the PopupFriend switch and the stored ignore list.
const QString SettingsSection = QStringLiteral("Settings");
const QColor TabColour(234, 242, 249);
const QColor SelectedTabColour(175, 181, 243);

QFont tahoma() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    return font;
}

// Setting the Window role works together with setAutoFillBackground on the tabs, so each label
// paints this colour behind its text.
void paintBack(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

} // namespace

UsersPanel::UsersPanel(MessengerContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_userTree1(new UserTree(context, this)),
      m_userList1(new telvora::UserList(context, this)),
      m_userList2(new telvora::UserList(context, this)),
      m_userList3(new telvora::UserList(context, this)),
      m_label21(new QLabel(QStringLiteral("Online: ---"), this)),
      m_label22(new QLabel(QStringLiteral("Friends: ---"), this)) {
    setObjectName(QStringLiteral("UsersPanel"));
    m_userTree1->setObjectName(QStringLiteral("UserTree1"));
    m_userList1->setObjectName(QStringLiteral("UserList1"));
    m_userList2->setObjectName(QStringLiteral("UserList2"));
    m_userList3->setObjectName(QStringLiteral("UserList3"));

    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(1);
    // The caption order follows the Tab enum, so eventFilter can pass the label's index straight
    // to UserBtn_Click.
    const char* captions[] = {"All users", "IRC Users", "Friends", "Ignore list"};
    for (int i = 0; i < 4; ++i) {
        auto* tab = new QLabel(QLatin1String(captions[i]), this);
        tab->setObjectName(QStringLiteral("UserBtn%1").arg(i));
        tab->setFont(tahoma());
        tab->setAlignment(Qt::AlignCenter);
        tab->setAutoFillBackground(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setMargin(2);
        // A label has no click signal; eventFilter turns a mouse release on it into a tab switch.
        tab->installEventFilter(this);
        m_userBtn[size_t(i)] = tab;
        tabRow->addWidget(tab, 1);
    }

    // The four views share one rectangle; one of them is visible at a time.
    auto* views = new QGridLayout;
    views->addWidget(m_userTree1, 0, 0);
    views->addWidget(m_userList1, 0, 0);
    views->addWidget(m_userList2, 0, 0);
    views->addWidget(m_userList3, 0, 0);

    m_label21->setFont(tahoma());
    m_label22->setFont(tahoma());
    // Plain text keeps the counter text from being read as rich text.
    m_label21->setTextFormat(Qt::PlainText);
    m_label22->setTextFormat(Qt::PlainText);
    auto* counters = new QHBoxLayout;
    counters->addWidget(m_label21, 1);
    counters->addWidget(m_label22, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(tabRow);
    // A stretch of 1 gives the views all the spare height between the tabs and the counters.
    layout->addLayout(views, 1);
    layout->addLayout(counters);

    // The menus must exist before wireViews, whose handlers open them. The friends store can then
    // call back into RefreshFriends. Selecting AllUsers paints the tabs and leaves only the tree
    // visible.
    buildMenus();
    wireViews();
    m_context.friends().RefreshFriends = [this] { RefreshFriends(); };
    UserBtn_Click(AllUsers);
}

UsersPanel::~UsersPanel() {
    // The friends store outlives the panel.
    m_context.friends().RefreshFriends = nullptr;
}

// This runs a one-step handler: one trap scope under the given name with a single step.
void UsersPanel::run(const char* procedure, const std::function<void()>& body) {
    TrapScope trap(m_context.errorTrap(), QLatin1String(procedure));
    trap.step(body);
}

void UsersPanel::buildMenus() {
    m_popUserList = new QMenu(this);
    // Object names let menuItem find each action later by name.
    const auto add = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QAction* chat = add(m_popUserList, "popULChat", QStringLiteral("Private &Chat"));
    // The default action is also the item popup places under the pointer.
    m_popUserList->setDefaultAction(chat);
    // Separators are named so openUserMenu can hide popULStep4 along with Refresh.
    m_popUserList->addSeparator()->setObjectName(QStringLiteral("popULStep1"));
    add(m_popUserList, "popULAddFriends", QStringLiteral("&Add to friends"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    add(m_popUserList, "mnuIgnore", QStringLiteral("&Ignore user"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    add(m_popUserList, "popULRemFriends", QStringLiteral("&Remove from friends"));
    m_popUserList->addSeparator()->setObjectName(QStringLiteral("popULStep2"));
    add(m_popUserList, "popULInfo", QStringLiteral("&Info"));
    add(m_popUserList, "popULIgnore", QStringLiteral("I&gnore"))->setEnabled(false);
    m_popUserList->addSeparator()->setObjectName(QStringLiteral("popULStep3"));
    add(m_popUserList, "popULp2pChat", QStringLiteral("Start P&2P Chat"))->setEnabled(false);
    add(m_popUserList, "popULSendFile", QStringLiteral("Send a &file"));
    m_popUserList->addSeparator()->setObjectName(QStringLiteral("popULStep4"));
    add(m_popUserList, "popULRefresh", QStringLiteral("Refresh"));

    m_popIgnore = new QMenu(this);
    QAction* unignore = add(m_popIgnore, "mnuUnignore", QStringLiteral("Unignore user"));
    m_popIgnore->setDefaultAction(unignore);

    connect(chat, &QAction::triggered, this, &UsersPanel::popULChat_Click);
    connect(menuItem("popULAddFriends"), &QAction::triggered, this,
            &UsersPanel::popULAddFriends_Click);
    connect(menuItem("popULRemFriends"), &QAction::triggered, this,
            &UsersPanel::popULRemFriends_Click);
    connect(menuItem("mnuIgnore"), &QAction::triggered, this, &UsersPanel::mnuIgnore_Click);
    connect(menuItem("popULInfo"), &QAction::triggered, this, &UsersPanel::popULInfo_Click);
    connect(menuItem("popULSendFile"), &QAction::triggered, this, &UsersPanel::popULSendFile_Click);
    // Refresh does nothing while refreshWho is unset.
    connect(menuItem("popULRefresh"), &QAction::triggered, this, [this] {
        run("popULRefresh_Click", [&] {
            if (refreshWho)
                refreshWho();
        });
    });
    connect(unignore, &QAction::triggered, this, &UsersPanel::mnuUnignore_Click);
}

// Searches both menus in turn and returns the first action with that name, or nullptr if none has
// it.
QAction* UsersPanel::menuItem(const char* name) const {
    for (QMenu* menu : {m_popUserList, m_popIgnore})
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
    return nullptr;
}

void UsersPanel::wireViews() {
    // rightUp builds one handler per view. It ignores every button but the right one and converts
    // twips to pixels at 1440 twips per inch: x = 1440 at 96 logical DPI gives 96 pixels.
    const auto rightUp = [this](Tab source, QWidget* view) {
        return
            [this, source, view](const QString& nick, Qt::MouseButton button, double x, double y) {
                if (button != Qt::RightButton)
                    return;
                const QPoint at(qRound(x * view->logicalDpiX() / 1440.0),
                                qRound(y * view->logicalDpiY() / 1440.0));
                // The ignore view gets its own menu; every other view shares the user menu.
                if (source == IgnoreTab)
                    openIgnoreMenu(nick, at);
                else
                    openUserMenu(source, nick, at);
            };
    };

    UserListControl::Events irc;
    irc.DblClick = [this](const QString& nick) {
        run("UserList1_DblClick", [&] { m_context.winManager().StartPM(nick); });
    };
    irc.MouseUp = rightUp(IRCUsers, m_userList1);
    m_userList1->setEvents(std::move(irc));

    UserListControl::Events friends;
    // A friends row may be an offline friend, so double-clicking goes through UserList2_DblClick
    // and not straight to StartPM.
    friends.DblClick = [this](const QString& nick) { UserList2_DblClick(nick); };
    friends.MouseUp = rightUp(FriendsTab, m_userList2);
    m_userList2->setEvents(std::move(friends));

    UserListControl::Events ignored;
    // The ignore list reacts only to the right button, with no double-click handler.
    ignored.MouseUp = rightUp(IgnoreTab, m_userList3);
    m_userList3->setEvents(std::move(ignored));

    UserTree::Events tree;
    tree.DblClickUser = [this](const QString& nick, const QString&, const QString&) {
        run("UserTree1_DblClickUser", [&] { m_context.winManager().StartPM(nick); });
    };
    // The tree reports seven arguments; this adapts them to rightUp's four, dropping path, IP and
    // modifiers.
    tree.MouseUp = [up = rightUp(AllUsers, m_userTree1)](
                       const QString& nick, const QString&, const QString&, Qt::MouseButton button,
                       Qt::KeyboardModifiers, double x, double y) { up(nick, button, x, y); };
    m_userTree1->setEvents(std::move(tree));
}

bool UsersPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only a release switches tabs; all other events go to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 4; ++i) {
            if (watched == m_userBtn[size_t(i)]) {
                UserBtn_Click(i);
                // Returning true consumes the release on the tab label.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UsersPanel::UserBtn_Click(int Index) {
    run("UserBtn_Click", [&] {
        for (int i = 0; i < 4; ++i)
            paintBack(m_userBtn[size_t(i)], i == Index ? SelectedTabColour : TabColour);
        m_tab = Index;
        // For an Index of 0 to 3 exactly one view is visible; for any other value none is.
        m_userTree1->setVisible(Index == AllUsers);
        m_userList1->setVisible(Index == IRCUsers);
        m_userList2->setVisible(Index == FriendsTab);
        m_userList3->setVisible(Index == IgnoreTab);
    });
}

QString UsersPanel::UserList() const {
    QString text;
    // Each nick, including the last, is followed by a carriage return.
    for (const QString& nick : m_userList)
        text += nick + QLatin1Char('\r');
    return text;
}

QString UsersPanel::onlineText() const {
    return m_label21->text();
}

QString UsersPanel::friendsText() const {
    return m_label22->text();
}

// ---- WHO, WHOIS and CTCP replies ----

void UsersPanel::IRCServ1_WHORespond(const QStringList& WhoList) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_WHORespond"));
    QStringList whoNicks;
    trap.step([&] {
        m_userList.clear();
        // The tree is held before Clear, so the clear and every AddUser below happen out of the
        // view.
        m_userTree1->setHeld(true);
        m_userTree1->Clear();
    });
    trap.step([&] {
        whoNicks.reserve(WhoList.size());
        m_userList.reserve(WhoList.size());
        for (const QString& record : WhoList) {
            const UsersPanelLogic::WhoUser u = UsersPanelLogic::whoUser(record);
            m_userTree1->AddUser(u.realName, u.host, u.nick);
            // Truncated nicks feed the friend and ignore matching, while m_userList keeps the
            // nicks as the server sent them.
            whoNicks << modNickDecode::TruncNick(u.nick);
            m_userList << u.nick;
        }
    });
    // The tree is released outside the trap steps, after the adding step.
    m_userTree1->setHeld(false);
    trap.step([&] {
        m_whoNicks = UsersPanelLogic::OnlineNicks(whoNicks);
        // The first reply after the start raises no notices.
        if (m_prevWhoNicks.nicks().isEmpty())
            m_prevWhoNicks = m_whoNicks;
    });
    // RefreshFriends must come after m_whoNicks is updated: it compares the new snapshot with
    // m_prevWhoNicks and then overwrites the previous one.
    trap.step([&] { RefreshFriends(); });
    trap.step(
        [&] { m_label21->setText(UsersPanelLogic::onlineLabel(m_userTree1->OnlineCount())); });
}

void UsersPanel::IRCServ1_WhoisReply(const QStringList& WHOISResults, const QString& Nickname) {
    run("IRCServ1_WhoisReply", [&] {
        // A reply with an empty nickname is dropped; the first real result creates the information
        // window.
        if (!Nickname.isEmpty())
            loadWhois().Display(Nickname, WHOISResults);
    });
}

void UsersPanel::IRCServ1_SpecialNoticeArrived(const QString& Nickname, const QString&,
                                               const QString&, const QString& Command,
                                               const QString& Text) {
    run("IRCServ1_SpecialNoticeArrived", [&] {
        // A window that is not loaded shows nobody, so no reply can be for it.
        if (m_whois)
            m_whois->Notice(Nickname, Command, Text);
    });
}

frmWhois* UsersPanel::whois() const {
    return m_whois;
}

frmWhois& UsersPanel::loadWhois() {
    // The QPointer goes null when the window is destroyed, so the next result makes a new one,
    // parented to the main window.
    if (!m_whois)
        m_whois = new frmWhois(m_context, window());
    return *m_whois;
}

// ---- friends and ignore list ----

void UsersPanel::RefreshFriends() {
    runSilently(QStringLiteral("RefreshFriends"), [&] {
        // The ignore list is rebuilt first, from the same snapshot.
        RefreshIgnore();
        // Notices stay on unless the PopupFriend setting holds something other than "T"; a missing
        // setting reads as "T".
        const bool notices =
            m_context.settings().ReadSetting(SettingsSection, QStringLiteral("PopupFriend"),
                                             QStringLiteral("T")) == QLatin1String("T");
        const UsersPanelLogic::Friends f = UsersPanelLogic::friends(
            m_context.friends().FriendNicks, m_whoNicks, m_prevWhoNicks, notices);
        // The list is cleared and refilled: an online friend shows the server's spelling, an
        // offline one the stored nick plus "[Offline]".
        m_userList2->Clear();
        for (const QString& row : f.rows)
            m_userList2->Add(row, QStringLiteral("@friend"));
        for (const UsersPanelLogic::Notice& n : f.notices)
            showNotice(n);
        m_label22->setText(UsersPanelLogic::friendsLabel(f.online));
        // The previous snapshot is updated only after the notices, so each arrival or departure
        // raises one notice.
        m_prevWhoNicks = m_whoNicks;
    });
}

void UsersPanel::RefreshIgnore() {
    runSilently(QStringLiteral("RefreshIgnore"), [&] {
        m_userList3->Clear();
        for (const QString& row :
             UsersPanelLogic::ignoreRows(m_context.globals().IgnoreList, m_whoNicks))
            m_userList3->Add(row, QStringLiteral("@friend"));
    });
}

void UsersPanel::showNotice(const UsersPanelLogic::Notice& notice) {
    m_context.globals().ShowPopup(QStringLiteral("Friends"), notice.text(),
                                  telvora::UserList::stateIcon(notice.online ? 3 : 4),
                                  notice.online ? 3 : 0, false, QString(), false, 0, 0);
}

void UsersPanel::saveIgnoreList(const QString& list) {
    m_context.globals().IgnoreList = list;
    // The in-memory list has already changed when a failed write throws; the error trap of the
    // calling procedure reports it.
    if (!m_context.settings().WriteSetting(SettingsSection, QStringLiteral("IgnoreList"), list))
        throw MessengerError(75, QStringLiteral("Cannot store the ignore list"));
}

// ---- menus ----

void UsersPanel::openUserMenu(Tab source, const QString& nick, const QPoint& at) {
    // The procedure name follows the view that was clicked; FriendsTab falls to
    // "UserList2_MouseUp".
    const char* procedure = source == AllUsers   ? "UserTree1_MouseUp"
                            : source == IRCUsers ? "UserList1_MouseUp"
                                                 : "UserList2_MouseUp";
    run(procedure, [&] {
        // The Friends view offers Remove instead of Add, and only the tree offers Refresh and its
        // separator.
        menuItem("popULAddFriends")->setVisible(source != FriendsTab);
        menuItem("popULRemFriends")->setVisible(source == FriendsTab);
        menuItem("popULStep4")->setVisible(source == AllUsers);
        menuItem("popULRefresh")->setVisible(source == AllUsers);
        // SelectedNick is set before the popup, so whichever item is then triggered acts on this
        // nick.
        SelectedNick = nick;
        QWidget* view = source == AllUsers   ? static_cast<QWidget*>(m_userTree1)
                        : source == IRCUsers ? m_userList1
                                             : m_userList2;
        m_popUserList->popup(view->mapToGlobal(at), menuItem("popULChat"));
    });
}

void UsersPanel::openIgnoreMenu(const QString& nick, const QPoint& at) {
    run("UserList3_MouseUp", [&] {
        SelectedNick = nick;
        m_popIgnore->popup(m_userList3->mapToGlobal(at), menuItem("mnuUnignore"));
    });
}

void UsersPanel::popULChat_Click() {
    run("popULChat_Click", [&] { m_context.winManager().StartPM(SelectedNick); });
}

void UsersPanel::popULAddFriends_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("popULAddFriends_Click"));
    trap.step([&] { m_context.friends().AddFriend(SelectedNick); });
    // The new friend's row shows the state of the nick that was clicked.
    trap.step([&] { m_userList2->MatchRename(SelectedNick, SelectedNick); });
    // The friends store is saved only after the row is updated.
    trap.step([&] { m_context.friends().SaveFriends(); });
}

void UsersPanel::popULRemFriends_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("popULRemFriends_Click"));
    trap.step([&] { m_context.friends().RemoveFriend(SelectedNick); });
    // The list is rebuilt before saving, so the removed friend's row is gone even if the save
    // fails.
    trap.step([&] { RefreshFriends(); });
    trap.step([&] { m_context.friends().SaveFriends(); });
}

void UsersPanel::mnuIgnore_Click() {
    run("mnuIgnore_Click", [&] {
        const QString& current = m_context.globals().IgnoreList;
        const QString list = UsersPanelLogic::ignore(current, SelectedNick);
        // An unchanged list means the nick was empty or already ignored, so nothing is written or
        // refreshed.
        if (list == current)
            return;
        saveIgnoreList(list);
        RefreshIgnore();
    });
}

void UsersPanel::mnuUnignore_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("mnuUnignore_Click"));
    trap.step([&] {
        // unignore drops every entry that matches case-insensitively.
        saveIgnoreList(UsersPanelLogic::unignore(m_context.globals().IgnoreList, SelectedNick));
    });
    trap.step([&] { RefreshIgnore(); });
}

void UsersPanel::popULInfo_Click() {
    run("popULInfo_Click", [&] {
        // The server's answer comes back through IRCServ1_WhoisReply.
        MessengerServices::run(m_context.services().SendIRC,
                               QStringLiteral("WHOIS ") + SelectedNick);
    });
}

void UsersPanel::popULSendFile_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("popULSendFile_Click"));
    trap.step([&] {
        // The private message goes out as its own step, before the file is offered.
        MessengerServices::run(m_context.services().SendPM, SelectedNick, QStringLiteral("WIP"),
                               true);
    });
    trap.step([&] {
        MessengerServices::run(m_context.services().SendFile, SelectedNick, QString(), false, true);
    });
}

void UsersPanel::UserList2_DblClick(const QString& Nickname) {
    run("UserList2_DblClick", [&] {
        // An offline friend's row ends with the nine characters "[Offline]", from
        // UsersPanelLogic::friends, matched here in any case. That row text, suffix included, goes
        // to StartSend; any other row opens a private chat.
        if (Nickname.right(9).toUpper() == QLatin1String("[OFFLINE]"))
            MessengerServices::run(m_context.services().StartSend, Nickname, QString(), false,
                                   QString());
        else
            m_context.winManager().StartPM(Nickname);
    });
}

} // namespace telvora
