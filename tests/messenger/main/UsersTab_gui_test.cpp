// The main window's "Users" tab: first and selected when the window loads, how friends show
// there and in the recipient picker, and a picture of it and of the information window for the
// documentation.
#include "messenger/main/Form1.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "messenger/core/MessengerContext.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/mail/frmSelectUser.h"
#include "messenger/panels/UserList.h"
#include "messenger/panels/UsersPanel.h"
#include "messenger/panels/frmWhois.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

using namespace telvora;

namespace {

QString who(const QString& nick, const QString& realName) {
    return QStringList{"*", "u", "10.0.0.9", "irc.test", nick, "H", "0", realName}.join(QChar(5));
}

struct Window {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    Form1* w;

    // `states` goes after the known states the installation brings.
    explicit Window(const QByteArray& states = {}) {
        ctx.ensureFolders();
        QFile list(ctx.path("System/perflix.lst"));
        EXPECT_TRUE(list.open(QIODevice::Append));
        list.write(states);
        list.close();
        ctx.nickDecode().LoadPerflixes();
        w = new Form1(ctx);
        w->Form_Load();
    }
    ~Window() { delete w; }
};

// The rows of a user list as the member sees them: the text, and the number of the state
// picture shown ("?" for any other picture).
QStringList shown(const UserList& list) {
    QStringList out;
    const QAbstractItemModel* model = list.ListView1()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex index = model->index(r, 0);
        const QImage picture =
            index.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
        QString number = QStringLiteral("?");
        for (int i = 1; i <= 7; ++i)
            if (picture == UserList::stateIcon(i).toImage().convertToFormat(picture.format()))
                number = QString::number(i);
        out << index.data(Qt::DisplayRole).toString() + QStringLiteral(" #") + number;
    }
    return out;
}

} // namespace

TEST(UsersTab, IsTheFirstTabAndSelectedAtLoad) {
    Window t;
    EXPECT_EQ(t.w->tabs().tabText(0), "Users");
    EXPECT_EQ(t.w->tabs().currentWidget(), &t.w->usersPanel());
    EXPECT_EQ(t.w->UserList1(), t.w->usersPanel().UserList1());
}

