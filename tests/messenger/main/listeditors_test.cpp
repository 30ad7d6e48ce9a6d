/*
 * Checks two line-based list editors that load a file of delimited records, expose only the lines
 * they can parse up to a fixed cap, and let single fields be edited. Each writes every other line
 * back unchanged, dropping only blank lines. KnownStatesEditor reads tag|description|icon records.
 * AddonListEditor reads space-separated records whose sixth field onward is the display name. The
 * test bodies mix malformed, blank and surplus lines to show which lines count and that a save
 * round-trips the rest byte for byte.
 */
#include "messenger/main/AddonListEditor.h"
#include "messenger/main/KnownStatesEditor.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace telvora;

namespace {

// An unreadable file gives a marker rather than empty bytes, so a failed save shows plainly in the
// comparison.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Only the records the editor counts appear here, in index order; unparsed lines are skipped.
QStringList tagsOf(const KnownStatesEditor& e) {
    QStringList tags;
    for (int i = 0; i < e.KnownStateCount(); ++i)
        tags << e.tag(i);
    return tags;
}

} // namespace

TEST(KnownStatesEditor, SavesEveryLineBackByteForByteKeepingWhatItCannotShow) {
    testsupport::TestHome home;
    QByteArray body = "  away |Away  |1\r\n"
                      "TOOFEW|only two\r\n"
                      "\r\n"
                      "   \r\n"
                      "ZERO|Icon zero|0\r\n"
                      "EIGHT|Icon eight|8\r\n"
                      "WORD|No number|x\r\n"
                      "EXTRA|More|3|fields\r\n"
                      "\xce\x95\xce\xbb|\xce\x93\xce\xb5\xce\xb9\xce\xac|5\r\n";
    // Three valid records precede these, so S<i> lands at index i + 3 (S46 at 49); icons cycle
    // through 1 to 7, all accepted.
    for (int i = 0; i < 52; ++i)
        body += "S" + QByteArray::number(i) + "|State|" + QByteArray::number(i % 7 + 1) + "\r\n";
    body += "LAST|Never shown|2\r\nbroken at the end";
    const QString path = home.writeFile("perflix.lst", body);

    KnownStatesEditor e;
    ASSERT_TRUE(e.load(path));
    // ZERO, EIGHT and WORD are not counted (icons 0 and 8 and a non-number are refused), while
    // EXTRA's fourth field does not stop it counting.
    ASSERT_EQ(e.KnownStateCount(), KnownStatesEditor::MaxStates);
    EXPECT_EQ(e.tag(0), QStringLiteral("  away "));
    EXPECT_EQ(e.description(0), QStringLiteral("Away  "));
    EXPECT_EQ(e.tag(1), QStringLiteral("EXTRA"));
    EXPECT_EQ(e.icon(1), 3);
    EXPECT_EQ(e.tag(2), QString::fromUtf8("\xce\x95\xce\xbb"));
    EXPECT_EQ(e.tag(49), QStringLiteral("S46"));

    // Every original line goes back in its order, counted or not, including the unterminated tail.
    ASSERT_TRUE(e.save(path));
    QByteArray expected = body;
    expected.replace("\r\n\r\n   \r\n", "\r\n"); // blank lines go
    expected += "\r\n";                          // and the last line gets its CR LF
    EXPECT_EQ(readAll(path), expected);
}

TEST(KnownStatesEditor, EditsChangeOnlyTheirFieldAndDropSeparatorsAndLineBreaks) {
    KnownStatesEditor e;
    e.setLines({QStringLiteral("AWAY|Away|1"), QStringLiteral("x|y|4|kept")});
    // rename upper-cases and strips '|' and line breaks: "a|b\r\nc" becomes "ABC".
    EXPECT_TRUE(e.rename(0, QStringLiteral("lunch")));
    EXPECT_TRUE(e.rename(1, QStringLiteral("a|b\r\nc")));
    EXPECT_FALSE(e.rename(0, QString()));             // cancelled
    EXPECT_FALSE(e.rename(0, QStringLiteral("|\n"))); // nothing left once cleaned
    // Cleaned the same way without a case change: removing the bar and the newline leaves its two
    // spaces, giving "Out  tolunch".
    EXPECT_TRUE(e.setDescription(0, QStringLiteral("Out | to\nlunch")));
    EXPECT_TRUE(e.setIcon(1, 7));
    // 8 is refused and the record keeps 7.
    EXPECT_FALSE(e.setIcon(1, 8));
    EXPECT_FALSE(e.setDescription(2, QStringLiteral("no record")));
    EXPECT_FALSE(e.setDescription(-1, QStringLiteral("no record")));
    EXPECT_EQ(e.lines(), (QStringList{QStringLiteral("LUNCH|Out  tolunch|1"),
                                      QStringLiteral("ABC|y|7|kept")}));
    EXPECT_EQ(e.icon(1), 7);
}

