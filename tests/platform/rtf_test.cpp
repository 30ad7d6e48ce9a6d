/*
 * Tests the rich text code: the Cp1253 single-byte code page, RtfReader, which builds a
 * QTextDocument from RTF, and RtfWriter, which turns a selection back into RTF and makes picture
 * groups. Most cases wrap a body in the fixed Head with doc and compare the result through
 * describe, a compact text form of each fragment and its formats. Further tests feed the reader in
 * pieces with append, some with marks that report lengths at chosen offsets, and require the same
 * result as reading the text whole or split at those offsets. Others check pictures and their size
 * limits, refused input, new tables and a writer-to-reader round trip.
 */
#include "platform/ui/Cp1253.h"
#include "platform/ui/RtfReader.h"
#include "platform/ui/RtfWriter.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

using platform::ui::Cp1253;
using platform::ui::RtfReader;
using platform::ui::RtfWriter;

namespace {

// A fixed RTF prologue: code page 1253, one font, a colour table whose entry 0 is automatic, entry
// 1 white and entry 2 navy, and \fs17, which the picture test shows as 8.5 points.
const QString Head = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1253\\deff0\\deflang1032{\\fonttbl{\\f0\\fnil\\fcharset161 Tahoma;}}\r\n"
    "{\\colortbl ;\\red255 \\green255\\blue255;\\red0 \\green0\\blue128;}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs17 ");

// Ends the body with a paragraph break and the closing brace; that break ends the last line and
// adds no empty paragraph, as the "a|b|" case shows.
QString doc(const QString& body) {
    return Head + body + QStringLiteral("\r\n\\par }");
}

// Text with its formats, one fragment after another: "[b]" bold, "[i]", "[u]", "[s]", "[c#rrggbb]"
// fore colour, "[h#rrggbb]" back colour, "[img WxH]" a picture, "|" a paragraph break.
QString describe(const QTextDocument& d) {
    QString out;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
        // Blocks are joined by '|', so a document of three paragraphs gives two bars.
        if (b != d.begin())
            out += QLatin1Char('|');
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            // An image fragment reports only its size and gets no format tags.
            if (c.isImageFormat()) {
                const QTextImageFormat img = c.toImageFormat();
                out += QStringLiteral("[img %1x%2]").arg(img.width()).arg(img.height());
                continue;
            }
            QString tags;
            // Bold means any weight from QFont::Bold up.
            if (c.fontWeight() >= QFont::Bold)
                tags += QStringLiteral("[b]");
            if (c.fontItalic())
                tags += QStringLiteral("[i]");
            if (c.fontUnderline())
                tags += QStringLiteral("[u]");
            if (c.fontStrikeOut())
                tags += QStringLiteral("[s]");
            // A colour tag appears only when a brush is set, so text in the automatic colour, as
            // after \cf0, gets no tag.
            if (c.foreground().style() != Qt::NoBrush)
                tags += QStringLiteral("[c%1]").arg(c.foreground().color().name());
            if (c.background().style() != Qt::NoBrush)
                tags += QStringLiteral("[h%1]").arg(c.background().color().name());
            out += tags + f.text();
        }
    }
    return out;
}

// A yellow disc on a transparent square of the given side, a small picture whose size is easy to
// check after decoding.
QImage smiley(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setBrush(Qt::yellow);
    p.drawEllipse(0, 0, side - 1, side - 1);
    return image;
}

} // namespace

TEST(Cp1253, MapsGreekBothWaysAndRefusesWhatItCannotHold) {
    EXPECT_EQ(Cp1253::toUnicode(0xC1), QChar(0x0391));
    EXPECT_EQ(Cp1253::toUnicode(0xA2), QChar(0x0386));
    EXPECT_EQ(Cp1253::toUnicode(0x80), QChar(0x20AC));
    // 0xD2 has no character in this code page and gives a null QChar; bytes below 0x80 map to
    // themselves.
    EXPECT_TRUE(Cp1253::toUnicode(0xD2).isNull());
    EXPECT_EQ(Cp1253::toUnicode('a'), QChar('a'));
    // Every byte that maps to a character must map back to the same byte.
    for (int b = 0x80; b < 0x100; ++b) {
        const QChar c = Cp1253::toUnicode(uchar(b));
        if (!c.isNull()) {
            EXPECT_EQ(Cp1253::fromUnicode(c), b) << b;
        }
    }
    EXPECT_EQ(Cp1253::fromUnicode(QChar(0x00E9)), -1); // é is not in the Greek page
}