// A friend the server does not list shows offline in the Friends tab and in the recipient
// picker: as the known states' OFFLINE record says when there is one, else "Offline" with the
// grey figure of the "has gone offline" notice. The installation's list has no such record, and
// the member's own state menu offers only the list's states.
TEST(UsersTab, FriendsNotOnTheServerShowAsOffline) {
    const struct {
        const char* what;
        QByteArray states; // after the installation's
        bool online;
        const char* row; // ann's row, and the number of its picture
        const char* counter;
    } cases[] = {
        {"online", "", true, "Ann (Online) #3", "Friends: 1"},
        {"online, with an OFFLINE record", "OFFLINE|Not here|6\r\n", true, "Ann (Online) #3",
         "Friends: 1"},
        {"offline, with an OFFLINE record", "OFFLINE|Not here|6\r\n", false, "Ann (Not here) #6",
         "Friends: 0"},
        {"offline, without one", "", false, "Ann (Offline) #4", "Friends: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window t(c.states);
        t.ctx.services().FriendNicks = [&t] { return t.ctx.friends().FriendNicks; };
        t.ctx.services().WhoUserList = [&t] { return t.w->usersPanel().UserList(); };
        UserList::installFactory(t.ctx);
        t.ctx.friends().FriendNicks = {"ann"};
        QStringList reply{who("zed", "x")};
        if (c.online)
            reply << who("ann", "x");
        t.w->usersPanel().IRCServ1_WHORespond(reply);

        EXPECT_EQ(shown(*t.w->usersPanel().UserList2()), QStringList{c.row});
        EXPECT_EQ(t.w->usersPanel().friendsText(), c.counter);
        QObject owner;
        frmSelectUser& picker = frmSelectUser::instance(t.ctx, nullptr);
        picker.Display(&owner);
        auto* pickerList = qobject_cast<UserList*>(picker.UserList1()->widget());
        ASSERT_NE(pickerList, nullptr);
        EXPECT_EQ(shown(*pickerList), (QStringList{c.row, "Zed (Online) #3"}));
        delete &picker;

        QStringList menu;
        for (QAction* a : t.w->popStat())
            if (a->isVisible())
                menu << a->text();
        const QStringList installed{"Away", "Do not disturb", "Be right back", "On the phone",
                                    "Out to lunch"};
        EXPECT_EQ(menu, c.states.isEmpty() ? installed : installed + QStringList{"Not here"});
        EXPECT_TRUE(t.prompts.asked().empty());
    }
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set (and a real display) it saves pictures of the
// users tab and of the information window.
TEST(UsersTab, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    Window t;
    t.ctx.friends().FriendNicks = {"nikos", "eleni"};
    t.w->usersPanel().IRCServ1_WHORespond(
        {who("nikos", "UL:Lindevar.Kessova@ap3"), who("maria[AWAY]", "UL:Lindevar.Kessova@ap3"),
         who("petros[DND]", "UL:Lindevar.Corvane@ap1"), who("anna", "UL:Vantrel.Harbour"),
         who("guest42", "Just visiting")});
    t.w->resize(280, 460);
    t.w->show();
    QTest::qWait(200);
    EXPECT_TRUE(t.w->grab().save(dir + QStringLiteral("/users-tab.png")));

    frmWhois info(t.ctx);
    info.Display("nikos",
                 {"~nikos", "10.0.0.9", "UL:Lindevar.Kessova@ap3", "#lindevar #sys",
                  "irc.lindevar.net, Lindevar IRC", "-", "42", "1765750000", "is a Normal User"});
    info.Notice("nikos", "VERSION", "tqIRC v1.4.2 Telvora");
    QTest::qWait(200);
    EXPECT_TRUE(info.grab().save(dir + QStringLiteral("/user-information.png")));
}

TEST(OwnState, ChoicesBeforeTheLoginSetTheNickTheLoginWillUse) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    ctx.ensureFolders();
    QFile list(ctx.path("System/perflix.lst"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("dnd|Do not disturb|2\r\nAWAY|Away|1\r\n");
    list.close();
    ctx.globals().BaseNick = ctx.globals().MyNick = "ann";
    Form1 w(ctx);
    w.Form_Load();
    ASSERT_EQ(w.popStat().size(), 3);
    EXPECT_EQ(w.popStat().at(0)->text(), "(No custom states)");
    EXPECT_FALSE(w.popStat().at(0)->isVisible());

    w.popStat().at(1)->trigger();
    EXPECT_TRUE(w.Busy);
    EXPECT_EQ(w.ownStateText(), "Dnd");
    EXPECT_EQ(w.IRCServ1().Nickname(), "ann[dnd]");
    EXPECT_EQ(ctx.globals().MyNick, "ann[dnd]");
    // The entry without a state changes nothing.
    w.popStat_Click(0);
    EXPECT_EQ(w.IRCServ1().Nickname(), "ann[dnd]");
    w.popStat().at(2)->trigger();
    EXPECT_FALSE(w.Busy);
    EXPECT_EQ(w.ownStateText(), "Away");
    EXPECT_EQ(w.ownStateIcon(), 1);

    // A settings reload whose list no longer has the state falls back to "Online".
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("dnd|Do not disturb|2\r\n");
    list.close();
    w.RefreshSettings();
    w.Reconnect();
    EXPECT_EQ(w.ownStateText(), "Online");
    EXPECT_EQ(w.IRCServ1().Nickname(), "ann");
    w.popOnline()->trigger();
    EXPECT_EQ(w.IRCServ1().Nickname(), "ann");
    EXPECT_TRUE(prompts.asked().empty());
}

TEST(OwnState, AClickAnywhereOnTheRowOpensTheMenuAndTheChosenEntryShows) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    ctx.ensureFolders();
    QFile list(ctx.path("System/perflix.lst"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Two entries share a tag, each with its own icon.
    list.write("AWAY|Away|1\r\nAWAY|Out for lunch|5\r\n");
    list.close();
    ctx.globals().BaseNick = ctx.globals().MyNick = "ann";
    Form1 w(ctx);
    w.Form_Load();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* row = w.findChild<QWidget*>(QStringLiteral("Picture3"));
    ASSERT_NE(row, nullptr);
    QMenu& menu = w.popState();

    // The row's own area beside the icon and the name, and the name itself.
    QPoint bare(-1, -1);
    for (int x = 0; x < row->width() && bare.x() < 0; ++x)
        for (int y = 0; y < row->height() && bare.x() < 0; ++y)
            if (!row->childAt(x, y))
                bare = QPoint(x, y);
    ASSERT_GE(bare.x(), 0);
    QLabel* name = nullptr;
    for (QLabel* l : row->findChildren<QLabel*>())
        if (l->text() == QLatin1String("Online"))
            name = l;
    ASSERT_NE(name, nullptr);
    const struct {
        const char* where;
        QWidget* widget;
        QPoint at;
    } clicks[] = {{"the row", row, bare}, {"the state's name", name, name->rect().center()}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.where);
        QTest::mouseClick(c.widget, Qt::LeftButton, {}, c.at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 2000));
        // Below the row, right-aligned with it.
        const QRect rowOnScreen(row->mapToGlobal(QPoint(0, 0)), row->size());
        EXPECT_EQ(menu.geometry().top(), rowOnScreen.bottom() + 1);
        EXPECT_EQ(menu.geometry().right(), rowOnScreen.right());
        menu.hide();
    }

    // The second entry, chosen with the mouse: its own icon, the tag as the name.
    QTest::mouseClick(row, Qt::LeftButton, {}, bare);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 2000));
    QAction* lunch = w.popStat().at(2);
    ASSERT_EQ(lunch->text(), "Out for lunch");
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(lunch).center());
    EXPECT_EQ(w.ownStateIcon(), 5);
    EXPECT_EQ(w.ownStateText(), "Away");
    EXPECT_EQ(w.IRCServ1().Nickname(), "ann[AWAY]");
    // A reload of the same list keeps the entry the member chose.
    w.RefreshSettings();
    EXPECT_EQ(w.ownStateIcon(), 5);
    EXPECT_EQ(w.ownStateText(), "Away");
    EXPECT_TRUE(prompts.asked().empty());
}
