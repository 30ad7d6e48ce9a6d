// The main window's channels page without a server: the lines it sends wait in the IRC
// control's queue, the server's answers are handed to its handlers directly and the channel
// windows are fakes. Timers run at a hundredth.
#include "messenger/panels/ChannelsPanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/SlicedWork.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/main/Form1.h"
#include "messenger/panels/PanelIcons.h"
#include "messenger/panels/frmChanKey.h"
#include "messenger/panels/frmMsgBox.h"
#include "tests/support/FakeChatWindows.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using platform::ui::PromptAnswer;
using telvora::ChannelsPanel;
using telvora::Form1;
using testsupport::waitUntil;

namespace {

// F is the field separator in channel-list records: name, F, count, F, topic. Anything after a
// third F stays in the topic, as the "#test" row shows.
const QString F(QChar(5));

class ChannelsPage : public ::testing::Test {
protected:
    // Timers run at a hundredth and "#sys" is made the system channel. The SysOK and SysErr hooks
    // are recorded in sys, so tests can see what the panel passed to the core.
    ChannelsPage() {
        ctx.setTimerScale(0.01);
        ctx.globals().SysChannel = QStringLiteral("#sys");
        w = new Form1(ctx);
        panel().SysOK = [this] { sys << "SysOK"; };
        panel().SysErr = [this] { sys << "SysErr"; };
    }
    // This runs before the members are destroyed, so the window goes while ctx and the fake
    // channel windows still exist.
    ~ChannelsPage() override { delete w; }

    ChannelsPanel& panel() { return w->channelsPanel(); }
    QTreeWidget& list() { return panel().ListView2(); }
    // The rows as "icon check name topic".
    QStringList rows() {
        QStringList out;
        for (int i = 0; i < list().topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list().topLevelItem(i);
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(row->data(0, Qt::UserRole).toInt())
                       .arg(row->checkState(0) == Qt::Checked ? "x" : "-")
                       .arg(row->text(1), row->text(2));
        }
        return out;
    }
    // The lines queued since the last call.
    QStringList sent() {
        const QString queue = w->IRCServ1().outQueue();
        const QStringList all = queue.split("\r\n", Qt::SkipEmptyParts);
        const QStringList fresh = all.mid(m_seen);
        m_seen = int(all.size());
        return fresh;
    }
    void check(int row, bool on) {
        list().topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    void select(int row) { list().setCurrentItem(list().topLevelItem(row)); }
    // "(none)" tells a missing setting apart from an empty list "".
    QString saved() { return ctx.settings().ReadSetting("Settings", "ChanList", "(none)"); }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    testsupport::FakeChanWindowMaker windows{ctx.chanWinManager()};
    Form1* w = nullptr;
    QStringList sys;
    int m_seen = 0;
};

} // namespace

TEST_F(ChannelsPage, TheListShowsJoinedChannelsFirstThenTheServersWithKeysMarked) {
    ctx.settings().WriteSetting("ChanKeys", "#b", "bkey");
    ctx.settings().WriteSetting("ChanKeys", "#mine", "mkey");
    panel().IRCServ1_YouJoinChannel("#mine");
    panel().IRCServ1_AlreadyInChannel("#Test");
    EXPECT_EQ(panel().CurrentList, "#mine|#Test|");
    panel().IRCServ1_ChannelListReply({"#a" + F + "3" + F + "Alpha", "#SYS" + F + "9" + F + "x",
                                       "#test" + F + "1" + F + "Topic" + F + "more",
                                       "#b" + F + "1" + F + "Beta"});
    // Joined channels come first, in join order, even when the server's list lacks them. "#Test"
    // matches the server's "#test" whatever its case and takes the server's spelling and topic.
    // "#SYS" is left out, and "#b" is marked by its stored key.
    EXPECT_EQ(rows(), (QStringList{"7 x #mine ", "6 x #test Topic" + F + "more", "6 - #a Alpha",
                                   "7 - #b Beta"}));
    // The system channel's joins go to the core, never into the list.
    panel().IRCServ1_YouJoinChannel("#Sys");
    panel().IRCServ1_AlreadyInChannel("#sys");
    EXPECT_EQ(sys, (QStringList{"SysOK", "SysOK"}));
    EXPECT_EQ(panel().CurrentList, "#mine|#Test|");
}

TEST_F(ChannelsPage, CheckChangesWithinTheDelayGiveOneChannelListChange) {
    // Slower here, so that a slow machine cannot make the pause look like the whole delay.
    w->setTimerScale(0.1);
    panel().IRCServ1_ChannelListReply({"#a" + F + "1" + F + "", "#b" + F + "1" + F + ""});
    sent();
    check(0, true);
    EXPECT_EQ(panel().PendingList, "#a|");
    QTest::qWait(200); // two "seconds" later
    check(1, true);
    EXPECT_EQ(panel().PendingList, "#a|#b|");
    // Nothing is sent while the delay runs; the second check joins the first pending change.
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !panel().tmrRefreshUsers().isActive(); }));
    QTest::qWait(600);
    EXPECT_EQ(sent(), (QStringList{"JOIN #a", "JOIN #b"}));
    EXPECT_EQ(saved(), "#a|#b|");

    // The confirmations check the rows; a kept channel gets NAMES (and a JOIN again).
    panel().IRCServ1_YouJoinChannel("#a");
    panel().IRCServ1_YouJoinChannel("#b");
    check(1, false);
    EXPECT_TRUE(waitUntil([&] { return !panel().tmrRefreshUsers().isActive(); }));
    // Unchecking #b parts it, while the kept #a gets NAMES and a fresh JOIN, in that order.
    EXPECT_EQ(sent(), (QStringList{"NAMES #a", "PART #b", "JOIN #a"}));
    EXPECT_EQ(panel().CurrentList, "#a|");
    EXPECT_EQ(saved(), "#a|");
}

