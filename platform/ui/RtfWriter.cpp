/*
 * Builds RTF from a QTextDocument selection. RtfWriter::selection walks the blocks and fragments
 * that overlap the selection and passes text, pictures and paragraph breaks to a SelectionWriter.
 * The SelectionWriter gathers a font table, a colour table and a body, and wraps them into a whole
 * document only at the end. Formatting codes are written only where a run's format differs from
 * the last one written, which RunState keeps track of. Text passes through appendEscaped, and
 * pictures become PNG hex inside a \pict group.
 */
#include "platform/ui/RtfWriter.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include "platform/ui/Cp1253.h"

namespace platform::ui {

namespace {

const QString Crlf = QStringLiteral("\r\n");

// Twips at 96 dots an inch.
constexpr int kTwipsPerPixel = 15;

// The formatting last written into the body. Font and size start at -1, which no real run has, so
// the first run always writes \f and \fs. Colours start at 0, the colour table's empty first entry
// (the default colour), so a run without a brush writes no \cf or \highlight.
struct RunState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;
    int halfPoints = -1;
    int fore = 0;
    int back = 0;
};

class SelectionWriter {
public:
    explicit SelectionWriter(const QTextDocument* document) : m_document(document) {}

    // Empty text adds nothing, not even format codes.
    void text(const QString& text, const QTextCharFormat& format) {
        if (text.isEmpty())
            return;
        switchTo(format);
        m_body += RtfWriter::escapeText(text);
    }

    // The image is the document's resource named by the format, taken as a QImage or converted
    // from a QPixmap. When neither gives an image, the picture is left out. An unset width or
    // height reaches pictureGroup as 0, which then uses the image's own size.
    void image(const QTextImageFormat& format) {
        const QVariant resource =
            m_document->resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image;
        if (resource.canConvert<QImage>())
            image = resource.value<QImage>();
        if (image.isNull() && resource.canConvert<QPixmap>())
            image = resource.value<QPixmap>().toImage();
        if (image.isNull())
            return;
        m_body += RtfWriter::pictureGroup(image, int(format.width()), int(format.height()));
    }

    void paragraph() { m_body += QStringLiteral("\\par") + Crlf; }

