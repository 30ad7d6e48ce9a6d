// The users panel on screen without a server: its tabs, what its menus offer and do, its
// double-clicks, the tree's mouse events by selected leaf, and the information window's
// buttons and counter. WHO replies are handed in as the IRC control raises them.
#include "messenger/panels/UsersPanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include "messenger/core/MessengerContext.h"
#include "messenger/panels/UserList.h"
#include "messenger/panels/UserTree.h"
#include "messenger/panels/frmWhois.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using namespace telvora;

namespace {

// Builds a WHO record in the layout the panel parses: host third, nick fifth, real name last,
// fields joined by QChar(5); the host defaults to "h".
QString who(const QString& nick, const QString& realName, const QString& host = "h") {
    return QStringList{"*", "u", host, "irc.test", nick, "H", "0", realName}.join(QChar(5));
}

struct Panel {
    // Declared before ctx, so the test home and prompt recorder are built before the context and
    // destroyed after it.
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    // One line per service call or refresh, in the order they happen.
    QStringList calls;
    UsersPanel* panel;

    Panel() {
        // Folders are made and the states loaded before the panel is built, so state tags in
        // replies are known to it.
        ctx.ensureFolders();
        ctx.nickDecode().LoadPerflixes();
        MessengerServices& s = ctx.services();
        // Each service is replaced by a recorder, so menu items and clicks can be checked without
        // a server.
        s.SendIRC = [this](const QString& line) { calls << "irc " + line; };
        s.SendPM = [this](const QString& to, const QString& text, bool ctcp) {
            calls << QStringLiteral("pm %1 %2 %3").arg(to, text).arg(ctcp);
        };
        s.StartSend = [this](const QString& to, const QString&, bool, const QString&) {
            calls << "compose " + to;
        };
        s.SendFile = [this](const QString& to, const QString& address, bool a, bool b) {
            // A file sent to "bob[AWAY]" with an empty address, false and true is recorded as
            // "sendfile bob[AWAY]||0|1".
            calls << QStringLiteral("sendfile %1|%2|%3|%4").arg(to, address).arg(a).arg(b);
        };
        // The panel is owned here and deleted in the destructor.
        panel = new UsersPanel(ctx);
        panel->refreshWho = [this] { calls << "refresh"; };
        panel->resize(260, 360);
        panel->show();
    }
    ~Panel() { delete panel; }

