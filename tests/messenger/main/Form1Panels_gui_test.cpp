// The main window's tab strip, its open-windows list and its action area, with fake chat
// windows in the window tables and no connection (lines wait in the IRC control's queue).
#include "messenger/main/Form1.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/main/MailWindows.h"
#include "messenger/panels/ChannelsPanel.h"
#include "messenger/panels/WindowsPanel.h"
#include "tests/support/FakeChatWindows.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using telvora::Form1;
using testsupport::FakeChanWindow;
using testsupport::FakePMWindow;
using testsupport::waitUntil;

namespace {

// Builds a main window over a fresh context with its mail panel attached. It records the SendFile
// and RefreshMailList services into calls and turns HideInactive on after the form exists. Fake
// chat windows live in vectors of unique_ptr so references handed out stay valid as the vectors
// grow. The destructor body unregisters them from the window tables while they still exist, before
// the member vectors free them.
class MainPanels : public ::testing::Test {
protected:
    MainPanels() {
        ctx.services().RefreshMailList = [this] { calls << "RefreshMailList"; };
        ctx.services().SendFile = [this](const QString& nick, const QString& address, bool, bool) {
            calls << "SendFile:" + nick + "|" + address;
        };
        telvora::attachMailPanel(ctx, w);
        ctx.globals().HideInactive = true;
    }
    ~MainPanels() override {
        for (auto& pm : pms)
            ctx.winManager().UnregisterPM(pm.get());
        for (auto& chan : chans)
            ctx.chanWinManager().UnregisterChan(chan.get());
    }

    // The window joins the context's window manager through its constructor argument, and Start
    // gives it the nick.
    FakePMWindow& addPM(const QString& nick) {
        pms.push_back(std::make_unique<FakePMWindow>(&ctx.winManager()));
        pms.back()->Start(nick);
        return *pms.back();
    }
    FakeChanWindow& addChan(const QString& channel) {
        chans.push_back(
            std::make_unique<FakeChanWindow>(QString(), false, QString(), &ctx.chanWinManager()));
        chans.back()->Start(channel);
        return *chans.back();
    }
    // Reads each row as "<number> <column 1> <column 2>", taking the number from the user-role
    // data of column 0, so "3 Chat - hello carol" is number 3, state text, then nick.
    QStringList rows() {
        QStringList out;
        QTreeWidget& list = w.ListView1();
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list.topLevelItem(i);
            out << QStringLiteral("%1 %2 %3")
                       .arg(row->data(0, Qt::UserRole).toInt())
                       .arg(row->text(1), row->text(2));
        }
        return out;
    }
    // Names of the fakes marked visible, private windows first in creation order, then channels.
    QStringList visible() {
        QStringList out;
        for (auto& pm : pms)
            if (pm->visible)
                out << pm->nick;
        for (auto& chan : chans)
            if (chan->visible)
                out << chan->channel;
        return out;
    }
    void clearCalls() {
        for (auto& pm : pms)
            pm->calls.clear();
        for (auto& chan : chans)
            chan->calls.clear();
    }

    // Member order matters: the test home and prompt recorder exist before the context, and the
    // form is built from the context declared above it.
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    QStringList calls;
    Form1 w{ctx};
    std::vector<std::unique_ptr<FakePMWindow>> pms;
    std::vector<std::unique_ptr<FakeChanWindow>> chans;
};

} // namespace

TEST_F(MainPanels, FourTabsWithUsersSelectedAndChannelsAsksForTheListOnEveryClick) {
    QTabWidget& tabs = w.tabs();
    ASSERT_EQ(tabs.count(), 4);
    EXPECT_EQ(tabs.tabText(0), "Users");
    EXPECT_EQ(tabs.tabText(1), "Windows");
    EXPECT_EQ(tabs.tabText(2), "Channels");
    EXPECT_EQ(tabs.tabText(3), "Messages");
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(w.pic(Form1::UsersPage), tabs.currentWidget());
    // Only four pages exist, so index 4 gives no widget.
    EXPECT_EQ(w.pic(4), nullptr);

    // Selecting Channels sends one LIST, and the tab bar click on the already selected tab queues
    // a second, hence the count of two.
    w.lblBtn_Click(Form1::ChannelsPage);
    EXPECT_EQ(tabs.currentIndex(), 2);
    // A click on the tab bar counts even when the tab is selected already.
    emit tabs.tabBar()->tabBarClicked(Form1::ChannelsPage);
    EXPECT_EQ(w.IRCServ1().outQueue().count("LIST\r\n"), 2);

    w.lblBtn_Click(Form1::MessagesPage);
    EXPECT_EQ(tabs.currentIndex(), 3);
    w.lblBtn_Click(Form1::WindowsPage);
    w.lblBtn_Click(Form1::UsersPage);
    // Of the later page changes only Messages called RefreshMailList, and none of them queued
    // another LIST.
    EXPECT_EQ(calls, QStringList{"RefreshMailList"});
    EXPECT_EQ(w.IRCServ1().outQueue().count("LIST\r\n"), 2);
}