    // The tables are written last because switchTo fills them while the body grows. With nothing
    // selected, the result is the header with empty tables and a single \par.
    QString document() const {
        // \ansicpg1253 and \fcharset161 name the Greek code page that the \'hh bytes from
        // appendEscaped belong to.
        QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1253\\deff0{\\fonttbl");
        for (int i = 0; i < m_fonts.size(); ++i)
            out += QStringLiteral("{\\f%1\\fnil\\fcharset161 %2;}")
                       .arg(i)
                       .arg(RtfWriter::escapeText(m_fonts.at(i)));
        // The colour table opens with an empty entry, so index 0 stands for the default colour and
        // colourIndex returns the table position plus one.
        out += QStringLiteral("}") + Crlf + QStringLiteral("{\\colortbl ;");
        for (const QColor& c : m_colours)
            out += QStringLiteral("\\red%1\\green%2\\blue%3;")
                       .arg(c.red())
                       .arg(c.green())
                       .arg(c.blue());
        out += QStringLiteral("}") + Crlf + QStringLiteral("\\viewkind4\\uc1\\pard ");
        out += m_body;
        out += QStringLiteral("\\par") + Crlf + QStringLiteral("}") + Crlf;
        return out;
    }

private:
    int fontIndex(const QString& family) {
        int i = m_fonts.indexOf(family);
        if (i < 0) {
            m_fonts.append(family);
            i = int(m_fonts.size()) - 1;
        }
        return i;
    }

    // Colours are compared after toRgb, so equal colours share one entry. For example, the first
    // colour met, say red, becomes \cf1.
    int colourIndex(const QBrush& brush) {
        if (brush.style() == Qt::NoBrush)
            return 0;
        const QColor c = brush.color().toRgb();
        int i = m_colours.indexOf(c);
        if (i < 0) {
            m_colours.append(c);
            i = int(m_colours.size()) - 1;
        }
        return i + 1;
    }

    // Writes only the codes that differ from m_state. The size is rounded to half points: 10.5
    // points gives 21, so \fs21; qMax keeps it at least 2. Any weight from QFont::Bold up counts
    // as bold.
    void switchTo(const QTextCharFormat& f) {
        const QStringList families = f.fontFamilies().toStringList();
        const QString family =
            families.isEmpty() ? m_document->defaultFont().family() : families.first();
        const int font = fontIndex(family);
        const qreal points =
            f.fontPointSize() > 0 ? f.fontPointSize() : m_document->defaultFont().pointSizeF();
        const int halfPoints = qMax(2, qRound(points * 2));
        const bool bold = f.fontWeight() >= QFont::Bold;
        QString codes;
        if (font != m_state.font)
            codes += QStringLiteral("\\f%1").arg(font);
        if (halfPoints != m_state.halfPoints)
            codes += QStringLiteral("\\fs%1").arg(halfPoints);
        if (bold != m_state.bold)
            codes += bold ? QStringLiteral("\\b") : QStringLiteral("\\b0");
        if (f.fontItalic() != m_state.italic)
            codes += f.fontItalic() ? QStringLiteral("\\i") : QStringLiteral("\\i0");
        if (f.fontUnderline() != m_state.underline)
            codes += f.fontUnderline() ? QStringLiteral("\\ul") : QStringLiteral("\\ulnone");
        if (f.fontStrikeOut() != m_state.strike)
            codes += f.fontStrikeOut() ? QStringLiteral("\\strike") : QStringLiteral("\\strike0");
        const int fore = colourIndex(f.foreground());
        const int back = colourIndex(f.background());
        if (fore != m_state.fore)
            codes += QStringLiteral("\\cf%1").arg(fore);
        if (back != m_state.back)
            codes += QStringLiteral("\\highlight%1").arg(back);
        m_state = {
            bold, f.fontItalic(), f.fontUnderline(), f.fontStrikeOut(), font, halfPoints, fore,
            back};
        // The space ends the last control word, so text that starts with a letter or digit is not
        // read as part of it.
        if (!codes.isEmpty())
            m_body += codes + QLatin1Char(' ');
    }

    const QTextDocument* m_document;
    QStringList m_fonts;
    QList<QColor> m_colours;
    RunState m_state;
    QString m_body;
};

} // namespace

QString RtfWriter::escapeText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

// `plain` marks where the pending run of unescaped characters begins, and each character that
// needs escaping first flushes that run. For example, "a{b" gives "a", then "\{", then "b" at the
// end. A negative result from Cp1253::fromUnicode means the character has no byte in the code
// page.
void RtfWriter::appendEscaped(QString& out, QStringView text) {
    // Runs of characters that stand as they are go in whole: a chat line is mostly those.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80 && u != '\\' && u != '{' && u != '}')
            continue;
        out += text.mid(plain, i - plain);
        plain = i + 1;
        if (u < 0x80) {
            out += QLatin1Char('\\');
            out += QChar(u);
        } else if (const int byte = Cp1253::fromUnicode(QChar(u)); byte >= 0) {
            static constexpr char Hex[] = "0123456789abcdef";
            const char16_t escape[4] = {u'\\', u'\'', char16_t(Hex[byte >> 4]),
                                        char16_t(Hex[byte & 15])};
            out += QStringView(escape, 4);
        } else {
            out += QStringLiteral("\\u") + QString::number(qint16(u)) + QLatin1Char('?');
        }
    }
    out += text.mid(plain);
}

// A null document or empty selection gives an empty document. Each block from the one holding
// `start` through any block beginning at or before `end` is visited. A break goes before every
// block that begins after `start`, so a selection that starts mid-paragraph gets no leading \par.
QString RtfWriter::selection(const QTextCursor& cursor) {
    const QTextDocument* document = cursor.document();
    SelectionWriter w(document);
    if (!document || !cursor.hasSelection())
        return w.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.position() > start)
            w.paragraph();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the selection. A fragment at 10 of length 5 with a selection
            // of 12 to 20 gives from 12 and to 15, so mid(2, 3).
            const int from = qMax(start, fragment.position());
            const int to = qMin(end, fragment.position() + fragment.length());
            if (from >= to)
                continue;
            const QString text = fragment.text().mid(from - fragment.position(), to - from);
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                // An image fragment holds one character per picture, so each selected character
                // writes one picture group.
                for (qsizetype i = 0; i < text.size(); ++i)
                    w.image(format.toImageFormat());
            } else {
                w.text(text, format);
            }
        }
    }
    return w.document();
}

// \picw and \pich give the image's pixel size. The goal sizes give the shown size in twips, 15 to
// a pixel: 100 pixels become 1500.
QString RtfWriter::pictureGroup(const QImage& image, int width, int height) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const int w = width > 0 ? width : image.width();
    const int h = height > 0 ? height : image.height();
    QString out = QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4 ")
                      .arg(image.width())
                      .arg(image.height())
                      .arg(w * kTwipsPerPixel)
                      .arg(h * kTwipsPerPixel);
    const QByteArray hex = png.toHex();
    // The hex is split into lines of 128 digits, with CRLF between lines and none before the
    // first.
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += (i > 0 ? Crlf : QString()) + QString::fromLatin1(hex.mid(i, 128));
    out += QLatin1Char('}');
    return out;
}

} // namespace platform::ui
