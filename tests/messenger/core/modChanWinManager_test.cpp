/*
 * Checks modChanWinManager, the table that keeps the open channel windows in numbered slots and
 * routes channel events to them. FakeChanWindow records each call it receives as a line of text in
 * calls. Once given the table, it registers itself on Start and leaves the table on Remove.
 * FakeChanWindowMaker keeps the windows the table opens by itself. The tests cover slot order and
 * the 50-window limit, matching channel names where only A to Z ignore case, opening windows under
 * the CreateOnPM setting, and StartChan and RemoveChan.
 */
#include "messenger/core/modChanWinManager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "tests/support/FakeChatWindows.h"
#include "tests/support/PromptRecorder.h"

using telvora::modChanWinManager;
using testsupport::FakeChanWindow;
using testsupport::PromptRecorder;

TEST(modChanWinManager, RegistersInOrderAndClosesGapsOnUnregister) {
    telvora::ErrorTrap trap;
    modChanWinManager table(trap);
    QSignalSpy refreshes(&table, &modChanWinManager::refreshWindows);
    FakeChanWindow a(QStringLiteral("#a")), b(QStringLiteral("#b")), c(QStringLiteral("#c"));
    // RegisterChan returns the slot it filled, which is the next free index.
    EXPECT_EQ(table.RegisterChan(&a), 0);
    EXPECT_EQ(table.RegisterChan(&b), 1);
    EXPECT_EQ(table.RegisterChan(&c), 2);

    // Unregistering moves every later window down one slot, so b and c go to slots 0 and 1 and
    // slot 2 reads as null.
    table.UnregisterChan(&a);
    EXPECT_EQ(table.ChanWindowCount(), 2);
    EXPECT_EQ(table.ChanWindows(0), &b);
    EXPECT_EQ(table.ChanWindows(1), &c);
    EXPECT_EQ(table.ChanWindows(2), nullptr);
    table.UnregisterChan(&c);
    EXPECT_EQ(table.ChanWindows(0), &b);
    EXPECT_EQ(table.ChanWindowCount(), 1);

    // A window that is not in the table leaves it unchanged but still refreshes the lists.
    FakeChanWindow stranger(QStringLiteral("#b"));
    table.UnregisterChan(&stranger);
    EXPECT_EQ(table.ChanWindows(0), &b);
    // Six refreshes: one for each of the three registrations and one for each of the three
    // unregistrations, the unknown window's included.
    EXPECT_EQ(refreshes.count(), 6);
}

TEST(modChanWinManager, TheFiftyFirstWindowIsRefusedWithOneBox) {
    telvora::ErrorTrap trap;
    modChanWinManager table(trap);
    std::vector<std::unique_ptr<FakeChanWindow>> windows;
    // Fill all 50 slots, 0 to 49.
    for (int i = 0; i < 50; ++i) {
        windows.push_back(std::make_unique<FakeChanWindow>(QStringLiteral("#c%1").arg(i)));
        ASSERT_EQ(table.RegisterChan(windows.back().get()), i);
    }
    PromptRecorder prompts;
    QSignalSpy refreshes(&table, &modChanWinManager::refreshWindows);
    FakeChanWindow extra(QStringLiteral("#extra"));
    // The 51st window is refused with -1 and the table stays as it was. The member sees one box,
    // and the lists are still refreshed once.
    EXPECT_EQ(table.RegisterChan(&extra), -1);
    EXPECT_EQ(table.ChanWindowCount(), 50);
    EXPECT_EQ(table.ChanWindows(49), windows.back().get());
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text,
              QStringLiteral("Cannot display more than 50 channel windows, due to this version's "
                             "limitations."));
    EXPECT_EQ(refreshes.count(), 1);
}

namespace {

// A messenger context's channel table with three open windows (#a, #B, #c).
struct ChanTable {
    ChanTable() {
        // Each window is given the table before Start so that Start can register it. The calls
        // made by Start are then cleared, so the tests see only their own traffic.
        for (auto* w : {&a, &b, &c})
            w->table = &table;
        a.Start(QStringLiteral("#a"));
        b.Start(QStringLiteral("#B"));
        c.Start(QStringLiteral("#c"));
        for (auto* w : {&a, &b, &c})
            w->calls.clear();
    }
    telvora::MessengerContext ctx;
    // Declared after ctx, so the reference binds to a context that is already built. The windows
    // are declared last, so they are destroyed before the table.
    modChanWinManager& table = ctx.chanWinManager();
    FakeChanWindow a, b, c;
};

} // namespace