TEST_F(ChannelsPage, ClearingEveryCheckPartsAndClosesEveryChannelWindow) {
    for (const char* ch : {"#a", "#b"}) {
        panel().IRCServ1_YouJoinChannel(ch);
        ctx.chanWinManager().StartChan(ch);
    }
    ASSERT_EQ(ctx.chanWinManager().ChanWindowCount(), 2);
    sent();
    check(0, false);
    check(1, false);
    EXPECT_TRUE(waitUntil([&] { return !panel().tmrRefreshUsers().isActive(); }));
    EXPECT_EQ(sent(), (QStringList{"PART #a", "PART #b"}));
    // Every channel window is closed along with the parts, and the saved list becomes empty rather
    // than missing.
    EXPECT_EQ(ctx.chanWinManager().ChanWindowCount(), 0);
    EXPECT_EQ(saved(), "");
    EXPECT_EQ(panel().CurrentList, "");
}

TEST_F(ChannelsPage, LeavingAChannelClosesItsWindowAndUnchecksItWhateverItsCase) {
    panel().IRCServ1_YouJoinChannel("#Test");
    panel().IRCServ1_YouJoinChannel("#other");
    ctx.chanWinManager().StartChan("#Test");
    // The part matches "#Test" whatever its case and removes both the window and the list entry.
    panel().IRCServ1_YouPartChannel("#test");
    EXPECT_EQ(ctx.chanWinManager().ChanWindowCount(), 0);
    EXPECT_EQ(panel().CurrentList, "#other|");
    // Not being in a channel drops it the same way as a part does.
    panel().IRCServ1_YouAreNotInThisChannel("#other");
    EXPECT_EQ(panel().CurrentList, "");
    EXPECT_TRUE(rows().isEmpty());
    // Losing the system channel is the core's business.
    panel().IRCServ1_YouPartChannel("#SYS");
    EXPECT_EQ(sys, QStringList{"SysErr"});
}

