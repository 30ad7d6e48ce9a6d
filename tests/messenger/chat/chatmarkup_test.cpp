/*
 * Feeds ChatMarkup::toRtf markup mixing text and codes and checks three results: the RTF text, the
 * closers for whatever is still open at the end, and whether a trailing colour code was complete.
 */
#include "messenger/chat/ChatMarkup.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using telvora::ChatMarkup;

namespace {

// Shorthand for ChatMarkup::code, which builds one code from a letter and its argument.
QString code(char16_t letter, char16_t argument) {
    return ChatMarkup::code(letter, argument);
}

} // namespace

TEST(ChatMarkup, MarkupToRtfWritesEachCodeAndClosesWhatIsLeftOpen) {
    const QChar e(ChatMarkup::Code);
    struct Case {
        QString markup;
        QString text;
        QString closers;
        bool complete;
    };
    // Colour arguments drop by one in RTF, so F 5 writes \cf4 and H 9 writes \highlight8. Closers
    // follow the order bold, italic, underline, strike, colour, highlight. A format already closed
    // within the text leaves no closer.
    const Case cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain"), QString(), true},
        {code('B', ' ') + code('I', ' ') + code('U', ' ') + code('S', ' ') + code('F', 5) +
             code('H', 9) + QStringLiteral("x"),
         QStringLiteral("\\b \\i \\ul \\strike \\cf4 \\highlight8 x"),
         QStringLiteral("\\b0\\i0\\ul0\\strike0\\cf0\\highlight0"), true},
        {code('B', ' ') + QStringLiteral("a") + code('b', ' ') + code('S', ' ') + code('s', ' '),
         QStringLiteral("\\b a\\b0 \\strike \\strike0 "), QString(), true},
        // Colour 1 is "no colour": it closes the colour.
        {code('F', 7) + code('F', 1) + code('H', 1), QStringLiteral("\\cf6 \\cf0 \\highlight0 "),
         QString(), true},
        // Unknown letters vanish with their argument; the argument is taken whatever it is.
        {QStringLiteral("a") + code('Z', 'q') + code('B', 'x') + QStringLiteral("b"),
         QStringLiteral("a\\b b"), QStringLiteral("\\b0"), true},
        // Cut short at the end: other letters vanish, a colour is incomplete.
        {QStringLiteral("ab") + e, QStringLiteral("ab"), QString(), true},
        {QStringLiteral("ab") + e + QLatin1Char('B'), QStringLiteral("ab"), QString(), true},
        {QStringLiteral("ab") + e + QLatin1Char('F'), QStringLiteral("ab"), QString(), false},
        {QStringLiteral("ab") + e + QLatin1Char('H'), QStringLiteral("ab"), QString(), false},
        // Text never forms RTF.
        {QStringLiteral("\\par {x}"), QStringLiteral("\\\\par \\{x\\}"), QString(), true},
    };
    for (const Case& c : cases) {
        // Every case checks all three fields, so a wrong closer or completeness flag fails even
        // when the text matches.
        const ChatMarkup::Rtf r = ChatMarkup::toRtf(c.markup);
        EXPECT_EQ(r.text, c.text) << c.markup.toStdString();
        EXPECT_EQ(r.closers, c.closers) << c.markup.toStdString();
        EXPECT_EQ(r.complete, c.complete) << c.markup.toStdString();
    }
}