TEST(modChanWinManager, RoutesChannelTrafficByChannelWithoutRegardToCase) {
    ChanTable t;
    // Names match without regard to A to Z case, so #b reaches the window started as #B and #A
    // reaches #a.
    t.table.ChanDistribute(QStringLiteral("#b"), QStringLiteral("bob"), QStringLiteral("hi"), {});
    t.table.ChanDistribute(QStringLiteral("#A"), QStringLiteral("eve"), QStringLiteral("waves"),
                           QStringLiteral("ACTION"));
    t.table.JoinChan(QStringLiteral("#C"), QStringLiteral("tom"));
    t.table.PartChan(QStringLiteral("#c"), QStringLiteral("tom"));
    t.table.NamesChan(QStringLiteral("#b"), {QStringLiteral("@op"), QStringLiteral("bob")});
    // Quits and nick changes carry no channel, so they go to every window.
    t.table.QuitChan(QStringLiteral("tom"));
    t.table.RenameChan(QStringLiteral("bob"), QStringLiteral("robert"));
    // A channel without a window: nothing happens.
    t.table.JoinChan(QStringLiteral("#none"), QStringLiteral("tom"));

    // NamesChan's list arrives as one comma-joined call. An empty kind is recorded as an empty
    // field after the last bar.
    EXPECT_EQ(t.a.calls,
              (QStringList{"PMArrived:eve|waves|ACTION", "UserQuit:tom", "UserRename:bob|robert"}));
    EXPECT_EQ(t.b.calls, (QStringList{"PMArrived:bob|hi|", "NamesRespond:@op,bob", "UserQuit:tom",
                                      "UserRename:bob|robert"}));
    EXPECT_EQ(t.c.calls, (QStringList{"UserJoin:tom", "UserLeft:tom", "UserQuit:tom",
                                      "UserRename:bob|robert"}));
}

TEST(modChanWinManager, ChannelsDifferingOnlyOutsideAToZAreTwoWindows) {
    // On a server that maps the case of A to Z only, these are three channels.
    telvora::MessengerContext ctx;
    modChanWinManager& table = ctx.chanWinManager();
    FakeChanWindow upper, lower, radio;
    for (auto* w : {&upper, &lower, &radio})
        w->table = &table;
    upper.Start(QStringLiteral("#Ελληνικά"));
    lower.Start(QStringLiteral("#ελληνικά"));
    radio.Start(QStringLiteral("#Radio"));
    for (auto* w : {&upper, &lower, &radio})
        w->calls.clear();

    // findChan returns the slot or -1. Greek capitals count as different from their small letters,
    // while #RADIO still finds #Radio.
    EXPECT_EQ(table.findChan(QStringLiteral("#ελληνικά")), 1);
    EXPECT_EQ(table.findChan(QStringLiteral("#ΕΛΛΗΝΙΚΆ")), -1);
    EXPECT_EQ(table.findChan(QStringLiteral("#RADIO")), 2);
    table.ChanDistribute(QStringLiteral("#ελληνικά"), QStringLiteral("bob"), QStringLiteral("a"),
                         {});
    table.ChanDistribute(QStringLiteral("#Ελληνικά"), QStringLiteral("eve"), QStringLiteral("b"),
                         {});
    table.JoinChan(QStringLiteral("#ελληνικά"), QStringLiteral("tom"));
    // A part or kick in one closes that window only.
    table.RemoveChan(QStringLiteral("#Ελληνικά"));
    EXPECT_EQ(upper.calls, (QStringList{"PMArrived:eve|b|", "Remove"}));
    EXPECT_EQ(lower.calls, (QStringList{"PMArrived:bob|a|", "UserJoin:tom"}));
    EXPECT_TRUE(radio.calls.isEmpty());
    // Removing upper moves lower down into slot 0.
    EXPECT_EQ(table.ChanWindowCount(), 2);
    EXPECT_EQ(table.ChanWindows(0), &lower);
}