TEST_F(ChannelsPage, BansAndInvitationOnlyChannelsQueueTheirMessages) {
    panel().IRCServ1_YouJoinChannel("#ban");
    // The ban comes after a join, and the channel still leaves CurrentList.
    panel().IRCServ1_ChannelBanned("#ban");
    panel().IRCServ1_ChannelInvitationOnly("#inv");
    EXPECT_EQ(panel().CurrentList, "");
    telvora::frmMsgBox* box = panel().msgBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "You cannot join channel #ban because you are banned from it!");
    EXPECT_EQ(box->windowTitle(), "Join error");
    // Icon 2 marks the ban and icon 4 the invitation refusal. Each click on the box moves to the
    // next queued message, and the last click closes the box.
    EXPECT_EQ(box->iconShown(), 2);
    box->Picture1_Click();
    EXPECT_EQ(box->text(),
              "You cannot join channel #inv because it accepts only users with invitation!");
    EXPECT_EQ(box->iconShown(), 4);
    box->Picture1_Click();
    // The box goes away after the event loop turns, so the test waits for msgBox() to be null.
    EXPECT_TRUE(waitUntil([&] { return panel().msgBox() == nullptr; }));

    // The system channel's refusals are never shown: invitation-only counts as joined.
    panel().IRCServ1_ChannelBanned("#sys");
    panel().IRCServ1_ChannelInvitationOnly("#Sys");
    panel().IRCServ1_ChannelKeyRequired("#SYS");
    // For the system channel, a ban and a key refusal give SysErr, while invitation-only gives
    // SysOK. No box, key timer or prompt appears.
    EXPECT_EQ(sys, (QStringList{"SysErr", "SysOK", "SysErr"}));
    EXPECT_EQ(panel().msgBox(), nullptr);
    EXPECT_FALSE(panel().tmrDisplayKeyChans().isActive());
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(ChannelsPage, KeyRefusalsWithinTheDelayGiveOnePromptRunInArrivalOrder) {
    panel().IRCServ1_ChannelKeyRequired("#k1");
    QTest::qWait(10);
    panel().IRCServ1_ChannelKeyRequired("#k2");
    panel().IRCServ1_ChannelKeyRequired("#k3");
    // The refusals gather in KeyChanList until tmrDisplayKeyChans fires. One prompt then takes
    // them all and empties the list.
    EXPECT_EQ(panel().KeyChanList, "#k1|#k2|#k3|");
    EXPECT_TRUE(waitUntil([&] { return panel().keyPrompt() != nullptr; }));
    EXPECT_EQ(panel().KeyChanList, "");
    EXPECT_FALSE(panel().tmrDisplayKeyChans().isActive());
    telvora::frmChanKey* prompt = panel().keyPrompt();
    sent();
    QStringList asked;
    for (const char* key : {"one", "two", "three"}) {
        asked << prompt->Label1().text();
        prompt->Text1().setText(key);
        // Each answer sends "JOIN channel key" and moves the prompt to the next channel, in the
        // order the refusals arrived.
        prompt->Picture1_Click(0);
    }
    EXPECT_EQ(asked, (QStringList{"Please enter the key for channel #k1",
                                  "Please enter the key for channel #k2",
                                  "Please enter the key for channel #k3"}));
    EXPECT_EQ(sent(), (QStringList{"JOIN #k1 one", "JOIN #k2 two", "JOIN #k3 three"}));
    // The keys are kept, sealed, and mark the rows at the next drawing.
    EXPECT_EQ(ctx.settings().ReadSetting("ChanKeys", "#k2", ""), "two");
    panel().IRCServ1_ChannelListReply({"#k2" + F + "1" + F + ""});
    // The stored key gives the row icon 7 when the list is next drawn.
    EXPECT_EQ(rows(), QStringList{"7 - #k2 "});
}

TEST_F(ChannelsPage, ChangeKeyStoresTheAnswerAndAnEmptyOneOnlyAfterAsking) {
    ctx.settings().WriteSetting("ChanKeys", "#a", "old");
    panel().IRCServ1_ChannelListReply({"#a" + F + "1" + F + ""});
    select(0);

    prompts.script(PromptAnswer::Ok, "new");
    panel().popChanKey_Click();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].title, "New key");
    // The prompt offers the current key as its default and hides what is typed.
    EXPECT_EQ(prompts.asked()[0].text, "Please enter the key to use as default for channel #a");
    EXPECT_EQ(prompts.asked()[0].defaultText, "old");
    EXPECT_TRUE(prompts.asked()[0].secret);
    EXPECT_EQ(ctx.settings().ReadSetting("ChanKeys", "#a", ""), "new");

    // Empty (or cancelled), then No: the old key stays.
    prompts.clear();
    prompts.script(PromptAnswer::Cancel);
    // A cancel counts as an empty answer, so a question about clearing follows. No leaves the key
    // as it was.
    prompts.script(PromptAnswer::No);
    panel().popChanKey_Click();
    ASSERT_EQ(prompts.asked().size(), 2u);
    EXPECT_EQ(prompts.asked()[1].text, "Do you want to clear channel key?");
    EXPECT_EQ(prompts.asked()[1].title, "Channel Key");
    EXPECT_EQ(ctx.settings().ReadSetting("ChanKeys", "#a", ""), "new");

    // Empty, then Yes: the key is cleared and the row loses its key mark at the next drawing.
    prompts.script(PromptAnswer::Ok, "");
    prompts.script(PromptAnswer::Yes);
    panel().popChanKey_Click();
    // Yes stores an empty key rather than deleting the setting, since the "(none)" default is not
    // returned.
    EXPECT_EQ(ctx.settings().ReadSetting("ChanKeys", "#a", "(none)"), "");
    // LastList redraws the same server list, and the row drops to icon 6.
    panel().IRCServ1_ChannelListReply(panel().LastList);
    EXPECT_EQ(rows(), QStringList{"6 - #a "});
}