TEST(KnownStatesEditor, NewThenRemoveLeavesTheListAsItWasAndFiftyIsTheLimit) {
    const QStringList start{QStringLiteral("A|a|1"), QStringLiteral("bad"),
                            QStringLiteral("B|b|2")};
    KnownStatesEditor e;
    e.setLines(start);
    // The new record is appended as the last line and takes the next index, 2, since "bad" is not
    // a record.
    const int added = e.add();
    ASSERT_EQ(added, 2);
    EXPECT_EQ(e.record(added), QStringLiteral("NEW|(Change)|2"));
    EXPECT_EQ(e.lines().last(), QStringLiteral("NEW|(Change)|2"));
    EXPECT_TRUE(e.remove(added));
    EXPECT_EQ(e.lines(), start);
    // Only A's line goes; B becomes record 0, so index 1 no longer exists.
    EXPECT_TRUE(e.remove(0));
    EXPECT_EQ(tagsOf(e), QStringList{QStringLiteral("B")});
    EXPECT_EQ(e.lines(), (QStringList{QStringLiteral("bad"), QStringLiteral("B|b|2")}));
    EXPECT_FALSE(e.remove(1));

    while (e.KnownStateCount() < KnownStatesEditor::MaxStates)
        ASSERT_GE(e.add(), 0);
    const QStringList full = e.lines();
    // At the cap add returns -1 and leaves the lines untouched.
    EXPECT_EQ(e.add(), -1);
    EXPECT_EQ(e.lines(), full);
}

TEST(KnownStatesEditor, AMissingFileReadsAsNoStates) {
    testsupport::TestHome home;
    KnownStatesEditor e;
    e.setLines({QStringLiteral("A|a|1")});
    // A failed load still clears the records setLines gave.
    EXPECT_FALSE(e.load(home.root() + QStringLiteral("/nothing/perflix.lst")));
    EXPECT_EQ(e.KnownStateCount(), 0);
}

TEST(AddonListEditor, SavesEveryLineBackByteForByteKeepingWhatItCannotShow) {
    testsupport::TestHome home;
    // Fields split on single spaces, so Z.W's double space is an empty second field; the display
    // name is kept verbatim from the sixth field on.
    QByteArray body = "<SYS>.plg_Encrypt T F 0 0 Encryption\r\n"
                      "\r\n"
                      "Too.Few T T 0\r\n"
                      "X.Y t T a b Two  spaces and  more \r\n"
                      "  \r\n"
                      "Z.W  T 0 0 Empty second field\r\n";
    for (int i = 0; i < 100; ++i)
        body += "A.B" + QByteArray::number(i) + " T T 0 0 Add-on " + QByteArray::number(i) + "\r\n";
    body += "Beyond.Limit T T 0 0 Never shown\r\n";
    const QString path = home.writeFile("plugin.lst", body);

    AddonListEditor e;
    ASSERT_TRUE(e.load(path));
    // Too.Few has four fields and is not counted, so X.Y is record 1 and A.B<i> lands at index i +
    // 3 (97 at 100).
    ASSERT_EQ(e.count(), AddonListEditor::MaxLines);
    EXPECT_EQ(e.displayName(0), QStringLiteral("Encryption"));
    EXPECT_EQ(e.displayName(1), QStringLiteral("Two  spaces and  more "));
    EXPECT_FALSE(e.privateChat(1)); // only "T" counts as on
    EXPECT_TRUE(e.channelChat(1));
    EXPECT_EQ(e.displayName(2), QStringLiteral("Empty second field"));
    EXPECT_EQ(e.displayName(100), QStringLiteral("Add-on 97"));

    ASSERT_TRUE(e.save(path));
    QByteArray expected = body;
    // Only the blank and whitespace-only lines go; the body already ends in CR LF, so nothing is
    // added.
    expected.replace("\r\n\r\n", "\r\n");
    expected.replace("\r\n  \r\n", "\r\n");
    EXPECT_EQ(readAll(path), expected);
}

TEST(AddonListEditor, PlacementRewritesFieldsTwoAndThreeOnly) {
    AddonListEditor e;
    e.setLines({QStringLiteral("P.Q T F 4 5 Name  with  gaps "), QStringLiteral("bad line")});
    ASSERT_EQ(e.count(), 1);
    // Only the second and third fields are rewritten as T or F; the numbers and the gapped name
    // stay.
    EXPECT_TRUE(e.setPlacement(0, true, true));
    EXPECT_EQ(e.line(0), QStringLiteral("P.Q T T 4 5 Name  with  gaps "));
    EXPECT_TRUE(e.setPlacement(0, false, true));
    EXPECT_EQ(e.line(0), QStringLiteral("P.Q F T 4 5 Name  with  gaps "));
    EXPECT_FALSE(e.setPlacement(1, true, true));
    EXPECT_EQ(e.lines().last(), QStringLiteral("bad line"));
}
