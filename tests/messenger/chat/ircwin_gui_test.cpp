/*
 * Drives an IRCWin through its public members and checks three views of the same chat: the
 * ChatMarkup text built from an IRC line, the RTF head and body the window keeps, and the rich
 * text shown in its view. Helpers turn readable strings into IRC control characters and into
 * markup codes, and flatten a QTextDocument into text runs with their formats, so colours,
 * weights, fonts and pictures can be compared. Each test gets a fresh window on its own
 * MessengerContext. Prompts raised by the window are captured by a PromptRecorder, which can also
 * be scripted with answers, and links open through a ShellOpen handler that tests replace. Several
 * tests compare the view against a separate RichTextBox that reads the full RTF afresh.
 */
#include "messenger/chat/ChatMarkup.h"
#include "messenger/chat/IRCWin.h"
#include "messenger/core/MessengerContext.h"
#include "platform/ui/RichTextBox.h"
#include "platform/ui/RtfWriter.h"
#include "platform/ui/ShellOpen.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

using platform::ui::PromptAnswer;
using telvora::ChatMarkup;
using telvora::IRCWin;
using telvora::MessengerContext;

namespace {

// IRC control characters written readably: ^B bold, ^U underline, ^S strike, ^I italic,
// ^O plain, ^R swap, ^C colour, ^E Chr(5).
QString irc(const char* readable) {
    // Each two-character name is replaced everywhere, so "^B" anywhere becomes Chr(2); no name
    // overlaps another, so the order of replacement does not matter.
    QString s = QString::fromUtf8(readable);
    const std::pair<const char*, int> codes[] = {{"^B", 2},  {"^U", 31}, {"^S", 29}, {"^I", 22},
                                                 {"^O", 15}, {"^R", 28}, {"^C", 3},  {"^E", 5}};
    for (const auto& [name, code] : codes)
        s.replace(QLatin1String(name), QString(QChar(code)));
    return s;
}

// Markup written readably: <F3> is Chr(5) "F" Chr(3), <B> is Chr(5) "B" and a space.
QString markup(const char* readable) {
    // A code is one letter and an optional decimal number; the pattern is static so it is compiled
    // once.
    static const QRegularExpression code(QStringLiteral("<([A-Za-z])(\\d*)>"));
    QString in = QString::fromUtf8(readable);
    QString out;
    qsizetype last = 0;
    for (auto it = code.globalMatch(in); it.hasNext();) {
        const auto m = it.next();
        // Text between codes is copied as is, so a raw Chr(2) written as \x02 in a case is not a
        // code and passes through.
        out += in.mid(last, m.capturedStart() - last);
        // No digits gives a space as the argument, so <B> opens bold and <b> closes it; digits
        // give the character with that number, so <F255> carries Chr(255).
        const QChar arg =
            m.captured(2).isEmpty() ? QLatin1Char(' ') : QChar(char16_t(m.captured(2).toInt()));
        out += ChatMarkup::code(m.captured(1).at(0).unicode(), arg.unicode());
        last = m.capturedEnd();
    }
    // Whatever follows the last code is appended, so a string with no codes comes back unchanged.
    return out + in.mid(last);
}

// A 12 by 12 yellow disc on a transparent ground, used as an emoticon picture; later checks expect
// the view to keep these 12 by 12 pixels even when the picture is shown 16 wide.
QImage smiley() {
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setBrush(Qt::yellow);
    p.drawEllipse(0, 0, 11, 11);
    return image;
}

// One text run of a document, with the character format it was shown with.
struct Fragment {
    QString text;
    QTextCharFormat format;
};

// Walks every block of the document and its runs in order, so two documents can be compared run by
// run; pictures appear as runs whose format is an image format.
std::vector<Fragment> fragments(const QTextDocument* d) {
    std::vector<Fragment> out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.push_back({it.fragment().text(), it.fragment().charFormat()});
    return out;
}

class IRCWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        win = std::make_unique<IRCWin>(ctx);
        // Sized before any test shows it, so layout and scrolling have a known area.
        win->resize(400, 300);
    }
    // Clears the open handler a test may have set, so a lambda holding that test's local vector is
    // not reached after the test ends.
    void TearDown() override { platform::ui::ShellOpen::setHandler({}); }

    QString viewText() const { return win->view()->toPlainText(); }

    // Declared before ctx and win, with win last, so the window is destroyed first while the
    // context and recorder it was built around still exist.
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    std::unique_ptr<IRCWin> win;
};

} // namespace

