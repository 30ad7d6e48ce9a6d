/*
 * Tests nick decoding. TruncNick drops everything from the first '['. GetNickDesc turns a nick
 * into its bare name, a status text and an icon number, using the TAG|text|icon records that
 * LoadPerflixes reads from System/perflix.lst. Tags match regardless of case and surrounding
 * blanks, malformed records count as absent, and an unknown or missing tag gives Online. A missing
 * file loads as an empty list, while a missing System folder goes to the error trap.
 */
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modNickDecode.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

using namespace telvora;

// The cut is at the first bracket only. Blanks before it are kept, and a nick that starts with a
// bracket gives an empty string.
TEST(modNickDecode, TruncNickCutsAtTheFirstBracket) {
    const std::vector<std::pair<QString, QString>> cases{
        {"Nick[DND]", "Nick"}, {"Nick", "Nick"},        {"", ""},
        {"[DND]", ""},         {" Nick [x]", " Nick "}, {"a[b][c]", "a"},
    };
    for (const auto& [nick, bare] : cases)
        EXPECT_EQ(modNickDecode::TruncNick(nick), bare) << nick.toStdString();
}

namespace {

struct Desc {
    QString nick;
    QString status;
    int icon;
};

// GetNickDesc rewrites the nick in place to its bare name and fills status and icon. The quint8
// icon is widened to int for comparison.
Desc describe(const modNickDecode& d, const QString& nick) {
    Desc r{nick, {}, -1};
    quint8 icon = 0;
    d.GetNickDesc(r.nick, r.status, icon);
    r.icon = icon;
    return r;
}

} // namespace

TEST(modNickDecode, GetNickDescLooksTheTagUpInTheKnownStates) {
    testsupport::TestHome home;
    // The records are: too few fields, an icon above the quint8 range, a negative icon, a blank
    // line, a tag padded with blanks, and a later valid record reusing the broken BIG tag.
    home.writeFile("program/Telvora/System/perflix.lst",
                   "BAD|Too few\r\nBIG|Huge icon|300\r\nNEG|Negative|-1\r\n\r\n"
                   "DND|Do not disturb|5\r\n  lunch |At lunch|7\r\nAWAY|Away|4\r\n"
                   "BIG|Big after all|9\r\n");
    MessengerContext ctx;
    modNickDecode& d = ctx.nickDecode();
    d.LoadPerflixes();
    struct Case {
        QString nick;
        QString bare, status;
        int icon;
    };
    // Unknown tags, empty tags, no tag and broken records all give Online with icon 3. A stray
    // second ']' still matches DND. Offline is built in with icon 4, without any record in the
    // file.
    const std::vector<Case> cases{
        {"Nick[DND]", "Nick", "Do not disturb", 5},
        {"Nick[ dnd ]", "Nick", "Do not disturb", 5},
        {"Nick[DND]]", "Nick", "Do not disturb", 5},
        {"Nick[Lunch]", "Nick", "At lunch", 7},
        {"Nick[XYZ]", "Nick", "Online", 3},
        {"Nick", "Nick", "Online", 3},
        {"Nick[]", "Nick", "Online", 3},
        {"Nick[BAD]", "Nick", "Online", 3},
        {"Nick[NEG]", "Nick", "Online", 3},
        {"Nick[BIG]", "Nick", "Big after all", 9}, // the broken record counts as absent
        {"[away]", "", "Away", 4},
        // The lists' mark of a friend not on the server needs no record.
        {"Nick[Offline]", "Nick", "Offline", 4},
    };
    for (const Case& c : cases) {
        const Desc r = describe(d, c.nick);
        EXPECT_EQ(r.nick, c.bare) << c.nick.toStdString();
        EXPECT_EQ(r.status, c.status) << c.nick.toStdString();
        EXPECT_EQ(r.icon, c.icon) << c.nick.toStdString();
    }
}

// The list ensureFolders delivered is removed first. A missing file then replaces the old
// in-memory list with an empty one without any prompt. A later file with LF-only endings loads,
// and an empty file clears the records again.
TEST(modNickDecode, LoadPerflixesReadsLfOnlyFilesAndTreatsAMissingFileAsEmpty) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    modNickDecode& d = ctx.nickDecode();

    ASSERT_TRUE(ctx.ensureFolders());
    ASSERT_TRUE(QFile::remove(ctx.path("System/perflix.lst"))); // the delivered list
    d.setPerflixList({"OLD|Old|1"});
    d.LoadPerflixes(); // no file yet
    EXPECT_TRUE(d.PerflixList().isEmpty());
    EXPECT_EQ(describe(d, "Nick[OLD]").status, "Online");

    home.writeFile("program/Telvora/System/perflix.lst", "DND|Busy|5\nAWAY|Away|4\n");
    d.LoadPerflixes();
    EXPECT_EQ(d.PerflixList(), (QStringList{"DND|Busy|5", "AWAY|Away|4"}));
    EXPECT_EQ(describe(d, "x[away]").status, "Away");
    EXPECT_EQ(describe(d, "x[dnd]").icon, 5);

    home.writeFile("program/Telvora/System/perflix.lst", "");
    d.LoadPerflixes();
    EXPECT_EQ(describe(d, "x[DND]").status, "Online");
    EXPECT_TRUE(prompts.asked().empty());
}

TEST(modNickDecode, AMissingSystemFolderGoesToTheErrorTrap) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    // The root does not exist, so there is no System folder to read. Answering Abort keeps the
    // earlier list, while Ignore leaves it empty.
    MessengerContext ctx(home.root() + "/nowhere");
    modNickDecode& d = ctx.nickDecode();
    d.setPerflixList({"DND|Busy|5"});
    prompts.script(platform::ui::PromptAnswer::Abort);
    d.LoadPerflixes();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.sawText("Function:LoadPerflixes"));
    EXPECT_EQ(d.PerflixList(), QStringList{"DND|Busy|5"}); // Abort leaves the list alone

    prompts.script(platform::ui::PromptAnswer::Ignore);
    d.LoadPerflixes();
    EXPECT_TRUE(d.PerflixList().isEmpty());
}