TEST_F(ChannelsPage, TheMenuJoinsOrPartsTheSelectedRowLikeACheck) {
    panel().IRCServ1_YouJoinChannel("#in");
    panel().IRCServ1_ChannelListReply({"#out" + F + "1" + F + ""});
    select(0);
    // Join is enabled only for an unchecked row and Part only for a checked one.
    panel().preparePopChan();
    EXPECT_FALSE(panel().popChanJoin().isEnabled());
    EXPECT_TRUE(panel().popChanPart().isEnabled());
    select(1);
    panel().preparePopChan();
    EXPECT_TRUE(panel().popChanJoin().isEnabled());
    EXPECT_FALSE(panel().popChanPart().isEnabled());
    panel().popChanJoin().trigger();
    // Triggering the menu edits PendingList and starts tmrRefreshUsers, as ticking the check
    // would.
    EXPECT_EQ(panel().PendingList, "#in|#out|");
    select(0);
    panel().preparePopChan();
    panel().popChanPart().trigger();
    EXPECT_EQ(panel().PendingList, "#out|");
    EXPECT_TRUE(panel().tmrRefreshUsers().isActive());
}

TEST_F(ChannelsPage, DoubleClickOpensTheWindowAndJoinsWithoutTouchingTheChecks) {
    panel().IRCServ1_ChannelListReply({"#a" + F + "1" + F + ""});
    sent();
    panel().ListView2_DblClick(); // no row selected: nothing
    EXPECT_TRUE(sent().isEmpty());
    select(0);
    panel().ListView2_DblClick();
    // JOIN and NAMES go out at once and window 0 opens, while the row stays unchecked and no delay
    // starts.
    EXPECT_EQ(sent(), (QStringList{"JOIN #a", "NAMES #a"}));
    EXPECT_EQ(ctx.chanWinManager().findChan("#a"), 0);
    EXPECT_EQ(rows(), QStringList{"6 - #a "});
    EXPECT_FALSE(panel().tmrRefreshUsers().isActive());
}

TEST_F(ChannelsPage, CreateOpensANewPromptEveryTime) {
    QTest::mouseClick(panel().findChild<QLabel*>("Label19"), Qt::LeftButton);
    // The mouse click and the direct call each open their own create prompt, so there are two
    // distinct prompts in NewMode.
    panel().Label19_Click();
    const QList<telvora::frmChanKey*> open = panel().createPrompts();
    ASSERT_EQ(open.size(), 2);
    EXPECT_NE(open[0], open[1]);
    EXPECT_TRUE(open[0]->NewMode);
    EXPECT_TRUE(open[1]->isVisible());
}

TEST_F(ChannelsPage, ALostConnectionForgetsTheJoins) {
    panel().IRCServ1_YouJoinChannel("#a");
    // A disconnect empties CurrentList with no part lines.
    w->IRCServ1_SocketDisconnect();
    EXPECT_EQ(panel().CurrentList, "");
}

// A server's list of thousands of channels is drawn in slices between turns of the event loop,
// in the documented order, with the joined channels first and checked; a check change made
// while it draws sees every row.
TEST_F(ChannelsPage, AHugeListIsDrawnInSlicesInItsOrder) {
    panel().IRCServ1_YouJoinChannel(QStringLiteral("#Chan7"));
    QStringList records;
    constexpr int Count = 5000;
    for (int i = 0; i < Count; ++i)
        records << QStringLiteral("#chan%1").arg(i) + F + "3" + F +
                       QStringLiteral("topic %1").arg(i);
    const quint64 before = ctx.slicedWork().slicesRun();
    panel().IRCServ1_ChannelListReply(records);
    // Right after the reply only part of the list is drawn, which shows the drawing is sliced.
    EXPECT_LT(list().topLevelItemCount(), Count);
    ASSERT_TRUE(waitUntil([&] { return !ctx.slicedWork().busy(); }));
    EXPECT_GT(ctx.slicedWork().slicesRun(), before + 1);
    ASSERT_EQ(list().topLevelItemCount(), Count);
    const QStringList shown = rows();
    // The joined "#Chan7" comes first, with the server's spelling and checked. The rest follow in
    // server order without "#chan7".
    EXPECT_EQ(shown.first(), QStringLiteral("6 x #chan7 topic 7"));
    EXPECT_EQ(shown.at(1), QStringLiteral("6 - #chan0 topic 0"));
    EXPECT_EQ(shown.last(), QStringLiteral("6 - #chan%1 topic %1").arg(Count - 1));

    // Checking a row while a new drawing is under way keeps every checked row in the list.
    panel().IRCServ1_ChannelListReply(records);
    ASSERT_LT(list().topLevelItemCount(), Count);
    // Row 1 is "#chan0". Checking it mid-drawing adds it after "#chan7", and the drawing is
    // finished at once: the row count is already Count with no wait.
    list().topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(panel().PendingList, QStringLiteral("#chan7|#chan0|"));
    EXPECT_EQ(list().topLevelItemCount(), Count);
}