TEST(RtfReader, ReadsTextStylesAndColoursOfTheChatSubset) {
    struct Case {
        const char* body;
        const char* shown;
    };
    const Case cases[] = {
        {"hello", "hello"},
        {" \\cf2 \\highlight1 hi\\cf0\\highlight0\\par\r\n ", " [c#000080][h#ffffff]hi| "},
        {"\\b bold\\b0  plain", "[b]bold plain"},
        {"\\i it\\i0 \\ul un\\ul0 \\strike st\\strike0 x", "[i]it[u]un[s]stx"},
        {"\\ul a\\ulnone b", "[u]ab"},
        {"a\\\\b\\{c\\}", "a\\b{c}"},
        {"\\'c1\\'e8", "\xce\x91\xce\xb8"}, // Greek from the code page
        {"\\u8364?x\\u-10179?\\u-8704?y", "\xe2\x82\xac"
                                          "x\xf0\x9f\x98\x80y"}, // fallbacks skipped
        {"\\uc0\\u937 z", "\xce\xa9z"},
        {"a\\tab b\\line c", "a\tb\xe2\x80\xa8"
                             "c"},
        {"a\\par\r\nb\\par\r\n", "a|b|"},   // the document's own closing break ends the last line
        {"\\cf99 far\\cf-1 neg", "farneg"}, // indices beyond the table: automatic
        {"{\\b in}out", "[b]inout"},
        {"{\\*\\unknown hidden}{\\info{\\title t}}shown", "shown"},
        {"{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}", "link"},
        {"{\\object\\objemb{\\*\\objdata 0102}{\\result r}}after", "after"},
        {"{\\pict\\wmetafile8 0102}x", "x"}, // pictures we cannot show are left out
        {"raw\x01\x02 ctl", "raw ctl"},
        {"\\emdash\\bullet", "\xe2\x80\x94\xe2\x80\xa2"},
    };
    // read must succeed for every row; the error string is printed only when it does not.
    for (const Case& c : cases) {
        QTextDocument d;
        RtfReader r(&d);
        EXPECT_TRUE(r.read(doc(QString::fromUtf8(c.body))))
            << c.body << ": " << r.errorString().toStdString();
        EXPECT_EQ(describe(d), QString::fromUtf8(c.shown)) << c.body;
    }
}

TEST(RtfReader, RefusesOrSkipsInputThatBreaksTheRules) {
    struct Case {
        QString rtf;
        const char* shown;
    };
    // read returns false and sets an error in every row, but how much text stays differs: a bad
    // hex escape or a 40-letter control word is passed over and reading goes on, an early closing
    // brace stops the text there, and nesting 200 groups deep leaves no text.
    const Case cases[] = {
        {QStringLiteral("plain text"), ""},
        {QStringLiteral("{\\html x}"), ""},
        {doc(QStringLiteral("a\\'zz b")), "azz b"},
        {doc(QStringLiteral("{\\pict\\pngblip 89PQ}x")), "x"},
        {doc(QStringLiteral("{\\pict\\pngblip 0011}x")), "x"}, // not a PNG
        {doc(QStringLiteral("a}b")), "a"},                     // the document ended early
        {doc(QString(200, QLatin1Char('{')) + QStringLiteral("deep") +
             QString(200, QLatin1Char('}'))),
         ""},
        {doc(QStringLiteral("\\") + QString(40, QLatin1Char('a')) + QStringLiteral(" x")), "x"},
    };
    for (const Case& c : cases) {
        QTextDocument d;
        RtfReader r(&d);
        EXPECT_FALSE(r.read(c.rtf)) << c.rtf.left(60).toStdString();
        EXPECT_FALSE(r.errorString().isEmpty());
        EXPECT_EQ(d.toPlainText(), QString::fromUtf8(c.shown)) << c.rtf.left(60).toStdString();
    }
}

