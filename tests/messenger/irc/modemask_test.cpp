/*
 * Tests ModeMask's fixed letter table, one bit per letter in the order aiwroOvsmnptkl, and the
 * helpers built on it: DecodeModes applies signed letters to a starting mask, EncodeModes turns
 * the change from an old mask to a new one into MODE lines, and the send helpers hand those lines
 * to a callback.
 */
#include "messenger/core/ErrorTrap.h"
#include "messenger/irc/ModeMask.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <vector>

using telvora::ModeMask;

TEST(ModeMask, TheTableHasOneBitPerLetter) {
    const QString letters = "aiwroOvsmnptkl";
    qint32 all = 0;
    for (int i = 0; i < letters.size(); ++i) {
        EXPECT_EQ(ModeMask::bitOf(letters[i]), 1 << i) << letters[i].toLatin1();
        all |= ModeMask::bitOf(letters[i]);
    }
    EXPECT_EQ(all, 16383);
    EXPECT_EQ(ModeMask::bitOf('x'), 0);
    EXPECT_EQ(ModeMask::bitOf('I'), 0);
}

TEST(ModeMask, DecodeAppliesLettersInOrderAndStopsAtTheArguments) {
    struct Case {
        const char* text;
        qint32 initial;
        qint32 expected;
    };
    // Worked row: "+i-w+s" from 4 adds i to give 6, drops w to give 2 and adds s to give 130; the
    // words after the letters are not read as letters, so "secretkey" adds no bits.
    const std::vector<Case> cases{
        {"+i", 0, 2},
        {"-i", 2, 0},
        {"+o-o", 0, 0},
        {"-o+o", 0, 16},
        {"+k secretkey", 0, 4096},
        {"+l 10", 0, 8192},
        {"+ov nick1 nick2", 0, 80},
        {"iw", 5, 5},   // no sign: nothing changes
        {"+xyz", 1, 1}, // letters outside the table
        {"+O", 0, 32},  // O is not o
        {"  +i  ", 0, 2},
        {"+i-w+s", 4, 130},
        {"", 77, 77},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModeMask::DecodeModes(c.text, c.initial), c.expected) << c.text;
}

TEST(ModeMask, EncodeSendsAddedThenRemovedLetters) {
    struct Case {
        qint32 modes, old;
        const char* extra;
        const char* command;
        QStringList lines;
    };
    // 6 is i+w and 3 is a+i, so the second row adds w and removes a; 6144 is t+k; the extra
    // argument is trimmed, goes on every line and loses its CR LF so the MODE stays one line.
    const std::vector<Case> cases{
        {6, 4, "", "MODE me", {"MODE me +i"}},
        {6, 3, "", "MODE me", {"MODE me +w", "MODE me -a"}},
        {6, 6, "x", "MODE me", {}},
        {6144, 0, "  key ", "MODE #c", {"MODE #c +tk key"}},
        {0, 4096, "key", "MODE #c", {"MODE #c -k key"}},
        {2, 1, "arg", "MODE #c", {"MODE #c +i arg", "MODE #c -a arg"}},
        {4096, 0, "k\r\nQUIT :x", "MODE #c", {"MODE #c +k kQUIT :x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModeMask::EncodeModes(c.modes, c.old, c.extra, c.command), c.lines)
            << c.modes << " " << c.old;
}

TEST(ModeMask, SendAndChangeChanModeGoThroughTheSender) {
    QStringList sent;
    auto send = [&](const QString& line) { sent << line; };
    ModeMask::ChangeChanMode("#lindevar", 8192, "10", send);
    ModeMask::ChangeChanMode("#lindevar", 0, "", send);
    EXPECT_EQ(sent, QStringList{"MODE #lindevar +l 10"});

    testsupport::PromptRecorder prompts;
    prompts.script(platform::ui::PromptAnswer::Ignore);
    telvora::ErrorTrap trap;
    sent.clear();
    int calls = 0;
    // The first send throws; the trap's prompt names the function, the scripted Ignore lets it go
    // on, and the second line is still sent.
    ModeMask::SendEncodedModes(
        2, 1, "", "MODE me",
        [&](const QString& line) {
            if (++calls == 1)
                throw telvora::MessengerError(16776961, "Socket is not connected!", "IRCServ");
            sent << line;
        },
        &trap);
    EXPECT_TRUE(prompts.sawText("Function:SendEncodedModes"));
    EXPECT_EQ(sent, QStringList{"MODE me -a"});
}
