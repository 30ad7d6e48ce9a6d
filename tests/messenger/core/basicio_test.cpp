/*
 * Checks the modBasicIO text helpers against tables of inputs and expected results: byte counts
 * shown in units, path splitting, trailing separators, leading numbers and ASCII-only case
 * changes. Each table runs in a loop that tags a failure with its input.
 */
#include "messenger/core/modBasicIO.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include <QLocale>

using namespace telvora::modBasicIO;

TEST(modBasicIO, FormatBitUsesTheNextUnitOnlyAbove1024) {
    const QLocale saved;
    // FormatBit formats through the default locale, so the test pins US English for the grouping
    // and decimal marks and puts the saved default back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The next unit is taken only above 1024 of the smaller one: 1024 stays 1024 b, 1048576 stays
    // 1,024.00 Kb, and INT_MAX is 2147483647 / 1073741824, about 1.99999, which rounds to 2.00 Gb.
    const std::vector<std::pair<qint32, QString>> cases{
        {0, "0 b"},           {1000, "1000 b"},     {1024, "1024 b"},
        {1025, "1.00 Kb"},    {1536, "1.50 Kb"},    {1048576, "1,024.00 Kb"},
        {1048577, "1.00 Mb"}, {INT_MAX, "2.00 Gb"}, {-5, "-5 b"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatBit(bytes), text) << bytes;
    // German swaps the marks: a comma for decimals and a dot for thousands.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatBit(1536), "1,50 Kb");
    EXPECT_EQ(FormatBit(1048576), "1.024,00 Kb");
    QLocale::setDefault(saved);
}

TEST(modBasicIO, SplitFileGivesNameFolderDriveAndExtension) {
    struct Case {
        QString path;
        QString name, folder, drive, extension;
    };
    // With no separator, the name, folder and drive parts all return the whole path. README has no
    // dot, so its extension is the whole name as well. The extension is taken from the last dot,
    // so x.tar.gz gives gz.
    const std::vector<Case> cases{
        {"C:\\a\\b.txt", "b.txt", "C:\\a\\", "C:", "txt"},
        {"b.txt", "b.txt", "b.txt", "b.txt", "txt"},
        {"README", "README", "README", "README", "README"},
        {"/home/u/Received/x.tar.gz", "x.tar.gz", "/home/u/Received/", "", "gz"},
        {"C:\\a\\", "", "C:\\a\\", "C:", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(SplitFile(c.path, 0), c.name);
        EXPECT_EQ(SplitFile(c.path, 1), c.folder);
        EXPECT_EQ(SplitFile(c.path, 2), c.drive);
        EXPECT_EQ(SplitFile(c.path, 3), c.extension);
        // Part 4 is the whole path when the path holds neither separator, and empty otherwise.
        EXPECT_EQ(SplitFile(c.path, 4),
                  c.path.contains('\\') || c.path.contains('/') ? "" : c.path);
    }
}

TEST(modBasicIO, FixPathAddsOneSeparator) {
    EXPECT_EQ(FixPath("/x/Telvora"), "/x/Telvora/");
    EXPECT_EQ(FixPath("/x/Telvora/"), "/x/Telvora/");
    EXPECT_EQ(FixPath("C:\\Telvora\\"), "C:\\Telvora\\");
    // An empty path still gets the separator.
    EXPECT_EQ(FixPath(""), "/");
}

TEST(modBasicIO, LeadingNumberReadsWhatStartsTheText) {
    // Leading blanks and one sign are accepted, and reading stops at the first character that
    // cannot continue a number. A lone sign, a lone dot or a non-ASCII digit gives 0.
    const std::vector<std::pair<QString, double>> cases{
        {"2", 2}, {" 15min", 15}, {"-3", -3}, {"+4", 4}, {"1.5x", 1.5},
        {"", 0},  {"abc", 0},     {"-", 0},   {".", 0},  {"٣", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(text), value) << text.toStdString();
}

TEST(modBasicIO, ProperCaseAsciiChangesOnlyTheLettersServersMapToo) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        // Channel names: everything after the "#" in lower case.
        {"#RaDio Net", "#radio Net"},
        // Greek capitals stay: the server knows the channel by exactly these letters.
        {QStringLiteral("#Ελληνικά"), QStringLiteral("#Ελληνικά")},
        {QStringLiteral("#ΑΘΗΝΑ-Net"), QStringLiteral("#ΑΘΗΝΑ-net")},
        // A word start after a blank is upper-cased only when it is an ASCII letter.
        {QStringLiteral("ελένη bOB"), QStringLiteral("ελένη Bob")},
        // Accented Latin letters are outside A to Z as well.
        {QStringLiteral("#Ünïcode Ça"), QStringLiteral("#Ünïcode Ça")},
        {"", ""},
    };
    // Only ASCII letters change case, so in the second-to-last case the Ü, ï and Ç come out as
    // they went in.
    for (const auto& c : cases)
        EXPECT_EQ(ProperCaseAscii(c.text), c.expected) << c.text.toStdString();
}