TEST(RtfReader, ShowsPngAndJpegPicturesAtTheirGoalSize) {
    const QImage image = smiley(16);
    QTextDocument d;
    RtfReader r(&d);
    // The goal size of 20 by 20 makes the picture show at 20x20, while the decoded image stays
    // 16x16, as the resource lookup below shows.
    const QString png = RtfWriter::pictureGroup(image, 20, 20);
    ASSERT_TRUE(r.read(doc(QStringLiteral("a ") + png + QStringLiteral(" b"))))
        << r.errorString().toStdString();
    EXPECT_EQ(describe(d), QStringLiteral("a [img 20x20] b"));
    QString name;
    // The image fragment's name is the URL under which the decoded picture was added to the
    // document as a resource.
    for (auto it = d.begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat())
            name = it.fragment().charFormat().toImageFormat().name();
    }
    const QVariant res = d.resource(QTextDocument::ImageResource, QUrl(name));
    EXPECT_EQ(res.value<QImage>().size(), QSize(16, 16));

    QByteArray jpeg;
    {
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        image.convertToFormat(QImage::Format_RGB32).save(&b, "JPEG");
    }
    // The same reader reads again: only the JPEG picture is described afterwards, so read replaces
    // the earlier content, and with no goal size the picture shows at its own size.
    ASSERT_TRUE(r.read(doc(QStringLiteral("{\\pict\\jpegblip ") +
                           QString::fromLatin1(jpeg.toHex()) + QStringLiteral("}"))));
    EXPECT_EQ(describe(d), QStringLiteral("[img 16x16]"));

    // A picture larger than the limit on each side is not decoded.
    QImage wide(RtfReader::kMaxPictureSide + 1, 1, QImage::Format_Mono);
    wide.fill(0);
    const QString huge = RtfWriter::pictureGroup(wide);
    EXPECT_FALSE(r.read(doc(huge + QStringLiteral("x"))));
    EXPECT_EQ(d.toPlainText(), QStringLiteral("x"));

    QByteArray pngData;
    {
        QBuffer b(&pngData);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
    }
    const QString hex = QString::fromLatin1(pngData.toHex());
    // A goal size whose scaled value does not fit 32 bits is held at the limit.
    ASSERT_TRUE(r.read(doc(QStringLiteral("{\\pict\\pngblip\\picwgoal450000000\\pichgoal2147483647"
                                          "\\picscaley1000 ") +
                           hex + QStringLiteral("}"))));
    EXPECT_EQ(describe(d), QStringLiteral("[img %1x%1]").arg(RtfReader::kMaxPictureSide));

    // A picture that is the document's own group takes the document's format, and the
    // document ends with it.
    const QString whole =
        QStringLiteral("{\\rtf1\\ansi\\fs17\\pict\\pngblip ") + hex + QStringLiteral("}");
    // The picture sits directly in the \rtf1 group, so it takes \fs17 from it, shown as 8.5
    // points, and its closing brace ends the document; text after that is an error with the exact
    // message checked below.
    ASSERT_TRUE(r.read(whole)) << r.errorString().toStdString();
    EXPECT_EQ(describe(d), QStringLiteral("[img 16x16]"));
    const QTextFragment picture = d.begin().begin().fragment();
    EXPECT_DOUBLE_EQ(picture.charFormat().fontPointSize(), 8.5);
    EXPECT_FALSE(r.read(whole + QStringLiteral("x")));
    EXPECT_EQ(r.errorString(), QStringLiteral("text after the end of the document"));
}

TEST(RtfReader, ReadsPieceByPieceAsIfReadWhole) {
    // The pieces cut the text at awkward points: after \cf0 the next piece's '1' carries on the
    // same control word, a hex escape stands alone, and one closing brace comes too early.
    const QStringList pieces = {
        Head,
        QStringLiteral(" \\cf2 \\highlight1 one\\cf0\\highlight0\\par\r\n "),
        QStringLiteral("\\cf3 two\\cf0"), // ends inside a control word
        QStringLiteral("1 \\b three\\par\r\n"),
        QStringLiteral("\\'c1"),
        QStringLiteral("}"), // too many: the document stays open
        QStringLiteral("end"),
    };
    QTextDocument d;
    RtfReader r(&d);
    r.reset();
    QString whole;
    bool allOk = true;
    for (const QString& p : pieces) {
        // r.append comes before && so every piece is appended even after one is refused; allOk
        // collects whether any was.
        allOk = r.append(p) && allOk;
        whole += p;
    }
    EXPECT_FALSE(allOk); // the extra brace is reported
    QTextDocument w;
    RtfReader rw(&w);
    // For the whole reading the early brace is moved to the end, giving one well-formed document
    // to compare the piecewise result with.
    rw.read(whole.replace(QStringLiteral("\\'c1}"), QStringLiteral("\\'c1")) + QStringLiteral("}"));
    EXPECT_EQ(describe(d), describe(w));
    // length counts the characters added, which is characterCount less the final paragraph
    // separator that QTextDocument counts.
    EXPECT_EQ(r.length(), d.characterCount() - 1);

    // A counting reader adds nothing and counts a waiting paragraph break.
    RtfReader counter;
    // A reader made without a document only counts: after "ab\par" its length is 3, the two
    // letters plus the waiting break, and depth 1 is the still-open \rtf1 group.
    counter.append(Head);
    counter.append(QStringLiteral("ab\\par\r\n"));
    EXPECT_TRUE(counter.hasPendingBreak());
    EXPECT_EQ(counter.length(), 3);
    EXPECT_EQ(counter.depth(), 1);
}

