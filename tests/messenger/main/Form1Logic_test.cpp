/*
 * Checks the main window's pure text helpers without building a window. These are state menu
 * entries built from known-state lines, the global user count read from a server text, the system
 * channel JOIN line, the typed word that opens the egg, and the proper-case state label. The state
 * menu test also holds the helper to KnownStatesEditor's reading of the same lines, so the menu
 * and the settings page keep and drop the same records.
 */
#include "messenger/main/Form1Logic.h"
#include "messenger/main/KnownStatesEditor.h"

#include <gtest/gtest.h>

using namespace telvora;

TEST(Form1Logic, StateMenuTakesAtMostFiftyWellFormedStates) {
    QStringList sixty;
    // Each line is "T<i>|State <i>|<icon>", with the icon running 1 to 7 by i % 7 + 1, so all
    // sixty lines are well formed and only the cap can drop any.
    for (int i = 1; i <= 60; ++i)
        sixty << QStringLiteral("T%1|State %1|%2").arg(i).arg(i % 7 + 1);
    const auto entries = Form1Logic::stateEntries(sixty);
    ASSERT_EQ(entries.size(), 50);
    // The tag puts the icon before the line's first field: line "T1|State 1|2" (1 % 7 + 1 = 2)
    // becomes caption "State 1" and tag "2|T1".
    EXPECT_EQ(entries.first(), (Form1Logic::StateEntry{"State 1", "2|T1"}));
    EXPECT_EQ(entries.last().caption, "State 50");

    EXPECT_TRUE(Form1Logic::stateEntries({"", "   ", "\t"}).isEmpty());
    // "broken line" has no bars and "BRB|Back soon" has no icon, so both are dropped; the DND line
    // keeps its entry despite a fourth field.
    const auto mixed = Form1Logic::stateEntries(
        {"AWAY|Away|1", "", "broken line", "BRB|Back soon", "DND|Do not disturb|2|extra"});
    ASSERT_EQ(mixed.size(), 2);
    EXPECT_EQ(mixed[0], (Form1Logic::StateEntry{"Away", "1|AWAY"}));
    EXPECT_EQ(mixed[1], (Form1Logic::StateEntry{"Do not disturb", "2|DND"}));
}

TEST(Form1Logic, StateMenuOffersExactlyTheStatesTheSettingsPageShows) {
    // Records the page keeps hidden (no icon 1 to 7) would be states no editor could change.
    QStringList lines{"AWAY|Away|1", "ZERO|No icon|0", "BIG|Icon eight|8",
                      "TXT|Words|x", "HALF|Half|2.5",  "LUNCH|At lunch|7"};
    // Fifty-five more valid records push the total past fifty, so the cap and the icon rule are
    // both compared against the editor.
    for (int i = 1; i <= 55; ++i)
        lines << QStringLiteral("T%1|State %1|3").arg(i);
    KnownStatesEditor editor;
    editor.setLines(lines);
    const auto entries = Form1Logic::stateEntries(lines);
    ASSERT_EQ(entries.size(), editor.KnownStateCount());
    for (int i = 0; i < editor.KnownStateCount(); ++i) {
        EXPECT_EQ(entries[i].caption, editor.description(i)) << i;
        EXPECT_EQ(entries[i].tag.section(QLatin1Char('|'), 1), editor.tag(i)) << i;
    }
    // Of the first six records only AWAY and LUNCH have an icon from 1 to 7 (0, 8, "x" and 2.5
    // fail), so LUNCH is the second entry.
    EXPECT_EQ(entries[1].tag, "7|LUNCH");
}

TEST(Form1Logic, GlobalUsersReadsTheCountAfterTheFirstColon) {
    const struct {
        QString text;
        std::optional<QString> number;
    } cases[] = {
        {"Current global users: 5, Max: 9", "5"},
        {"Current Global Users: 12 Max: 30", "12"},
        {"Current global users:  7", "7"},
        {"Current global users 5", std::nullopt},
        {"Current global users:", std::nullopt},
        {"Current global users: many", std::nullopt},
        {"", std::nullopt},
    };
    // The capitalised words in the second case still give a count, and extra spaces after the
    // colon are allowed. No colon, nothing after it or a non-number gives no value.
    for (const auto& c : cases)
        EXPECT_EQ(Form1Logic::globalUsers(c.text), c.number) << c.text.toStdString();
}

TEST(Form1Logic, SystemChannelJoinAlwaysCarriesTheBlank) {
    EXPECT_EQ(Form1Logic::sysJoinLine("#sys", "key"), "JOIN #sys key");
    EXPECT_EQ(Form1Logic::sysJoinLine("#sys", ""), "JOIN #sys ");
}

TEST(Form1Logic, TypingAboutOpensTheEggAndOtherKeysDoNot) {
    // Feeds every character through KeyType with one shared buffer. It returns how many keys
    // opened the egg and what is left in the buffer.
    const auto typeAll = [](const QString& keys) {
        QString typed;
        int opened = 0;
        for (const QChar c : keys)
            opened += Form1Logic::KeyType(typed, c) ? 1 : 0;
        return std::make_pair(opened, typed);
    };
    EXPECT_EQ(typeAll("about"), std::make_pair(1, QString()));
    EXPECT_EQ(typeAll("a-b-o-u-t"), std::make_pair(1, QString())); // other keys change nothing
    EXPECT_EQ(typeAll("ABOUT"), std::make_pair(0, QString()));
    EXPECT_EQ(typeAll("aabout"), std::make_pair(0, QString())); // six letters start over
    // The first six letters "aabout" empty the buffer without opening, and the following "about"
    // then opens once.
    EXPECT_EQ(typeAll("aaboutabout"), std::make_pair(1, QString()));
    // Four letters that never complete the word stay in the buffer as typed.
    EXPECT_EQ(typeAll("bout"), std::make_pair(0, QString("bout")));
    EXPECT_EQ(typeAll("aboutabout"), std::make_pair(2, QString()));
}

TEST(Form1Logic, TheStateLabelShowsTheTagInProperCase) {
    EXPECT_EQ(Form1Logic::properCase("DND"), "Dnd");
    EXPECT_EQ(Form1Logic::properCase("dnd"), "Dnd");
    // Every word gets one capital and the rest of its letters in lower case.
    EXPECT_EQ(Form1Logic::properCase("OUT TO LUNCH"), "Out To Lunch");
    EXPECT_EQ(Form1Logic::properCase(""), "");
}