TEST(modChanWinManager, TextForAChannelWithoutAWindowOpensOneOnlyWhenAllowed) {
    // The stored choice, and whether a window opens for it ("F" exactly keeps it closed). Unset
    // reads as the settings page shows it, ticked: a fresh install loses no channel text.
    const struct {
        const char* stored;
        bool opens;
    } cases[] = {{nullptr, true}, {"F", false}, {"T", true}, {"f", true}};
    // Only the exact text F keeps the window closed; lower-case f and an unset value both open
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "unset");
        telvora::MessengerContext ctx;
        modChanWinManager& table = ctx.chanWinManager();
        testsupport::FakeChanWindowMaker maker(table);
        if (c.stored)
            ctx.settings().WriteSetting(QStringLiteral("ChanSettings"),
                                        QStringLiteral("CreateOnPM"), QLatin1String(c.stored));
        table.ChanDistribute(QStringLiteral("#new"), QStringLiteral("bob"), QStringLiteral("hi"),
                             {});
        ASSERT_EQ(maker.made.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(table.ChanWindowCount(), c.opens ? 1 : 0);
        if (c.opens) {
            // The opened window is started on the channel before the text is handed to it.
            EXPECT_EQ(maker.made[0]->calls, (QStringList{"Start:#new", "PMArrived:bob|hi|"}));
        }
    }
}

TEST(modChanWinManager, AWindowTheFullTableRefusedGetsNoText) {
    telvora::MessengerContext ctx;
    modChanWinManager& table = ctx.chanWinManager();
    std::vector<std::unique_ptr<FakeChanWindow>> windows;
    for (int i = 0; i < 50; ++i) {
        windows.push_back(std::make_unique<FakeChanWindow>(QStringLiteral("#c%1").arg(i)));
        ASSERT_EQ(table.RegisterChan(windows.back().get()), i);
    }
    testsupport::FakeChanWindowMaker maker(table);
    ctx.settings().WriteSetting(QStringLiteral("ChanSettings"), QStringLiteral("CreateOnPM"),
                                QStringLiteral("T"));
    PromptRecorder prompts;
    table.ChanDistribute(QStringLiteral("#more"), QStringLiteral("bob"), QStringLiteral("hi"), {});
    ASSERT_EQ(maker.made.size(), 1u);
    // The maker still builds the window, but the full table gives it slot -1. The text is then
    // withheld, so the window records only its Start, and the refusal box is the one prompt
    // recorded.
    EXPECT_EQ(maker.made[0]->slot, -1);
    EXPECT_EQ(maker.made[0]->calls, QStringList{"Start:#more"});
    EXPECT_EQ(prompts.asked().size(), 1u);
}
TEST(modChanWinManager, StartChanShowsAnOpenWindowOrOpensOne) {
    telvora::MessengerContext ctx;
    modChanWinManager& table = ctx.chanWinManager();
    testsupport::FakeChanWindowMaker maker(table);
    // For a channel with no window, StartChan opens one through the maker.
    table.StartChan(QStringLiteral("#Radio"));
    ASSERT_EQ(maker.made.size(), 1u);
    // The member asked for it: it takes the focus.
    EXPECT_EQ(maker.made[0]->calls, (QStringList{"Start:#Radio", "focus"}));
    // Hidden or not, the open window is shown in front and nothing else happens.
    table.StartChan(QStringLiteral("#RADIO"));
    // The second call, in other letter case, finds the same window. No window is added, and the
    // window only receives show and then focus.
    EXPECT_EQ(maker.made.size(), 1u);
    EXPECT_EQ(maker.made[0]->calls, (QStringList{"Start:#Radio", "focus", "show", "focus"}));
}

TEST(modChanWinManager, RemoveChanClosesTheChannelsWindowOnly) {
    ChanTable t;
    QSignalSpy refreshes(&t.table, &modChanWinManager::refreshWindows);
    // A channel without a window causes no refresh.
    t.table.RemoveChan(QStringLiteral("#none"));
    EXPECT_EQ(refreshes.count(), 0);
    t.table.RemoveChan(QStringLiteral("#b"));
    EXPECT_EQ(t.b.calls, QStringList{"Remove"});
    EXPECT_TRUE(t.a.calls.isEmpty());
    EXPECT_TRUE(t.c.calls.isEmpty());
    // The fake leaves the table on Remove like the real window; then the lists are rebuilt.
    EXPECT_EQ(t.table.ChanWindowCount(), 2);
    EXPECT_EQ(refreshes.count(), 2);
    // Quits and nick changes with no window open do nothing.
    telvora::MessengerContext empty;
    // An empty table takes these calls with no window to reach.
    empty.chanWinManager().QuitChan(QStringLiteral("tom"));
    empty.chanWinManager().RenameChan(QStringLiteral("tom"), QStringLiteral("tim"));
    EXPECT_EQ(empty.chanWinManager().ChanWindowCount(), 0);
}