TEST(RtfReader, MarksGiveTheLengthsAReadingSplitThereWouldGive) {
    // Each row: pieces appended one after another; every "|" in a piece is a mark there. A
    // second reader reads the same text split at the marks, and its lengths must agree.
    struct Case {
        QStringList pieces;
        const char* what;
    };
    const QString picture = RtfWriter::pictureGroup(smiley(4));
    const Case cases[] = {
        {{QStringLiteral(" \\cf2 one\\par\r\n| \\cf3 two\\par\r\n| ")}, "line ends"},
        {{QStringLiteral("a\\pa|r\r\nb")}, "a mark inside a control word"},
        {{QStringLiteral("x\\'e|1y|")}, "a mark inside a hex escape"},
        {{QStringLiteral("\\bin4 ab|cdz|")}, "a mark inside raw bytes"},
        {{QStringLiteral("p ") + picture.left(20) + QStringLiteral("|") + picture.mid(20) +
          QStringLiteral(" q|")},
         "a mark inside a picture"},
        {{QStringLiteral("a\\par\r\n\\c"), QStringLiteral("f3| b\\par|")},
         "a control word carried over from the piece before"},
        {{QStringLiteral("{\\*\\x| hidden}| shown|")}, "a mark inside a skipped destination"},
    };
    for (const Case& c : cases) {
        QTextDocument d;
        RtfReader marked(&d);
        marked.append(Head);
        QTextDocument e;
        RtfReader split(&e);
        split.append(Head);
        for (const QString& piece : c.pieces) {
            std::vector<qsizetype> marks;
            QString text;
            // Each '|' is removed and its offset in the remaining text recorded: "x\'e|1y|" gives
            // the text x\'e1y with marks at 4 and 6.
            for (const QChar ch : piece) {
                if (ch == QLatin1Char('|'))
                    marks.push_back(text.size());
                else
                    text += ch;
            }
            // lengths starts at -1, so a mark the reader leaves unfilled shows up as a mismatch.
            std::vector<qsizetype> lengths(marks.size(), -1);
            // One call must report, for each mark, the length the reader would have after being
            // fed the text only up to that mark.
            const bool ok = marked.append(text, marks, lengths);
            qsizetype from = 0;
            bool splitOk = true;
            for (size_t i = 0; i < marks.size(); ++i) {
                // The second reader is fed exactly the spans between marks, so its length after
                // each span is the figure the mark must match.
                splitOk = split.append(QStringView(text).mid(from, marks[i] - from)) && splitOk;
                from = marks[i];
                EXPECT_EQ(lengths[i], split.length()) << c.what << ", mark " << i;
            }
            splitOk = split.append(QStringView(text).mid(from)) && splitOk;
            // Both readers must also agree on whether the text was accepted.
            EXPECT_EQ(ok, splitOk) << c.what;
        }
        EXPECT_EQ(marked.length(), split.length()) << c.what;
        EXPECT_EQ(describe(d), describe(e)) << c.what;
    }
}

// Pictures met again are taken from what the same text gave before: each must show what a
// reader meeting it for the first time shows, also when a text only begins the same, is broken
// over lines, or stops half a byte short.
TEST(RtfReader, APictureMetAgainShowsWhatItsTextSays) {
    // The PNG bytes of an image as hex, the form a \pngblip group carries.
    const auto hexOf = [](const QImage& image) {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
        return QString::fromLatin1(bytes.toHex());
    };
    const QString small = hexOf(smiley(8));
    QString broken = small;
    // The same hex with a line break in the middle, which must read like the unbroken text.
    broken.insert(small.size() / 2, QStringLiteral("\r\n"));
    // Texts sharing their start with the 8x8 picture: line-broken, one digit short, half a byte
    // longer and a whole byte longer; the 12x12 picture sits between them, and the outer loop
    // meets every text a second time.
    const QStringList texts = {small,
                               hexOf(smiley(12)),
                               broken,
                               small.left(small.size() - 1),
                               small + QStringLiteral("0"),
                               small + QStringLiteral("00"),
                               small};
    QTextDocument seen;
    RtfReader again(&seen);
    again.append(Head);
    QTextDocument fresh;
    for (int round = 0; round < 2; ++round) {
        for (const QString& hex : texts) {
            const QString group = QStringLiteral("{\\pict\\pngblip ") + hex + QStringLiteral("}-");
            again.append(group);
            // A new reader for each group, writing into fresh, has met no picture before; the
            // reader with history must describe the same.
            RtfReader first(&fresh); // nothing met before
            first.append(Head);
            first.append(group);
        }
    }
    EXPECT_EQ(describe(seen), describe(fresh));
    // The first three groups must show the 8x8, the 12x12 and the line-broken 8x8 picture each at
    // its own size.
    EXPECT_TRUE(describe(seen).startsWith(QStringLiteral("[img 8x8]-[img 12x12]-[img 8x8]-")))
        << describe(seen).toStdString();
}