    // Lists the visible actions in menu order, separators as "-", so items a view hides are simply
    // missing.
    QStringList visibleItems() const {
        QStringList out;
        for (QAction* a : panel->popUserList()->actions())
            if (a->isVisible())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
};

} // namespace

TEST(UsersPanel, TabsShowOneViewAtATimeAndTheTreeFirst) {
    Panel p;
    // Before any WHO reply the tree tab is current and both labels show "---".
    EXPECT_EQ(p.panel->currentTab(), UsersPanel::AllUsers);
    EXPECT_TRUE(p.panel->UserTree1()->isVisible());
    EXPECT_EQ(p.panel->onlineText(), "Online: ---");
    EXPECT_EQ(p.panel->friendsText(), "Friends: ---");
    QWidget* views[] = {p.panel->UserTree1(), p.panel->UserList1(), p.panel->UserList2(),
                        p.panel->UserList3()};
    // Tabs are clicked from last to first; after each click only that tab's view is visible, and
    // the clicked button takes one colour while the other three take another.
    for (int tab = 3; tab >= 0; --tab) {
        QTest::mouseClick(p.panel->UserBtn(tab), Qt::LeftButton);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(views[v]->isVisible(), v == tab) << tab << v;
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(p.panel->UserBtn(b)->palette().color(QPalette::Window),
                      b == tab ? QColor(175, 181, 243) : QColor(234, 242, 249))
                << tab << b;
    }
}

TEST(UsersPanel, TheUserMenuOffersWhatItsViewAllows) {
    Panel p;
    // Items every view shows; AllUsers adds "Add to friends" at position 2 and a separator and
    // Refresh at the end, IRCUsers the same without Refresh, and FriendsTab puts "Remove from
    // friends" at position 3.
    const QStringList common{"Private &Chat", "-", "&Ignore user",    "-",           "&Info",
                             "I&gnore",       "-", "Start P&2P Chat", "Send a &file"};
    p.panel->openUserMenu(UsersPanel::AllUsers, "bob", QPoint(5, 5));
    QStringList all = common;
    all.insert(2, "&Add to friends");
    EXPECT_EQ(p.visibleItems(), (all + QStringList{"-", "Refresh"}));
    EXPECT_EQ(p.panel->popUserList()->defaultAction(), p.panel->menuItem("popULChat"));
    // These two are visible but disabled.
    EXPECT_FALSE(p.panel->menuItem("popULIgnore")->isEnabled());
    EXPECT_FALSE(p.panel->menuItem("popULp2pChat")->isEnabled());
    // Each menu is hidden before the next one opens.
    p.panel->popUserList()->hide();

    p.panel->openUserMenu(UsersPanel::IRCUsers, "bob", QPoint(5, 5));
    EXPECT_EQ(p.visibleItems(), all);
    p.panel->popUserList()->hide();

    p.panel->openUserMenu(UsersPanel::FriendsTab, "bob[Offline]", QPoint(5, 5));
    QStringList friends = common;
    friends.insert(3, "&Remove from friends");
    EXPECT_EQ(p.visibleItems(), friends);
    // openUserMenu keeps the nick it was given, state tag included.
    EXPECT_EQ(p.panel->SelectedNick, "bob[Offline]");
    p.panel->popUserList()->hide();
}

TEST(UsersPanel, MenuItemsAndDoubleClicksReachTheirServices) {
    Panel p;
    // Items are triggered without opening the menu; each acts on SelectedNick as it stands, tag
    // included.
    p.panel->SelectedNick = "bob[AWAY]";
    p.panel->menuItem("popULInfo")->trigger();
    p.panel->menuItem("popULSendFile")->trigger();
    p.panel->menuItem("popULRefresh")->trigger();
    // Send a file first sends a CTCP message to the nick, then the file request with an empty
    // address.
    EXPECT_EQ(p.calls, (QStringList{"irc WHOIS bob[AWAY]", "pm bob[AWAY] WIP 1",
                                    "sendfile bob[AWAY]||0|1", "refresh"}));

    // An offline friend gets a mail, an online one a private chat.
    p.calls.clear();
    p.ctx.friends().FriendNicks = {"bob", "ann"};
    // bob is not in the reply, so he is the offline friend; ann is online though away.
    p.panel->IRCServ1_WHORespond({who("ann[AWAY]", "x")});
    QTest::mouseClick(p.panel->UserBtn(UsersPanel::FriendsTab), Qt::LeftButton);
    QTreeView* view = p.panel->UserList2()->ListView1();
    ASSERT_EQ(view->model()->rowCount(), 2);
    // Each row is clicked before it is double-clicked.
    for (int row : {0, 1}) {
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // Only bob's double-click reaches a service, StartSend, with the row's nick "bob[Offline]".
    EXPECT_EQ(p.calls, QStringList{"compose bob[Offline]"});
    // ann's row asked for a private chat, which this panel alone cannot open.
    EXPECT_TRUE(p.prompts.sawText("StartPM"));
}

TEST(UsersPanel, RebuildsCountAndNoticeOnlyWhenAsked) {
    Panel p;
    p.ctx.friends().FriendNicks = {"ann"};
    p.ctx.settings().WriteSetting("Settings", "PopupFriend", "F");
    p.ctx.globals().IgnoreList = "a@@zed@";
    // ann has no state and counts as online; Zed is tagged DND and does not, so Online is 1 and
    // Friends, with ann alone, is 1.
    p.panel->IRCServ1_WHORespond({who("ann", "UL:n.c@ap"), who("Zed[DND]", "x")});
    EXPECT_EQ(p.panel->onlineText(), "Online: 1");
    EXPECT_EQ(p.panel->friendsText(), "Friends: 1");
    // Every nick of the reply, tag kept, each followed by '\r'.
    EXPECT_EQ(p.panel->UserList(), "ann\rZed[DND]\r");
    QStringList ignored;
    for (const auto& r : p.panel->UserList3()->rows().rows())
        ignored << r.key;
    // The empty entry in "a@@zed@" is skipped; "a" is absent and shows offline, while "zed"
    // matches "Zed[DND]" and takes the online spelling without the tag.
    EXPECT_EQ(ignored, (QStringList{"a[Offline]", "Zed"}));

    // An empty reply: everything empties and the next reply raises nothing.
    p.panel->IRCServ1_WHORespond({});
    EXPECT_EQ(p.panel->onlineText(), "Online: 0");
    EXPECT_EQ(p.panel->friendsText(), "Friends: 0");
    // The tree falls back to its two roots.
    EXPECT_EQ(p.panel->UserTree1()->nodes().count(), 2);
}

TEST(UsersPanel, IgnoringAndFriendsEditTheirStoresAndLists) {
    Panel p;
    p.panel->IRCServ1_WHORespond({who("bob[AWAY]", "x")});
    p.panel->SelectedNick = "bob[AWAY]";
    p.panel->menuItem("popULAddFriends")->trigger();
    // The stored friend nick has its state tag cut off.
    EXPECT_EQ(p.ctx.friends().FriendNicks, QStringList{"bob"});
    // The row takes the clicked nick with its state.
    ASSERT_EQ(p.panel->UserList2()->rows().count(), 1);
    // The key is also upper-cased.
    EXPECT_EQ(p.panel->UserList2()->rows().rows()[0].key, "BOB[AWAY]");
    p.panel->menuItem("mnuIgnore")->trigger();
    // Ignoring writes the list to the settings, the tag cut off.
    EXPECT_EQ(p.ctx.settings().ReadSetting("Settings", "IgnoreList", ""), "bob@");
    // Unignoring by "BOB" still finds "bob", so the global list and the ignore view both end
    // empty.
    p.panel->SelectedNick = "BOB";
    p.panel->menuItem("mnuUnignore")->trigger();
    EXPECT_EQ(p.ctx.globals().IgnoreList, "");
    EXPECT_EQ(p.panel->UserList3()->rows().count(), 0);
    // None of these edits raised a prompt.
    EXPECT_TRUE(p.prompts.asked().empty());
}

TEST(UserTree, EventsReportTheSelectedLeafAndNeverARootOrGroup) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    UserTree tree(ctx);
    QStringList events;
    UserTree::Events e;
    e.ClickUser = [&](const QString& n, const QString& path, const QString& ip) {
        events << QStringLiteral("click %1 %2 %3").arg(n, path, ip);
    };
    e.DblClickUser = [&](const QString& n, const QString&, const QString&) {
        events << "dbl " + n;
    };
    e.MouseUp = [&](const QString& n, const QString&, const QString&, Qt::MouseButton b,
                    Qt::KeyboardModifiers, double x, double) {
        events << QStringLiteral("up %1 %2 %3").arg(n).arg(int(b)).arg(x > 0);
    };
    tree.setEvents(std::move(e));
    tree.resize(200, 300);
    tree.show();
    // This gives node 3 the group north, node 4 city and node 5 the leaf bob.
    tree.AddUser("UL:north.city@ap", "10.0.0.7", "bob[AWAY]");
    QTreeView* view = tree.TreeView1();
    // Screen point at the centre of a node, by its tree index.
    const auto centre = [&](int node) { return view->visualRect(tree.index(node)).center(); };

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(3)); // the group north
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(1)); // the root
    EXPECT_TRUE(events.isEmpty()) << events.join('\n').toStdString();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(5));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre(5));
    // A single click gives a click and a mouse-up; the double-click adds only "dbl". The click
    // carries the full path and the host, the mouse-up the button as a number and whether x was
    // positive.
    EXPECT_EQ(events, (QStringList{"click bob north.city.bob 10.0.0.7", "up bob 1 1", "dbl bob"}));
    // The leaf text is the nick without its tag, followed by "(Online)".
    EXPECT_EQ(tree.index(5).data().toString(), "bob (Online)");
}

