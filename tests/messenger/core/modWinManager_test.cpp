/*
 * Tests how the private-chat window manager routes messages, quits, enters and renames to
 * per-partner windows kept in at most 50 slots. It uses fake windows that log each call they
 * receive as a string. Table wires an ErrorTrap, the manager, a fake window maker that gives the
 * manager its window class, and a beep counter. Nicks match regardless of case, and closing a
 * window moves later slots down. Refusals past the limit show a single error box, and failures
 * inside an operation reach the ErrorTrap under that operation's name. QSignalSpy counts
 * refreshWindows to check when the lists are told to redraw.
 */
#include "messenger/core/modWinManager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "messenger/core/ErrorTrap.h"
#include "tests/support/FakeChatWindows.h"
#include "tests/support/PromptRecorder.h"

using telvora::modWinManager;
using testsupport::FakePMWindow;
using testsupport::FakePMWindowMaker;
using testsupport::PromptRecorder;
namespace ui = platform::ui;

namespace {

// The exact text of the box shown when a partner cannot get a window.
const QString FullText = QStringLiteral(
    "Cannot display more than 50 personal chat windows, due to this version's limitations.");

// Construction order matters: the manager takes the trap, and the maker is built on the manager. A
// manager built without a maker cannot open windows, as the last test shows.
struct Table {
    telvora::ErrorTrap trap;
    modWinManager manager{trap};
    FakePMWindowMaker maker{manager};
    int beeps = 0;
    Table() {
        // Replacing the beep with a counter lets tests check which messages beep.
        manager.setBeep([this] { ++beeps; });
    }

    // Walks slots 0 to PMWindowCount()-1, so the result shows the slot order after removals.
    QStringList nicks() const {
        QStringList out;
        for (int i = 0; i < manager.PMWindowCount(); ++i)
            out << manager.PMWindows(i)->Nickname();
        return out;
    }
    // The cast holds because every window in these tests is made by FakePMWindowMaker.
    FakePMWindow* window(int slot) const {
        return static_cast<FakePMWindow*>(manager.PMWindows(slot));
    }
};

} // namespace

// Start must come before the first PMArrived. An arrival is logged as text|type, here with an
// empty type. A window opened by a message does not beep, and one refresh follows the new slot.
TEST(modWinManager, FirstMessageOpensAWindowThatStartsBeforeTheTextAndDoesNotBeep) {
    Table t;
    QSignalSpy refreshes(&t.manager, &modWinManager::refreshWindows);
    t.manager.PMDistribute(QStringLiteral("Alice"), QStringLiteral("hello"), QString());

    ASSERT_EQ(t.maker.made.size(), 1u);
    FakePMWindow& w = *t.maker.made[0];
    EXPECT_EQ(w.calls,
              (QStringList{QStringLiteral("Start:Alice"), QStringLiteral("PMArrived:hello|")}));
    EXPECT_EQ(w.slot, 0);
    EXPECT_EQ(t.manager.PMWindowCount(), 1);
    EXPECT_EQ(t.beeps, 0);
    EXPECT_EQ(refreshes.count(), 1);
}

// All three spellings reach one window, which keeps the first spelling. Only the two later
// messages beep. findPM ignores case and returns the slot, or -1 when no window matches.
TEST(modWinManager, NicksDifferingInCaseReachTheSameWindowWithABeepEach) {
    Table t;
    t.manager.PMDistribute(QStringLiteral("Alice"), QStringLiteral("1"), QString());
    t.manager.PMDistribute(QStringLiteral("ALICE"), QStringLiteral("2"), QStringLiteral("ACTION"));
    t.manager.PMDistribute(QStringLiteral("alice"), QStringLiteral("3"), QString());

    ASSERT_EQ(t.maker.made.size(), 1u);
    EXPECT_EQ(t.maker.made[0]->calls,
              (QStringList{QStringLiteral("Start:Alice"), QStringLiteral("PMArrived:1|"),
                           QStringLiteral("PMArrived:2|ACTION"), QStringLiteral("PMArrived:3|")}));
    EXPECT_EQ(t.beeps, 2);
    EXPECT_EQ(t.manager.findPM(QStringLiteral("aLiCe")), 0);
    EXPECT_EQ(t.manager.findPM(QStringLiteral("Bob")), -1);
}

