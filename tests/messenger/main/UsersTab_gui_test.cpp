// The main window's "Users" tab: first and selected when the window loads, and a picture of it
// and of the information window for the documentation.
#include "messenger/main/Form1.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include "messenger/core/MessengerContext.h"
#include "messenger/irc/IRCServ.h"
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

    Window() {
        ctx.ensureFolders();
        ctx.nickDecode().LoadPerflixes();
        w = new Form1(ctx);
        w->Form_Load();
    }
    ~Window() { delete w; }
};

} // namespace

TEST(UsersTab, IsTheFirstTabAndSelectedAtLoad) {
    Window t;
    EXPECT_EQ(t.w->tabs().tabText(0), "Users");
    EXPECT_EQ(t.w->tabs().currentWidget(), &t.w->usersPanel());
    EXPECT_EQ(t.w->UserList1(), t.w->usersPanel().UserList1());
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