TEST(frmWhois, ButtonsSendTheirRequestsAndThePingCountStopsAtItsTop) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    QStringList sent;
    ctx.services().SendPM = [&](const QString& to, const QString& text, bool ctcp) {
        sent << QStringLiteral("%1 %2 %3").arg(to, text).arg(ctcp);
    };
    // Timers run at a thousandth of their interval.
    ctx.setTimerScale(0.001);
    auto* w = new frmWhois(ctx);
    // Without a nick shown, nothing opens and no reply counts.
    w->Display(QString(), {});
    EXPECT_FALSE(w->isVisible());
    w->Notice("bob", "VERSION", "x");
    EXPECT_EQ(w->label("lblCtcp")->text(), "");

    w->Display("bob", {"~b", "host", "UL:n.c", "#a", "srv", "-", "1", "2", "is a Normal User"});
    EXPECT_TRUE(w->isVisible());
    // Buttons 2 to 5 send PING, VERSION, TIME and FINGER, in that order, as CTCP messages to the
    // shown nick.
    for (int b = 2; b <= 5; ++b)
        w->button(b)->click();
    EXPECT_EQ(sent, (QStringList{"bob PING 1234567890 1", "bob VERSION 1", "bob TIME 1",
                                 "bob FINGER 1"}));
    // An unknown command changes nothing; one from the shown nick in other case counts.
    w->Notice("BOB", "CLIENTINFO", "x");
    // The buttons left the label waiting; a command the window does not handle leaves it so.
    EXPECT_EQ(w->label("lblCtcp")->text(), "Waitting for respond ...");
    w->Notice("BOB", "TIME", "noon");
    EXPECT_EQ(w->label("lblCtcp")->text(), "noon");

    // The timer is stopped so that only the timeouts forced below advance the count.
    w->tmrPing().stop();
    for (int i = 0; i < frmWhois::PingLimit + 5; ++i)
        QMetaObject::invokeMethod(&w->tmrPing(), "timeout", Qt::DirectConnection);
    // PingLimit + 5 ticks still leave the count at PingLimit.
    EXPECT_EQ(w->PingSeconds(), frmWhois::PingLimit);
    w->close();
}