TEST(RtfReader, TakesNewTablesWithoutRereadingText) {
    QTextDocument d;
    RtfReader r(&d);
    r.append(Head);
    r.append(QStringLiteral("\\cf2 a"));
    // The new tables change colour entry 2 from navy to green. 'a' keeps its navy, while 'b',
    // appended afterwards, takes the new entry 2 under the \cf2 still in force.
    ASSERT_TRUE(r.takeTables(QString(Head).replace(QStringLiteral("\\red0 \\green0\\blue128"),
                                                   QStringLiteral("\\red0 \\green128\\blue0"))));
    r.append(QStringLiteral("b"));
    EXPECT_EQ(describe(d), QStringLiteral("[c#000080]a[c#008000]b"));
}

TEST(RtfWriter, SelectionRoundTripsThroughTheReader) {
    QTextDocument d;
    RtfReader r(&d);
    const QString body = QStringLiteral("\\cf2 \\highlight1 \\b b\\b0 \\i i\\i0 \\ul u\\ul0 "
                                        "\\strike s\\strike0 \\'e1\\u8364?\\{x\\}\\cf0"
                                        "\\highlight0\\par\r\nsecond ") +
                         RtfWriter::pictureGroup(smiley(8)) + QStringLiteral(" end");
    ASSERT_TRUE(r.read(doc(body))) << r.errorString().toStdString();
    QTextCursor all(&d);
    all.select(QTextCursor::Document);
    QTextDocument copy;
    RtfReader back(&copy);
    // selection writes the whole document back as RTF, and reading that must give the same
    // describe text.
    const QString written = RtfWriter::selection(all);
    ASSERT_TRUE(back.read(written)) << back.errorString().toStdString();
    EXPECT_EQ(describe(copy), describe(d));
    // Every fragment carries the colour and highlight set by \cf2 and \highlight1 until \cf0 and
    // \highlight0, so the tags repeat after each style.
    EXPECT_EQ(describe(d),
              QString::fromUtf8("[b][c#000080][h#ffffff]b[i][c#000080][h#ffffff]i[u][c#000080]"
                                "[h#ffffff]u[s][c#000080][h#ffffff]s[c#000080][h#ffffff]"
                                "\xce\xb1\xe2\x82\xac{x}|second [img 8x8] end"));

    // Part of one paragraph.
    QTextCursor part(&d);
    // Position 0 holds the bold 'b', so positions 1 to 3 select just the 'i' and 'u' fragments.
    part.setPosition(1);
    part.setPosition(3, QTextCursor::KeepAnchor);
    ASSERT_TRUE(back.read(RtfWriter::selection(part)));
    EXPECT_EQ(describe(copy), QStringLiteral("[i][c#000080][h#ffffff]i[u][c#000080][h#ffffff]u"));
}

TEST(RtfWriter, EscapesTextSoItCannotFormRtf) {
    EXPECT_EQ(RtfWriter::escapeText(QStringLiteral("a\\b{c}")), QStringLiteral("a\\\\b\\{c\\}"));
    EXPECT_EQ(RtfWriter::escapeText(QString::fromUtf8("\xce\xb1\xc3\xa9")),
              QStringLiteral("\\'e1\\u233?"));
    EXPECT_EQ(RtfWriter::escapeText(QString::fromUtf8("\xf0\x9f\x98\x80")),
              QStringLiteral("\\u-10179?\\u-8704?"));
}

TEST(RtfReader, ControlCharactersAreNoTextInAnyForm) {
    // Raw, as \'hh or as \uN: a control character other than a tab never reaches the text, so
    // what the writer makes of a document reads back the same.
    QTextDocument d;
    RtfReader reader(&d);
    ASSERT_TRUE(reader.read(QStringLiteral("{\\rtf1 a\x15\\'15\\u21?b\\'09c\\u9?d}")));
    EXPECT_EQ(d.toPlainText(), QStringLiteral("ab\tc\td"));
}