TEST_F(MainPanels, WindowsListShowsPrivateRowsThenChannelRowsWithTheirStates) {
    FakePMWindow& bob = addPM("bob");
    FakePMWindow& carol = addPM("carol");
    FakePMWindow& dave = addPM("dave");
    FakeChanWindow& news = addChan("#news");
    FakeChanWindow& chat = addChan("#chat");
    carol.changed = true;
    carol.lastRcv = "hello";
    // A partner who quit shows so even with unread text.
    dave.inQuit = true;
    dave.changed = true;
    news.changed = true;
    news.lastRcv = "big news";
    w.RefreshWindows();
    // Private rows come first, then channel rows, each in creation order. A changed window adds "
    // - " and its last received text, except a quit partner, who shows "Disconnected". The leading
    // number differs by state: 1 plain, 3 unread and 2 quit for private rows, 4 plain and 5 unread
    // for channels.
    EXPECT_EQ(rows(),
              (QStringList{"1 Chat bob", "3 Chat - hello carol", "2 Chat - Disconnected dave",
                           "5 Channel - big news #news", "4 Channel #chat"}));
    // A table change rebuilds the list by itself.
    ctx.chanWinManager().UnregisterChan(&chat);
    // Removing #chat from the channel table leaves four rows without another RefreshWindows call.
    EXPECT_EQ(rows().size(), 4);
    (void)bob;
}