// Removing slot 0 moves b and c down to slots 0 and 1, and a slot past the count reads as nullptr.
// Each removal sends one refresh.
TEST(modWinManager, ClosingAWindowMovesTheLaterOnesDownInOrder) {
    Table t;
    for (const char* nick : {"a", "b", "c"})
        t.manager.StartPM(QString::fromLatin1(nick));
    FakePMWindow* a = t.window(0);
    FakePMWindow* b = t.window(1);
    FakePMWindow* c = t.window(2);
    QSignalSpy refreshes(&t.manager, &modWinManager::refreshWindows);

    t.manager.UnregisterPM(a);
    EXPECT_EQ(t.nicks(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(t.manager.PMWindows(2), nullptr);
    t.manager.UnregisterPM(c);
    EXPECT_EQ(t.manager.PMWindows(0), b);
    EXPECT_EQ(t.manager.PMWindows(1), nullptr);
    EXPECT_EQ(t.manager.PMWindowCount(), 1);
    EXPECT_EQ(refreshes.count(), 2);

    // Removal goes by the window itself, never by nick; a stranger changes nothing.
    FakePMWindow stranger(nullptr, QStringLiteral("b"));
    t.manager.UnregisterPM(&stranger);
    EXPECT_EQ(t.manager.PMWindows(0), b);
    EXPECT_EQ(t.manager.PMWindowCount(), 1);
}

// Fifty partners fill every slot. The 51st still gets a window from the maker, which is started
// but never registered (slot -1) and never receives the text. One Critical box with only an Ok
// button is shown, and the slots stay unchanged.
TEST(modWinManager, AFiftyFirstPartnerGetsOneBoxAndChangesNothing) {
    Table t;
    PromptRecorder prompts;
    for (int i = 0; i < 50; ++i)
        t.manager.PMDistribute(QStringLiteral("nick%1").arg(i), QStringLiteral("hi"), QString());
    ASSERT_EQ(t.manager.PMWindowCount(), 50);
    const QStringList before = t.nicks();
    EXPECT_TRUE(prompts.asked().empty());

    t.manager.PMDistribute(QStringLiteral("latecomer"), QStringLiteral("hello"), QString());

    ASSERT_EQ(prompts.asked().size(), 1u);
    const ui::PromptRequest& box = prompts.asked()[0];
    EXPECT_EQ(box.text, FullText);
    EXPECT_EQ(box.title, QStringLiteral("Error"));
    EXPECT_EQ(box.icon, ui::PromptIcon::Critical);
    EXPECT_EQ(box.buttons, ui::PromptButtons::Ok);
    EXPECT_EQ(t.nicks(), before);
    FakePMWindow& refused = *t.maker.made.back();
    EXPECT_EQ(refused.slot, -1);
    EXPECT_EQ(refused.calls, QStringList{QStringLiteral("Start:latecomer")});
}

// The handler calls PMDistribute again while the first box is open. Those re-entrant refusals show
// no second box, but a refusal after the box closes shows it again.
TEST(modWinManager, PartnersArrivingWhileTheFullBoxIsOpenGetNoSecondBox) {
    Table t;
    for (int i = 0; i < 50; ++i)
        t.manager.StartPM(QStringLiteral("nick%1").arg(i));

    // The box is modal while the message loop runs: more new partners write before it closes.
    int boxes = 0;
    // The previous handler is saved so it can be restored at the end for later tests. The restore
    // comes after the EXPECTs, which do not stop the test when they fail.
    const ui::PromptHandler saved = ui::Prompts::currentHandler();
    ui::Prompts::setHandler([&](const ui::PromptRequest&) {
        ++boxes;
        t.manager.PMDistribute(QStringLiteral("second"), QStringLiteral("x"), QString());
        t.manager.PMDistribute(QStringLiteral("third"), QStringLiteral("y"), QString());
        return ui::PromptReply{};
    });
    t.manager.PMDistribute(QStringLiteral("first"), QStringLiteral("z"), QString());
    EXPECT_EQ(boxes, 1);

    // Once it is closed the next refusal shows the box again.
    t.manager.PMDistribute(QStringLiteral("fourth"), QStringLiteral("w"), QString());
    EXPECT_EQ(boxes, 2);
    ui::Prompts::setHandler(saved);
    EXPECT_EQ(t.manager.PMWindowCount(), 50);
}

// A hidden window still receives the text and beeps, but it is not shown. A later StartPM for that
// nick, in any case, shows it and gives it focus instead of making a second window.
TEST(modWinManager, AHiddenWindowGetsTheTextAndABeepAndStaysHidden) {
    Table t;
    t.manager.StartPM(QStringLiteral("Bob"));
    FakePMWindow* bob = t.window(0);
    bob->visible = false;
    bob->calls.clear();

    t.manager.PMDistribute(QStringLiteral("bob"), QStringLiteral("are you there?"), QString());
    EXPECT_EQ(bob->calls, QStringList{QStringLiteral("PMArrived:are you there?|")});
    EXPECT_FALSE(bob->visible);
    EXPECT_EQ(t.beeps, 1);
    EXPECT_EQ(t.maker.made.size(), 1u);

    // Asking for a chat with that partner shows the hidden window instead of opening another,
    // in front with the focus.
    bob->calls.clear();
    t.manager.StartPM(QStringLiteral("BOB"));
    EXPECT_TRUE(bob->visible);
    EXPECT_EQ(bob->calls, (QStringList{QStringLiteral("show"), QStringLiteral("focus")}));
    EXPECT_EQ(t.maker.made.size(), 1u);
}

// A window opened by StartPM gets the focus. One opened by a partner's message does not, as the
// Dora window shows.
TEST(modWinManager, StartPMOpensAWindowThatWaitsForTheUser) {
    Table t;
    t.manager.StartPM(QStringLiteral("Carol"));
    ASSERT_EQ(t.maker.made.size(), 1u);
    // The member asked for it: it takes the focus, where a partner's first text leaves it alone.
    EXPECT_EQ(t.maker.made[0]->calls,
              (QStringList{QStringLiteral("Start:Carol"), QStringLiteral("focus")}));
    EXPECT_EQ(t.beeps, 0);
    t.manager.PMDistribute(QStringLiteral("Dora"), QStringLiteral("hi"), QString());
    ASSERT_EQ(t.maker.made.size(), 2u);
    EXPECT_EQ(t.maker.made[1]->calls,
              (QStringList{QStringLiteral("Start:Dora"), QStringLiteral("PMArrived:hi|")}));
}

// EnterPM wakes a window only after QuitPM marked its partner. Enter without a quit does nothing,
// and nicks without a window are ignored on both calls. Neither call beeps.
TEST(modWinManager, QuitAndEnterWakeOnlyAWindowWhosePartnerQuit) {
    Table t;
    t.manager.StartPM(QStringLiteral("Dave"));
    FakePMWindow* dave = t.window(0);
    dave->calls.clear();

    t.manager.EnterPM(QStringLiteral("dave")); // never quit
    EXPECT_TRUE(dave->calls.isEmpty());
    t.manager.QuitPM(QStringLiteral("DAVE"));
    t.manager.EnterPM(QStringLiteral("Dave"));
    t.manager.QuitPM(QStringLiteral("nobody"));
    t.manager.EnterPM(QStringLiteral("nobody"));
    EXPECT_EQ(dave->calls, (QStringList{QStringLiteral("UserQuit"), QStringLiteral("UserEnter")}));
    EXPECT_EQ(t.beeps, 0);
}

// Renaming old to New while new has its own window renames only the old window. It beeps once and
// sends no refresh. Lookups for new then stop at slot 0, so the slot 1 window gets nothing.
TEST(modWinManager, RenameOntoANickWithItsOwnWindowLeavesLookupsOnTheLowerSlot) {
    Table t;
    t.manager.StartPM(QStringLiteral("old"));
    t.manager.StartPM(QStringLiteral("new"));
    FakePMWindow* oldWin = t.window(0);
    FakePMWindow* newWin = t.window(1);
    newWin->calls.clear();
    QSignalSpy refreshes(&t.manager, &modWinManager::refreshWindows);

    t.manager.RenamePM(QStringLiteral("OLD"), QStringLiteral("New"));
    EXPECT_EQ(oldWin->calls.last(), QStringLiteral("Rename:New"));
    EXPECT_EQ(t.beeps, 1);
    EXPECT_EQ(refreshes.count(), 0);

    t.manager.PMDistribute(QStringLiteral("new"), QStringLiteral("x"), QString());
    EXPECT_EQ(oldWin->calls.last(), QStringLiteral("PMArrived:x|"));
    EXPECT_TRUE(newWin->calls.isEmpty());

    // A rename of a nick without a window only refreshes the lists.
    t.manager.RenamePM(QStringLiteral("stranger"), QStringLiteral("other"));
    EXPECT_EQ(refreshes.count(), 1);
    EXPECT_EQ(t.beeps, 2); // only the message above beeped
}

// The window throws inside PMArrived. The trap shows a Critical error naming PMDistribute, and
// answering Ignore lets the operation go on to its beep.
TEST(modWinManager, FailuresGoToTheErrorTrapUnderTheOperationsName) {
    Table t;
    t.manager.StartPM(QStringLiteral("Eve"));
    t.window(0)->throwOnArrival = true;

    PromptRecorder prompts;
    prompts.script(ui::PromptAnswer::Ignore);
    t.manager.PMDistribute(QStringLiteral("eve"), QStringLiteral("boom"), QString());
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].title, QStringLiteral("Critical error"));
    EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("PMDistribute")));
    EXPECT_EQ(t.beeps, 1); // Ignore goes on with the beep

    // Without a window class nothing can open; the failure is reported, not thrown.
    modWinManager bare(t.trap);
    prompts.clear();
    bare.StartPM(QStringLiteral("Frank"));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.asked()[0].text.contains(QStringLiteral("StartPM")));
    EXPECT_EQ(bare.PMWindowCount(), 0);
}
