#include "messenger/irc/IRCTextSplit.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

using telvora::IRCTextSplit;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Whether the parts are the text again: each part follows the last, with at most the one blank
// a cut took between them.
bool rebuilds(const QString& text, const QStringList& parts) {
    qsizetype pos = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0 && pos < text.size() && text.at(pos) == QLatin1Char(' ') &&
            !QStringView(text).mid(pos).startsWith(parts[i]))
            ++pos;
        if (!QStringView(text).mid(pos).startsWith(parts[i]))
            return false;
        pos += parts[i].size();
    }
    return pos == text.size();
}

} // namespace

TEST(IRCTextSplit, CutsBetweenCharactersPreferablyAtABlank) {
    struct Case {
        const char* text;
        int room;
        QStringList parts;
    };
    const Case cases[] = {
        // An empty text is still one (empty) part: an empty action goes out.
        {"", 10, {""}},
        {"hello", 10, {"hello"}},
        {"hello", 5, {"hello"}},
        // No blank: cut where the room ends.
        {"aaaaaaaaaa", 4, {"aaaa", "aaaa", "aa"}},
        // The cut takes the blank before the room ends, or the one right after it.
        {"one two three", 8, {"one two", "three"}},
        {"one two three", 7, {"one two", "three"}},
        // Only one blank is taken; a second one stays with the next part.
        {"aa  bb", 3, {"aa ", "bb"}},
        // A blank early in the part would waste the line: cut where the room ends.
        {"a bcdefghij", 8, {"a bcdefg", "hij"}},
        // Greek letters are two bytes, emoji four: never cut inside one.
        {"\xce\xb1\xce\xb2\xce\xb3\xce\xb4", 5, {"\xce\xb1\xce\xb2", "\xce\xb3\xce\xb4"}},
        {"\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
         7,
         {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"}},
        // A room smaller than a character still moves on one character a part.
        {"\xce\xb1\xce\xb2", 1, {"\xce\xb1", "\xce\xb2"}},
        // A colour code stays whole: its digits never start the next part as text.
        {"ab\x03"
         "12cd",
         4,
         {"ab",
          "\x03"
          "12c",
          "d"}},
        {"ab\x03"
         "4,12cd",
         5,
         {"ab",
          "\x03"
          "4,12",
          "cd"}},
        // A finished code before the cut is no reason to move it.
        {"\x03"
         "4abcdef",
         5,
         {"\x03"
          "4abc",
          "def"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IRCTextSplit::split(s(c.text), c.room), c.parts);
    }
}

TEST(IRCTextSplit, EveryPartFitsAndTheTextComesBackWhole) {
    // Words of ASCII, Greek and emoji, some run together without blanks.
    QString text;
    for (int i = 0; i < 120; ++i) {
        text += QString::number(i * 7919);
        text += (i % 3 == 0) ? s("\xce\xb1\xce\xbb\xcf\x86\xce\xb1") : QString();
        text += (i % 5 == 0) ? s("\xf0\x9f\x8c\x8a\xf0\x9f\x98\x80") : QString();
        if (i % 4 != 3)
            text += QLatin1Char(' ');
    }
    for (const int room : {4, 5, 17, 64, 333, 450, 10000}) {
        SCOPED_TRACE(room);
        const QStringList parts = IRCTextSplit::split(text, room);
        ASSERT_FALSE(parts.isEmpty());
        for (const QString& part : parts) {
            EXPECT_LE(part.toUtf8().size(), room) << part.toStdString();
            EXPECT_FALSE(part.isEmpty());
            EXPECT_FALSE(part.front().isLowSurrogate());
            EXPECT_FALSE(part.back().isHighSurrogate());
            EXPECT_EQ(IRCTextSplit::utf8Bytes(part), part.toUtf8().size());
        }
        EXPECT_TRUE(rebuilds(text, parts));
        if (room >= text.toUtf8().size()) {
            EXPECT_EQ(parts, QStringList{text});
        }
    }
}