TEST_F(MainPanels, ARowClickActsOnTheWindowAtItsPositionInBothModes) {
    FakePMWindow& bob = addPM("bob");
    FakePMWindow& carol = addPM("carol");
    FakeChanWindow& news = addChan("#news");
    carol.changed = true;
    carol.lastRcv = "hi";
    w.RefreshWindows();
    // HideInactive was set in the fixture, and the refreshed panel shows it as a checked box.
    ASSERT_EQ(w.windowsPanel().Check1().isChecked(), true);

    // Hide inactive windows: every other chat window hides, the chosen one comes up restored.
    clearCalls();
    // Row positions count from 1 in list order: 1 bob, 2 carol, 3 #news.
    w.windowsPanel().ListView1_ItemClick(2);
    EXPECT_EQ(visible(), QStringList{"carol"});
    EXPECT_EQ(carol.calls, (QStringList{"hide", "restore", "unNotice"}));
    // Its unread mark is gone from the list too.
    EXPECT_EQ(rows().at(1), "1 Chat carol");

    clearCalls();
    w.windowsPanel().ListView1_ItemClick(3);
    EXPECT_EQ(visible(), QStringList{"#news"});
    // A channel window gets hide and restore but no unNotice call, unlike a private window.
    EXPECT_EQ(news.calls, (QStringList{"hide", "restore"}));
    EXPECT_EQ(bob.calls, QStringList{"hide"});

    // Without the option nothing is hidden: the chosen window is shown and gets the focus.
    w.windowsPanel().Check1().click();
    EXPECT_FALSE(ctx.globals().HideInactive);
    clearCalls();
    w.windowsPanel().ListView1_ItemClick(1);
    EXPECT_EQ(bob.calls, (QStringList{"show", "focus", "unNotice"}));
    EXPECT_TRUE(news.calls.isEmpty());
    clearCalls();
    w.windowsPanel().ListView1_ItemClick(3);
    EXPECT_EQ(news.calls, (QStringList{"show", "focus"}));
    EXPECT_TRUE(bob.calls.isEmpty());
    EXPECT_TRUE(carol.calls.isEmpty());

    // A row outside the list does nothing.
    clearCalls();
    // With three rows, positions 4 and 0 both fall outside the list.
    w.windowsPanel().ListView1_ItemClick(4);
    w.windowsPanel().ListView1_ItemClick(0);
    EXPECT_TRUE(bob.calls.isEmpty() && carol.calls.isEmpty() && news.calls.isEmpty());
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MainPanels, AMouseClickOnARowReachesItsWindow) {
    addPM("bob");
    FakeChanWindow& news = addChan("#news");
    w.resize(300, 400);
    w.show();
    w.lblBtn_Click(Form1::WindowsPage);
    QTreeWidget& list = w.ListView1();
    // The second row is #news because private rows come first, and the click goes through the real
    // viewport rather than calling the handler.
    const QPoint at = list.visualItemRect(list.topLevelItem(1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(waitUntil([&] { return news.calls.contains("restore"); }));
}

TEST_F(MainPanels, HideInactiveFollowsTheBoxAndHidesThePrivateWindowsButTheSelectedOne) {
    FakePMWindow& bob = addPM("bob");
    FakePMWindow& carol = addPM("carol");
    FakeChanWindow& news = addChan("#news");
    // All three start visible so the test can see exactly what the box hides.
    bob.visible = carol.visible = news.visible = true;
    w.RefreshWindows();
    QCheckBox& box = w.windowsPanel().Check1();

    // No row selected: every private window hides, channel windows stay.
    box.click();
    EXPECT_FALSE(ctx.globals().HideInactive);
    EXPECT_EQ(visible(), QStringList{"#news"});

    // The selected private row's window comes back.
    w.ListView1().setCurrentItem(w.ListView1().topLevelItem(1));
    box.click();
    EXPECT_TRUE(ctx.globals().HideInactive);
    EXPECT_EQ(visible(), (QStringList{"carol", "#news"}));

    // A selected channel row brings nothing back.
    w.ListView1().setCurrentItem(w.ListView1().topLevelItem(2));
    box.click();
    EXPECT_EQ(visible(), QStringList{"#news"});
}

TEST_F(MainPanels, MoreAndLessChangeTheHeightKeepingTheBottomEdge) {
    w.move(100, 300);
    const int bottom = w.y() + w.height();
    const int compact = w.height();
    EXPECT_EQ(w.label13Text(), "More...");
    // The compact height is 5790 twips at 15 twips per pixel, that is 386 pixels.
    EXPECT_EQ(compact, 5790 / 15);

    QTest::mouseClick(w.findChild<QLabel*>("Label13"), Qt::LeftButton);
    EXPECT_EQ(w.label13Text(), "...Less");
    // The larger height is 6675 / 15 = 445 pixels. The window moves up by the 59-pixel difference
    // so its bottom edge stays put.
    EXPECT_EQ(w.height(), 6675 / 15);
    EXPECT_EQ(w.y() + w.height(), bottom);

    w.Label13_Click();
    EXPECT_EQ(w.label13Text(), "More...");
    EXPECT_EQ(w.height(), compact);
    EXPECT_EQ(w.y() + w.height(), bottom);
}

TEST_F(MainPanels, TheSendFilesLinkOpensTheSendFileDialogForNobodyYet) {
    QTest::mouseClick(w.findChild<QLabel*>("Label12"), Qt::LeftButton);
    // The link passes an empty nick and an empty address, recorded as "SendFile:|".
    EXPECT_EQ(calls, QStringList{"SendFile:|"});
}

TEST_F(MainPanels, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    FakePMWindow& carol = addPM("carol");
    addPM("dave").inQuit = true;
    addChan("#news");
    carol.changed = true;
    carol.lastRcv = "are you there?";
    w.RefreshWindows();
    // Each channel list reply field is separated by this character: name, user count, topic.
    const QString f(QChar(5));
    ctx.settings().WriteSetting("ChanKeys", "#staff", "k");
    w.channelsPanel().CurrentList = "#news|#staff|";
    w.channelsPanel().IRCServ1_ChannelListReply({"#news" + f + "12" + f + "What happens today",
                                                 "#help" + f + "3" + f + "Ask here",
                                                 "#staff" + f + "2" + f + "Staff only"});
    w.resize(300, w.height());
    w.show();
    const char* names[] = {"main-users.png", "main-windows.png", "main-channels.png",
                           "main-messages.png"};
    // Each page is selected, given 150 ms to paint, then grabbed into its own file.
    for (int i = 0; i < 4; ++i) {
        w.lblBtn_Click(i);
        QTest::qWait(150);
        EXPECT_TRUE(w.grab().save(dir + "/" + names[i]));
    }
}