TEST_F(IRCWinTest, StartsWithTheExactHeadAndColourTable) {
    const QString expected = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1253\\deff0\\deflang1032{\\fonttbl{\\f0\\fnil\\fcharset161 "
        "Tahoma;}}\r\n"
        "{\\colortbl ;\\red255 \\green255\\blue255;\\red0 \\green0\\blue0;\\red0 \\green0\\blue128;"
        "\\red0 \\green128\\blue0;\\red255 \\green0\\blue0;\\red128 \\green0\\blue0;"
        "\\red128 \\green0\\blue128;\\red255 \\green128\\blue0;\\red255 \\green255\\blue0;"
        "\\red0 \\green255\\blue0;\\red0 \\green128\\blue128;\\red0 \\green255\\blue255;"
        "\\red0 \\green0\\blue255;\\red255 \\green0\\blue255;\\red64 \\green64\\blue64;"
        "\\red192 \\green192\\blue192;}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs17 \r\n\\par }");
    // The head names one font and 16 colours; \fs17 is in half points, the 8.5 point size checked
    // in a later test, and the empty body is a single \par.
    EXPECT_EQ(win->documentRtf(), expected);
    EXPECT_EQ(win->document().colorCount(), 16);
    EXPECT_EQ(win->FontName(), QStringLiteral("Tahoma"));
    // 1048576 is 2^20, the default body length before old lines are dropped.
    EXPECT_EQ(win->TruncSize(), 1048576);
    EXPECT_FALSE(win->TimeStamp());
    EXPECT_EQ(viewText(), QString());

    // Reset must undo both an added line and a changed limit, giving back exactly the text of a
    // new window.
    win->AddIRCLine(QStringLiteral("x"), 3, 2);
    win->setTruncSize(7);
    win->Reset();
    EXPECT_EQ(win->documentRtf(), expected);
    EXPECT_EQ(win->TruncSize(), 1048576);
    EXPECT_EQ(viewText(), QString());
}

TEST_F(IRCWinTest, TurnsIrcLinesIntoMarkupAndBodyRtf) {
    // A style left open at the end of a line is closed before the line's colours are reset, with
    // no space after it; an explicit close writes its code followed by a space, as the two bold
    // cases show.
    struct Case {
        const char* line;
        quint8 fore, back;
        const char* markup;
        const char* body;
    };
    // Markup colours are the IRC number plus two (^C4 gives <F6>, an empty number counts as 0 and
    // gives <F2>), and the RTF index is one less than the markup (<F6> gives \cf5). So fore 3 and
    // back 2 become \cf2 and \highlight1, while 1 and 1 become \cf0 and \highlight0. A bare ^C
    // writes the line's own back and fore again, and a trailing colour code with no text after it
    // is dropped.
    const Case cases[] = {
        {"hello", 3, 2, "<F3><H2>hello", " \\cf2 \\highlight1 hello\\cf0\\highlight0\\par\r\n "},
        {"x", 1, 1, "<F1><H1>x", " \\cf0 \\highlight0 x\\par\r\n "},
        {"^Bword^B", 3, 2, "<F3><H2><B>word<b>",
         " \\cf2 \\highlight1 \\b word\\b0 \\cf0\\highlight0\\par\r\n "},
        {"^Bword", 3, 2, "<F3><H2><B>word",
         " \\cf2 \\highlight1 \\b word\\b0\\cf0\\highlight0\\par\r\n "},
        {"^Iit^I ^Sst", 3, 2, "<F3><H2><I>it<i> <S>st",
         " \\cf2 \\highlight1 \\i it\\i0  \\strike st\\strike0\\cf0\\highlight0\\par\r\n "},
        {"^R", 3, 2, "<F3><H2><F3><H2>",
         " \\cf2 \\highlight1 \\cf2 \\highlight1 \\cf0\\highlight0\\par\r\n "},
        {"^R", 6, 2, "<F6><H2><F3><H5>",
         " \\cf5 \\highlight1 \\cf2 \\highlight4 \\cf0\\highlight0\\par\r\n "},
        {"^Ua^Rb^Uc", 3, 2, "<F3><H2><U>a<F3><H2><u>b<U>c",
         " \\cf2 \\highlight1 \\ul a\\cf2 \\highlight1 \\ul0 b\\ul "
         "c\\ul0\\cf0\\highlight0\\par\r\n "},
        {"^B^Ia^Rb", 3, 2, "<F3><H2><B><I>a<F3><H2><b><i>b",
         " \\cf2 \\highlight1 \\b \\i a\\cf2 \\highlight1 \\b0 \\i0 b\\cf0\\highlight0\\par\r\n "},
        {"^C4x^Oy", 3, 2, "<F3><H2><F6>x<H2><F3>y",
         " \\cf2 \\highlight1 \\cf5 x\\highlight1 \\cf2 y\\cf0\\highlight0\\par\r\n "},
        {"^Ugo http://a.b/c x", 3, 2, "<F3><H2><U>go <F14><U>http://a.b/c<F3> x",
         " \\cf2 \\highlight1 \\ul go \\cf13 \\ul http://a.b/c\\cf2  "
         "x\\ul0\\cf0\\highlight0\\par\r\n "},
        {"^C12see ftp://x y", 3, 2, "<F3><H2><F14>see <F14><U>ftp://x<u> y",
         " \\cf2 \\highlight1 \\cf13 see \\cf13 \\ul ftp://x\\ul0  y\\cf0\\highlight0\\par\r\n "},
        {"xHTTP://y^Bz\tw", 3, 2, "<F3><H2>x<F14><U>HTTP://y\x02z<F3><u>\tw",
         " \\cf2 \\highlight1 x\\cf13 \\ul HTTP://y\x02z\\cf2 \\ul0 "
         "\tw\\cf0\\highlight0\\par\r\n "},
        {"ab^C12", 3, 2, "<F3><H2>ab", " \\cf2 \\highlight1 ab\\cf0\\highlight0\\par\r\n "},
        {"a\\b{c}", 3, 2, "<F3><H2>a\\b{c}",
         " \\cf2 \\highlight1 a\\\\b\\{c\\}\\cf0\\highlight0\\par\r\n "},
        {"^C4 x", 3, 2, "<F3><H2><F6> x",
         " \\cf2 \\highlight1 \\cf5  x\\cf0\\highlight0\\par\r\n "},
        {"^C4,1 x", 3, 2, "<F3><H2><F6><H3> x",
         " \\cf2 \\highlight1 \\cf5 \\highlight2  x\\cf0\\highlight0\\par\r\n "},
        // A bare colour code ends the colours as other clients write it: the line's own again.
        {"^Cx", 3, 2, "<F3><H2><H2><F3>x",
         " \\cf2 \\highlight1 \\highlight1 \\cf2 x\\cf0\\highlight0\\par\r\n "},
        {"^C4,8red^C plain", 8, 2, "<F8><H2><F6><H10>red<H2><F8> plain",
         " \\cf7 \\highlight1 \\cf5 \\highlight9 red\\highlight1 \\cf7  "
         "plain\\cf0\\highlight0\\par\r\n "},
        {"^C^C3x", 3, 2, "<F3><H2><H2><F3><F5>x",
         " \\cf2 \\highlight1 \\highlight1 \\cf2 \\cf4 x\\cf0\\highlight0\\par\r\n "},
        {"ab^C", 3, 2, "<F3><H2>ab", " \\cf2 \\highlight1 ab\\cf0\\highlight0\\par\r\n "},
        {"^C,5 x", 3, 2, "<F3><H2><F2><H7> x",
         " \\cf2 \\highlight1 \\cf1 \\highlight6  x\\cf0\\highlight0\\par\r\n "},
        {"^C4,x", 3, 2, "<F3><H2><F6>,x",
         " \\cf2 \\highlight1 \\cf5 ,x\\cf0\\highlight0\\par\r\n "},
        {"^C04,002y", 3, 2, "<F3><H2><F6><H4>y",
         " \\cf2 \\highlight1 \\cf5 \\highlight3 y\\cf0\\highlight0\\par\r\n "},
        // Chr(5) from a peer never forms a code; colours that do not fit are ignored.
        {"a^Eb^EFc", 3, 2, "<F3><H2>abFc", " \\cf2 \\highlight1 abFc\\cf0\\highlight0\\par\r\n "},
        {"^C253x^C254y^C99999999999z", 3, 2, "<F3><H2><F255>xyz",
         " \\cf2 \\highlight1 \\cf254 xyz\\cf0\\highlight0\\par\r\n "},
        {"^Ra", 3, 255, "<F3><H255>a", " \\cf2 \\highlight254 a\\cf0\\highlight0\\par\r\n "},
        {"\xce\xb1\xe2\x82\xac\xc3\xa9", 3, 2, "<F3><H2>\xce\xb1\xe2\x82\xac\xc3\xa9",
         " \\cf2 \\highlight1 \\'e1\\'80\\u233?\\cf0\\highlight0\\par\r\n "},
    };
    for (const Case& c : cases) {
        const QString line = irc(c.line);
        EXPECT_EQ(ChatMarkup::fromIrc(line, c.fore, c.back), markup(c.markup)) << c.line;
        // Reset between cases so each body holds just this one line.
        win->Reset();
        win->AddIRCLine(line, c.fore, c.back);
        EXPECT_EQ(win->document().body(), QString::fromUtf8(c.body)) << c.line;
    }
    // No case may raise a prompt: a stray Chr(5) is removed, and colours too large for one
    // character are dropped silently, ^C254 needing 256 and the long number both vanishing.
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(IRCWinTest, ShowsColoursAndStylesOfEachPiece) {
    // With fore 3 and back 2 the plain text is black on white (\cf2 and \highlight1), while ^C4,8
    // becomes \cf5 and \highlight9, red on yellow.
    win->AddIRCLine(irc("^Bbold^B plain ^C4,8red"), 3, 2);
    // AddLine takes the RTF colour index itself: 3 is the navy entry (0,0,128), written as \cf3
    // with no IRC offset.
    win->AddLine(3, QStringLiteral("5 apples"), true);
    EXPECT_TRUE(win->document().body().endsWith(QStringLiteral("\\cf3 5 apples\\cf0\\par\r\n")));
    // f is taken once here; find keeps reading this copy even after the view changes.
    const auto f = fragments(win->view()->document());
    auto find = [&](const QString& text) {
        for (const Fragment& x : f)
            if (x.text.contains(text))
                return x.format;
        ADD_FAILURE() << text.toStdString();
        return QTextCharFormat();
    };
    EXPECT_EQ(find(QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_EQ(find(QStringLiteral("bold")).foreground().color(), QColor(0, 0, 0));
    EXPECT_EQ(find(QStringLiteral("bold")).background().color(), QColor(255, 255, 255));
    EXPECT_EQ(find(QStringLiteral("plain")).fontWeight(), QFont::Normal);
    EXPECT_EQ(find(QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(find(QStringLiteral("red")).background().color(), QColor(255, 255, 0));
    EXPECT_EQ(find(QStringLiteral("apples")).foreground().color(), QColor(0, 0, 128));
    EXPECT_EQ(find(QStringLiteral("apples")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Tahoma")});
    EXPECT_DOUBLE_EQ(find(QStringLiteral("apples")).fontPointSize(), 8.5);
    // The space before "5 apples" is the one the IRC line's body leaves after its \par.
    EXPECT_EQ(viewText(), QStringLiteral(" bold plain red\n 5 apples"));

    // A new font reaches the text shown already.
    win->setFontName(QStringLiteral("DejaVu Sans"));
    // Refresh rebuilds the view from the document, so the new font name reaches both the RTF head
    // and every run of the view.
    win->Refresh();
    EXPECT_TRUE(win->documentRtf().contains(QStringLiteral("\\fcharset161 DejaVu Sans;")));
    EXPECT_EQ(find(QStringLiteral("apples")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Tahoma")}); // old snapshot
    for (const Fragment& x : fragments(win->view()->document()))
        EXPECT_EQ(x.format.fontFamilies().toStringList(),
                  QStringList{QStringLiteral("DejaVu Sans")});

    // Time stamps.
    win->Reset();
    // With time stamps on, each line shows a bracketed hours:minutes stamp before its text; the
    // pattern checks only the shape, not the time.
    win->setTimeStamp(true);
    win->AddIRCLine(QStringLiteral("later"), 3, 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ \\[\\d\\d:\\d\\d\\] later\\n $"))
                    .match(viewText())
                    .hasMatch())
        << viewText().toStdString();
}

TEST_F(IRCWinTest, DropsTheOldestLineOncePastTruncSize) {
    win->AddIRCLine(QStringLiteral("one"), 3, 2);
    win->AddIRCLine(QStringLiteral("two"), 3, 2);
    const QString body = win->document().body();
    // The body after the first line end; \par\r\n is six characters long.
    const QString second = body.mid(body.indexOf(QStringLiteral("\\par\r\n")) + 6);

    // A body exactly as long as the limit is kept; cutting starts only when it is longer.
    win->setTruncSize(qint32(body.size())); // exactly at the limit: nothing goes
    win->Refresh();
    EXPECT_EQ(win->document().body(), body);

    // One character over the limit drops everything up to and including the first \par\r\n.
    win->setTruncSize(qint32(body.size()) - 1); // one over: the first line goes
    win->Refresh();
    EXPECT_EQ(win->document().body(), second);
    // The cut is made in the document during this Refresh, and the view keeps the old text until
    // the next one.
    EXPECT_TRUE(viewText().contains(QStringLiteral("one"))); // the view follows a Refresh later
    win->Refresh();
    // Two leading spaces: the one left after the dropped line's \par and the one that starts the
    // kept line's body.
    EXPECT_EQ(viewText(), QStringLiteral("  two\n "));

    // A body over the limit without a line end stays whole.
    win->Reset();
    win->setTruncSize(5);
    // With no line end there is nothing to cut at, so the whole text stays, in the document and in
    // the view.
    win->AddLine(3, QStringLiteral("no line end here"), false);
    // Two Refreshes, so any cut would already have reached the view.
    win->Refresh();
    win->Refresh();
    EXPECT_EQ(win->document().body(), QStringLiteral("\\cf3 no line end here\\cf0"));
    EXPECT_EQ(viewText(), QStringLiteral("no line end here"));

    // A line added without its break, then cut with the next: the view loses it all.
    win->Reset();
    // Limit 30 is shorter than the first two pieces together, so the cut at the first \par\r\n
    // also takes the piece before it that had no break of its own.
    win->setTruncSize(30);
    win->AddLine(3, QStringLiteral("partial"), false);
    win->AddLine(4, QStringLiteral(" rest of a long line"), true);
    win->AddLine(5, QStringLiteral("next"), false);
    win->Refresh();
    // Only the last piece is left: the cut reached back across both pieces that made up the first
    // line.
    EXPECT_EQ(viewText(), QStringLiteral("next"));
}

TEST_F(IRCWinTest, ViewMatchesAFreshReadingOfTheDocumentWhileLinesAreCut) {
    // Many short lines against a small limit, so nearly every line forces a cut.
    win->setTruncSize(3000);
    platform::ui::RichTextBox fresh;
    for (int i = 0; i < 300; ++i) {
        // The braces and the backslash must come through escaped, or the fresh reading would
        // differ from the view.
        win->AddIRCLine(irc("^Bline^B %1 ^C4,8colour^O and {braces} \\ end").arg(i), 3, 2);
        win->Refresh(); // shows the cut of the line before
        // A separate RichTextBox reading the full RTF is the reference; the view, cut piece by
        // piece, must show the same text after every line.
        ASSERT_TRUE(fresh.setTextRTF(win->documentRtf())) << fresh.errorString().toStdString();
        ASSERT_EQ(viewText(), fresh.toPlainText()) << i;
        // The body may pass the limit by up to 200 characters, room for the line added since the
        // last cut.
        ASSERT_LE(win->document().bodyLength(), 3000 + 200);
    }
    // After all 300 lines the runs must also agree in text, colour and weight, not only in plain
    // text.
    const auto a = fragments(win->view()->document());
    const auto b = fragments(fresh.document());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].format.foreground(), b[i].format.foreground());
        EXPECT_EQ(a[i].format.fontWeight(), b[i].format.fontWeight());
    }
}

TEST_F(IRCWinTest, ViewMatchesAFreshReadingWhenPiecesSplitTheirLineEnds) {
    // Pieces that end inside a line end, lines without one, pictures: the view must lose
    // exactly what each cut took.
    win->setTruncSize(400);
    // A picture group drawn from the smiley, to be shown 16 by 16.
    const QString picture = platform::ui::RtfWriter::pictureGroup(smiley(), 16, 16);
    platform::ui::RichTextBox fresh;
    for (int i = 0; i < 120; ++i) {
        // Four kinds of piece in turn, each splitting or hiding a line end in a different way.
        switch (i % 4) {
        case 0:
            // The \par control word is split across two AddRTF calls, so neither half alone may
            // count as a line end.
            win->AddRTF(QStringLiteral("\\cf3 piece %1 \\pa").arg(i));
            win->AddRTF(QStringLiteral("r\r\n "));
            break;
        case 1:
            win->AddLine(4, QStringLiteral("no break %1 ").arg(i), false);
            // The literal \par in IRC text is escaped in the body and must not count as a line
            // end.
            win->AddIRCLine(QStringLiteral("then a line \\par %1").arg(i), 3, 2);
            break;
        case 2:
            // The \r\n after \par is split across calls, with a picture earlier in the same line.
            win->AddRTF(QStringLiteral("pic ") + picture + QStringLiteral(" %1\\par\r").arg(i));
            win->AddRTF(QStringLiteral("\n ")); // text after it shows the break
            break;
        default:
            win->AddIRCLine(irc("^Bbold %1 ^C4,8colour").arg(i), 3, 2);
            break;
        }
        // Each Refresh shows the cut before it and may cut once more: refresh until one cuts
        // nothing, and the view shows the body.
        QString before;
        do {
            before = win->document().body();
            win->Refresh();
        } while (win->document().body() != before);
        // Only once the body has stopped changing must the view match a fresh reading.
        ASSERT_TRUE(fresh.setTextRTF(win->documentRtf())) << fresh.errorString().toStdString();
        ASSERT_EQ(viewText(), fresh.toPlainText()) << i;
    }
}

// Every line leaves the caret at the end, without a selection, and the newest line in sight:
// whether the caret was carried there by the text or put elsewhere by the member.
TEST_F(IRCWinTest, EachLineLeavesTheCaretAtTheEndAndTheNewestLineInSight) {
    // Small enough that 40 lines overflow, as the final scroll bar check confirms.
    win->resize(300, 80);
    win->show();
    const auto atEnd = [&] {
        const QTextCursor c = win->view()->textCursor();
        return c.atEnd() && !c.hasSelection();
    };
    const auto inSight = [&] {
        // In sight means the caret's rectangle lies wholly inside the viewport.
        return win->view()->viewport()->rect().contains(win->view()->cursorRect());
    };
    for (int i = 0; i < 40; ++i) {
        win->AddIRCLine(QStringLiteral("line %1").arg(i), 3, 2);
        ASSERT_TRUE(atEnd()) << i;
        ASSERT_TRUE(inSight()) << i;
        if (i == 10)
            win->setSelStart(0); // the member clicks at the top
        if (i == 20) {
            QTextCursor c = win->view()->textCursor();
            // The anchor stays at the end and the position moves to 3, so the selection runs back
            // from the end; with the scroll bar also at the top, the next line must still clear
            // the selection and scroll down.
            c.setPosition(3, QTextCursor::KeepAnchor); // a selection up to the end
            win->view()->setTextCursor(c);
            win->view()->verticalScrollBar()->setValue(0);
        }
    }
    // A maximum above zero shows the text did overflow, so the in-sight checks were not trivially
    // true.
    EXPECT_GT(win->view()->verticalScrollBar()->maximum(), 0);
}

TEST_F(IRCWinTest, FailuresGoThroughTheErrorTrap) {
    // The table starts with 16 colours; 85 more bring it to 101 without any prompt.
    for (int i = 16; i < 101; ++i)
        win->AddColor(0x123456);
    EXPECT_TRUE(prompts.asked().empty());
    EXPECT_EQ(win->document().colorCount(), 101);
    // Past 101 the error trap raises one Critical error prompt naming AddColor, and the colour is
    // not added.
    win->AddColor(0x654321); // the 102nd
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].title, QStringLiteral("Critical error"));
    EXPECT_TRUE(prompts.sawText(QStringLiteral("Function:AddColor")));
    EXPECT_EQ(win->document().colorCount(), 101);
    // The last accepted colour still ends the table: 0x123456 is read with its low byte as red,
    // giving red 86 (0x56), green 52 (0x34) and blue 18 (0x12).
    EXPECT_TRUE(win->document().head().contains(QStringLiteral("\\red86 \\green52\\blue18;}")));

    // A colour code cut short: Abort leaves the line unshown, Ignore shows it without the code.
    win->Reset();
    prompts.clear();
    // A colour code needs an argument after the F, but the text ends right after it.
    const QString cutShort = QStringLiteral("ab") + QChar(5) + QLatin1Char('F');
    // Abort drops the whole line, leaving the body empty.
    prompts.script(PromptAnswer::Abort);
    win->AddBBText(cutShort, true, true, true);
    EXPECT_TRUE(prompts.sawText(QStringLiteral("Function:AddBBText")));
    EXPECT_EQ(win->document().body(), QString());
    prompts.script(PromptAnswer::Retry);
    prompts.script(PromptAnswer::Ignore);
    win->AddBBText(cutShort, true, true, true);
    // Three prompts in all: the Abort, then Retry, which runs the work again and meets the same
    // fault, then Ignore, which goes on without the code.
    EXPECT_EQ(prompts.asked().size(), 3u);
    EXPECT_EQ(win->document().body(), QStringLiteral(" ab\\par\r\n "));
    // Other codes cut short simply vanish.
    prompts.clear();
    // A bold code needs its space argument; cut short, it is dropped without any prompt.
    win->AddBBText(QStringLiteral("cd") + QChar(5) + QLatin1Char('B'), false, true, false);
    EXPECT_TRUE(prompts.asked().empty());
    EXPECT_TRUE(win->document().body().endsWith(QStringLiteral("cd ")));

    // Rich text that cannot be read is reported; what can be read is shown.
    win->Reset();
    prompts.clear();
    // \'zz is not a hex escape and the brace closes a group never opened; the reading error is
    // reported from Refresh.
    win->AddRTF(QStringLiteral("ok\\'zz}"));
    EXPECT_TRUE(prompts.sawText(QStringLiteral("Function:Refresh")));
    // What could be read still shows, with the bad escape's letters kept as text.
    EXPECT_TRUE(viewText().startsWith(QStringLiteral("okzz")));
    // A later good piece still shows, so one bad piece does not stop the view.
    win->AddRTF(QStringLiteral(" more"));
    EXPECT_TRUE(viewText().endsWith(QStringLiteral("more")));
}

TEST_F(IRCWinTest, ShowsPngEmoticonsAsPictures) {
    testsupport::TestHome home;
    const QString rtf = platform::ui::RtfWriter::pictureGroup(smiley(), 16, 16);
    // One emoticon entry per line: the text, the :=: separator, then the picture's RTF with its
    // own line breaks removed so the entry stays on one line.
    const QString path =
        home.writeFile(QStringLiteral("emoticons.dat"),
                       (QStringLiteral(":)") + QStringLiteral(":=:") +
                        QString(rtf).remove(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
                           .toUtf8());
    ctx.emotions().LoadEmotions(path);
    ASSERT_EQ(ctx.emotions().EmotionCount(), 1);
    win->AddIRCLine(QStringLiteral("hi :) there"), 3, 2);
    bool sawImage = false;
    for (const Fragment& f : fragments(win->view()->document())) {
        if (!f.format.isImageFormat())
            continue;
        sawImage = true;
        const QTextImageFormat img = f.format.toImageFormat();
        // Shown 16 wide, as the picture group asks, while the stored resource keeps the drawn 12
        // by 12 image.
        EXPECT_EQ(img.width(), 16);
        const QVariant res =
            win->view()->document()->resource(QTextDocument::ImageResource, QUrl(img.name()));
        EXPECT_EQ(res.value<QImage>().size(), QSize(12, 12));
    }
    EXPECT_TRUE(sawImage);
    // The plain text holds one object replacement character where the picture sits.
    EXPECT_EQ(viewText(), QStringLiteral(" hi") + QChar(QChar::ObjectReplacementCharacter) +
                              QStringLiteral(" there\n "));

    // The same picture on a later line is the same resource of the view.
    win->AddIRCLine(QStringLiteral("again :)"), 3, 2);
    QStringList names;
    for (const Fragment& f : fragments(win->view()->document()))
        if (f.format.isImageFormat())
            names << f.format.toImageFormat().name();
    ASSERT_EQ(names.size(), 2);
    // A repeated picture reuses one named resource instead of adding another.
    EXPECT_EQ(names[0], names[1]);
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("rtfpict:")));
}

TEST_F(IRCWinTest, DoubleClickAsksOnlyForWebAndFtpAddressesAndOpensThroughTheSeam) {
    std::vector<QUrl> opened;
    // Records each address instead of opening it, and reports success.
    platform::ui::ShellOpen::setHandler([&](const QUrl& u) {
        opened.push_back(u);
        return true;
    });
    struct Case {
        const char* line;
        const char* at;     // the caret goes just after the first occurrence of this text
        const char* asked;  // the word in the question; empty: nothing asked
        const char* opened; // the address opened; empty: none
        bool launcherError;
    };
    // Only http and ftp, in any letter case, are asked about; https and mailto are not, and a tab
    // ends the word. The opened URL has a lower-case scheme and host but keeps the case of its
    // path. An address with no host is asked about but fails to open, reporting the launcher error
    // and leaving the word selected.
    const Case cases[] = {
        {"see HTTP://Example.com/x now", "Exa", "HTTP://Example.com/x", "http://example.com/x",
         false},
        {"hTtP://a.b/last", "a.b", "hTtP://a.b/last", "http://a.b/last", false},
        {"tab\thttp://t.example\tx", "t.ex", "http://t.example", "http://t.example", false},
        {"secure https://a.b now", "a.b", "", "", false},
        {"mail mailto:x@y.z", "x@", "", "", false},
        {"files ftp://f.example/p", "f.ex", "ftp://f.example/p", "ftp://f.example/p", false},
        {"FTP://F.example/Up", "F.ex", "FTP://F.example/Up", "ftp://f.example/Up", false},
        {"odd ftp:nohost", "noh", "ftp:nohost", "", true},
        {"odd http:nohost", "noh", "http:nohost", "", true},
        {"plain words", "wor", "", "", false},
    };
    for (const Case& c : cases) {
        win->Reset();
        prompts.clear();
        opened.clear();
        win->AddIRCLine(QString::fromUtf8(c.line), 3, 2);
        const QString t = viewText();
        // viewText starts with the line's leading space; the caret goes to the index in that text
        // just past the at text.
        win->setSelStart(int(t.indexOf(QString::fromUtf8(c.at)) + qstrlen(c.at)));
        if (*c.asked)
            prompts.script(PromptAnswer::Yes);
        win->RichTextBox1_DblClick();
        if (*c.asked) {
            ASSERT_GE(prompts.asked().size(), 1u) << c.line;
            EXPECT_EQ(prompts.asked()[0].title, QStringLiteral("Open link"));
            EXPECT_EQ(prompts.asked()[0].buttons, platform::ui::PromptButtons::YesNo);
            EXPECT_EQ(prompts.asked()[0].defaultAnswer, PromptAnswer::No);
            EXPECT_TRUE(prompts.asked()[0].text.endsWith(QStringLiteral("\r\n") +
                                                         QString::fromUtf8(c.asked)))
                << prompts.asked()[0].text.toStdString();
        } else {
            EXPECT_TRUE(prompts.asked().empty()) << c.line;
        }
        if (*c.opened) {
            ASSERT_EQ(opened.size(), 1u) << c.line;
            EXPECT_EQ(opened[0].toString(), QString::fromUtf8(c.opened));
        } else {
            // The streamed message, with opened[0], is built only when the expectation fails, that
            // is, when something was opened.
            EXPECT_TRUE(opened.empty()) << c.line << " " << opened[0].toString().toStdString();
        }
        EXPECT_EQ(prompts.sawText(QStringLiteral("Could not start a new instance")),
                  c.launcherError)
            << c.line;
        // The selection stays only when the launcher failed; otherwise it is cleared.
        EXPECT_EQ(win->view()->textCursor().hasSelection(), c.launcherError) << c.line;
    }

    // No is the answer: nothing opens. The caret at the very start asks nothing.
    win->Reset();
    prompts.clear();
    opened.clear();
    win->AddIRCLine(QStringLiteral("http://a.b"), 3, 2);
    prompts.script(PromptAnswer::No);
    // Position 5 is inside the address, which starts after the leading space.
    win->setSelStart(5);
    win->RichTextBox1_DblClick();
    EXPECT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(opened.empty());
    // At position 0 the caret is before the leading space, so there is no word and nothing is
    // asked.
    win->setSelStart(0);
    win->RichTextBox1_DblClick();
    EXPECT_EQ(prompts.asked().size(), 1u);
    EXPECT_FALSE(win->view()->textCursor().hasSelection());

    // A real double-click on the address reaches the same handler.
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    QTextCursor at(win->view()->document());
    at.setPosition(6);
    const QPoint p = win->view()->cursorRect(at).center();
    prompts.script(PromptAnswer::Yes);
    QTest::mouseDClick(win->view()->viewport(), Qt::LeftButton, {}, p);
    // One more prompt, answered Yes, and one address opened, just as with the direct call.
    EXPECT_EQ(prompts.asked().size(), 2u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("http://a.b"));
}

TEST_F(IRCWinTest, MouseUpCopiesRtfWithCtrlAlonePlainTextOtherwiseAndReleasesFocus) {
    // Counts each ReleaseFocus the window emits.
    QSignalSpy released(win.get(), &IRCWin::ReleaseFocus);
    win->AddIRCLine(irc("^Bbold^B and ^C4red"), 3, 2);
    auto select = [&](int from, int to) {
        QTextCursor c(win->view()->document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        win->view()->setTextCursor(c);
    };
    QClipboard* clipboard = QApplication::clipboard();

    // Positions 1 to 9 cover "bold and", after the line's leading space.
    select(1, 9);
    // Ctrl with no other modifier puts RTF on the clipboard, clears the selection and releases
    // focus.
    win->RichTextBox1_MouseUp(Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(clipboard->mimeData()->hasFormat(QStringLiteral("text/rtf")));
    const QString rtf = QString::fromUtf8(clipboard->mimeData()->data(QStringLiteral("text/rtf")));
    platform::ui::RichTextBox back;
    // Reading the copied RTF back must keep the text and the bold of its first run.
    ASSERT_TRUE(back.setTextRTF(rtf));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("bold and"));
    EXPECT_EQ(fragments(back.document()).front().format.fontWeight(), QFont::Bold);
    EXPECT_FALSE(win->view()->textCursor().hasSelection());
    EXPECT_EQ(released.count(), 1);

    select(1, 9);
    // Ctrl with Shift is not Ctrl alone, so only plain text is copied.
    win->RichTextBox1_MouseUp(Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(clipboard->mimeData()->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_EQ(clipboard->text(), QStringLiteral("bold and"));
    EXPECT_EQ(released.count(), 2);

    clipboard->setText(QStringLiteral("untouched"));
    // With no selection the clipboard is left alone, yet ReleaseFocus is still emitted.
    win->RichTextBox1_MouseUp(Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("untouched"));
    EXPECT_EQ(released.count(), 3);

    // A real mouse-up in the view goes the same way.
    select(10, 13);
    // A release anywhere in the viewport with no modifiers copies the selected "red" as plain
    // text.
    QTest::mouseRelease(win->view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(released.count(), 4);
    EXPECT_EQ(clipboard->text(), QStringLiteral("red"));
}
