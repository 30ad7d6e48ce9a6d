/*
 * Checks the channel-window table: windows take consecutive slots from 0, removing one moves the
 * later ones down, and the table holds at most 50. The spy on refreshWindows counts how often the
 * window lists are told to rebuild.
 */
#include "messenger/chat/modChanWinManager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "messenger/core/ErrorTrap.h"
#include "tests/support/FakeChatWindows.h"
#include "tests/support/PromptRecorder.h"

using telvora::modChanWinManager;
using testsupport::FakeChanWindow;
using testsupport::PromptRecorder;

TEST(modChanWinManager, RegistersInOrderAndClosesGapsOnUnregister) {
    telvora::ErrorTrap trap;
    modChanWinManager table(trap);
    // Each of the three registrations and each of the three unregistrations below, the stranger's
    // included, emits once, so the count at the end is 3 + 3 = 6.
    QSignalSpy refreshes(&table, &modChanWinManager::refreshWindows);
    FakeChanWindow a(QStringLiteral("#a")), b(QStringLiteral("#b")), c(QStringLiteral("#c"));
    EXPECT_EQ(table.RegisterChan(&a), 0);
    EXPECT_EQ(table.RegisterChan(&b), 1);
    EXPECT_EQ(table.RegisterChan(&c), 2);

    table.UnregisterChan(&a);
    EXPECT_EQ(table.ChanWindowCount(), 2);
    EXPECT_EQ(table.ChanWindows(0), &b);
    EXPECT_EQ(table.ChanWindows(1), &c);
    // After the gap closes there are two entries, so a slot past the end reads as null rather than
    // failing.
    EXPECT_EQ(table.ChanWindows(2), nullptr);
    table.UnregisterChan(&c);
    EXPECT_EQ(table.ChanWindows(0), &b);
    EXPECT_EQ(table.ChanWindowCount(), 1);

    // A window that is not in the table leaves it unchanged but still refreshes the lists.
    FakeChanWindow stranger(QStringLiteral("#b"));
    table.UnregisterChan(&stranger);
    EXPECT_EQ(table.ChanWindows(0), &b);
    EXPECT_EQ(refreshes.count(), 6);
}

TEST(modChanWinManager, TheFiftyFirstWindowIsRefusedWithOneBox) {
    telvora::ErrorTrap trap;
    modChanWinManager table(trap);
    std::vector<std::unique_ptr<FakeChanWindow>> windows;
    for (int i = 0; i < 50; ++i) {
        windows.push_back(std::make_unique<FakeChanWindow>(QStringLiteral("#c%1").arg(i)));
        ASSERT_EQ(table.RegisterChan(windows.back().get()), i);
    }
    PromptRecorder prompts;
    // The spy is attached after the fifty successful registrations, so it counts only what the
    // refused one emits.
    QSignalSpy refreshes(&table, &modChanWinManager::refreshWindows);
    FakeChanWindow extra(QStringLiteral("#extra"));
    // A refused window gets -1 instead of a slot and leaves the table as it was, yet it still
    // raises one message box and one refresh.
    EXPECT_EQ(table.RegisterChan(&extra), -1);
    EXPECT_EQ(table.ChanWindowCount(), 50);
    EXPECT_EQ(table.ChanWindows(49), windows.back().get());
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text,
              QStringLiteral("Cannot display more than 50 channel windows, due to this version's "
                             "limitations."));
    EXPECT_EQ(refreshes.count(), 1);
}
