/*
 * Converts one IRC line in two passes: fromIrc reads IRC control characters and writes chat
 * markup, and toRtf turns that markup into RTF control words with the text between them escaped.
 * fromIrc tracks the current fore and back ColorBytes and four style flags, and writes a code when
 * one of them changes. toRtf tracks the same flags so it can return closers that end whatever the
 * line left open. Chr(5) is stripped from the input first, so the text cannot carry codes of its
 * own into the markup.
 */
#include "messenger/chat/ChatMarkup.h"

#include "platform/ui/RtfWriter.h"

namespace telvora {

namespace {

constexpr char16_t Bold = 2;
constexpr char16_t Underline = 31;
constexpr char16_t Strike = 29;
constexpr char16_t Italic = 22;
constexpr char16_t Plain = 15;
constexpr char16_t Swap = 28;
constexpr char16_t Colour = 3;

bool isDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool startsAddress(const QString& s, qsizetype i) {
    // Most characters start neither word: look at the first letter before comparing.
    const char16_t c = s.at(i).unicode() | 0x20;
    if (c != u'h' && c != u'f')
        return false;
    return QStringView(s).mid(i, 5).compare(u"HTTP:", Qt::CaseInsensitive) == 0 ||
           QStringView(s).mid(i, 4).compare(u"FTP:", Qt::CaseInsensitive) == 0;
}

void appendCode(QString& out, char16_t letter, char16_t argument) {
    // The argument goes in as a raw character, so ColorByte 14 becomes Chr(14), not the digits
    // "14".
    const char16_t c[3] = {ChatMarkup::Code, letter, argument};
    out += QStringView(c, 3);
}

// "\cf" or "\highlight", the number and a space, without a string for the number.
void appendColour(QString& out, QLatin1StringView word, int number) {
    // Ten decimal digits cover any unsigned 32-bit value, so twelve slots are enough.
    char16_t digits[12];
    int n = 0;
    unsigned v = unsigned(qAbs(number));
    // Digits come out lowest first and are written back in reverse: 15 yields "5" then "1" and is
    // written "\cf15 "; the do/while writes "0" for zero.
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    out += word;
    if (number < 0)
        out += QLatin1Char('-');
    while (n > 0)
        out += QChar(digits[--n]);
    out += QLatin1Char(' ');
}

// A colour number plus 2 as a ColorByte, or -1 when it does not fit one.
int colorByte(const QString& digits) {
    qint64 value = 0;
    for (const QChar d : digits) {
        // Stopping once the value passes 255 keeps a long run of digits from overflowing; an empty
        // run gives 0 and so ColorByte 2.
        value = value * 10 + (d.unicode() - '0');
        if (value > 255)
            return -1;
    }
    // "04" gives 6; "254" is refused here because 256 is no ColorByte, and "300" is refused inside
    // the loop.
    return value + 2 > 255 ? -1 : int(value + 2);
}

} // namespace

QString ChatMarkup::code(char16_t letter, char16_t argument) {
    const QChar c[3] = {QChar(Code), QChar(letter), QChar(argument)};
    return QString(c, 3);
}

QString ChatMarkup::fromIrc(const QString& text, quint8 foreColor, quint8 backColor) {
    QString s = text;
    // All indices below are into this stripped copy, not into the caller's text.
    s.remove(QChar(Code));
    int fore = foreColor;
    int back = backColor;
    bool bold = false, underline = false, strike = false, italic = false;
    QString out;
    out.reserve(s.size() + 32);
    // Both colours are written first, so each line's markup sets them from its start.
    appendCode(out, u'F', char16_t(fore));
    appendCode(out, u'H', char16_t(back));
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Each toggle writes the upper-case letter when the style turns on and the lower-case one when
    // it turns off, with a space as argument.
    auto flip = [&](bool& flag, char16_t on, char16_t off) {
        flag = !flag;
        appendCode(out, flag ? on : off, u' ');
    };
    while (i < n) {
        const char16_t c = s.at(i).unicode();
        if (c == Bold) {
            flip(bold, u'B', u'b');
        } else if (c == Underline) {
            flip(underline, u'U', u'u');
        } else if (c == Strike) {
            flip(strike, u'S', u's');
        } else if (c == Italic) {
            flip(italic, u'I', u'i');
        } else if (c == Plain) {
            // Plain restores only the two colours; bold, underline, strike-through and italic keep
            // their state.
            fore = foreColor;
            back = backColor;
            appendCode(out, u'H', char16_t(back));
            appendCode(out, u'F', char16_t(fore));
        } else if (c == Swap) {
            // A back colour of 255 would make a fore colour that no ColorByte holds.
            if (back < 255) {
                // Traced: fore 6 and back 3 become fore 4 and back 5. The swap also ends bold,
                // italic and underline, but leaves strike-through as it is.
                const int newBack = fore == 0 ? 0 : fore - 1;
                fore = back + 1;
                back = newBack;
                appendCode(out, u'F', char16_t(fore));
                appendCode(out, u'H', char16_t(back));
                if (bold) {
                    appendCode(out, u'b', u' ');
                    bold = false;
                }
                if (italic) {
                    appendCode(out, u'i', u' ');
                    italic = false;
                }
                if (underline) {
                    appendCode(out, u'u', u' ');
                    underline = false;
                }
            }
        } else if (startsAddress(s, i)) {
            const int rememberedFore = fore;
            const bool rememberedUnderline = underline;
            appendCode(out, u'F', LinkColor);
            appendCode(out, u'U', u' ');
            qsizetype j = i;
            // The address runs to the next white space and is copied as it stands, so control
            // characters inside it are not read as IRC codes.
            while (j < n && !s.at(j).isSpace())
                ++j;
            out += QStringView(s).mid(i, j - i);
            // After the address the fore colour and underline return to what they were; a code is
            // written only where the link changed them.
            if (rememberedFore != LinkColor)
                appendCode(out, u'F', char16_t(rememberedFore));
            if (!rememberedUnderline)
                appendCode(out, u'u', u' ');
            // i already points past the address, so the loop's ++i is skipped.
            i = j;
            continue;
        } else if (c == Colour && i + 1 < n && !isDigit(s.at(i + 1)) &&
                   s.at(i + 1) != QLatin1Char(',')) {
            // A bare colour code ends the colours, as other clients write it: the line's own
            // colours again (a white fore colour would vanish on the white view).
            fore = foreColor;
            back = backColor;
            appendCode(out, u'H', char16_t(back));
            appendCode(out, u'F', char16_t(fore));
        } else if (c == Colour) {
            QString number;
            bool readingBack = false;
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n) {
                    // Digits at the end of the line change nothing.
                    i = j;
                    break;
                }
                const QChar ch = s.at(j);
                // Traced for "4,2x": the comma sets fore to ColorByte 6, the digit after it starts
                // the back number, and at "x" back becomes 4; i is left on "x", which the next
                // pass writes as text.
                if (ch == QLatin1Char(',')) {
                    // A comma straight after Chr(3) reads the empty number as 0, so fore becomes
                    // ColorByte 2.
                    const int value = colorByte(number);
                    if (readingBack) {
                        if (value >= 0) {
                            back = value;
                            appendCode(out, u'H', char16_t(back));
                        }
                        // A second comma ends the back colour; i stays on that comma, which the
                        // next pass writes as text.
                        i = j;
                        break;
                    }
                    if (value >= 0) {
                        fore = value;
                        appendCode(out, u'F', char16_t(fore));
                    }
                    // The leading "0" does not change the back value; when no digit follows the
                    // comma, i stays on the comma and it is written as text.
                    number = QStringLiteral("0");
                    if (j + 1 < n && isDigit(s.at(j + 1))) {
                        readingBack = true;
                        ++j;
                        continue;
                    }
                    i = j;
                    break;
                }
                if (isDigit(ch)) {
                    number += ch;
                    ++j;
                    continue;
                }
                // Any other character ends the number; a refused value changes nothing, and i
                // stays on the character so it is read again as text.
                const int value = colorByte(number);
                if (value >= 0) {
                    if (readingBack) {
                        back = value;
                        appendCode(out, u'H', char16_t(back));
                    } else {
                        fore = value;
                        appendCode(out, u'F', char16_t(fore));
                    }
                }
                i = j;
                break;
            }
            continue;
        } else {
            out += QChar(c);
        }
        ++i;
    }
    return out;
}

ChatMarkup::Rtf ChatMarkup::toRtf(const QString& markup) {
    Rtf r;
    r.text.reserve(markup.size() + 64);
    bool bold = false, italic = false, underline = false, strike = false, fore = false,
         back = false;
    const qsizetype n = markup.size();
    // Plain characters are not copied one by one: plainStart marks where the current run began,
    // and each run is escaped in one piece when a code or the end is reached.
    qsizetype plainStart = 0;
    auto flushPlain = [&](qsizetype end) {
        if (end > plainStart)
            platform::ui::RtfWriter::appendEscaped(
                r.text, QStringView(markup).mid(plainStart, end - plainStart));
    };
    qsizetype i = 0;
    while (i < n) {
        if (markup.at(i).unicode() != Code) {
            ++i;
            continue;
        }
        flushPlain(i);
        // Fewer than three characters remain: the partial code and anything after it are left out,
        // and only a missing colour argument marks the line incomplete, since style codes ignore
        // theirs.
        if (i + 2 >= n) {
            // A code cut short at the end of the line: colours need their argument.
            const char16_t letter = i + 1 < n ? markup.at(i + 1).unicode() : 0;
            if (letter == u'F' || letter == u'H')
                r.complete = false;
            plainStart = n;
            break;
        }
        const char16_t letter = markup.at(i + 1).unicode();
        const int argument = markup.at(i + 2).unicode();
        switch (letter) {
        case u'B':
            r.text += QStringLiteral("\\b ");
            bold = true;
            break;
        case u'b':
            r.text += QStringLiteral("\\b0 ");
            bold = false;
            break;
        case u'I':
            r.text += QStringLiteral("\\i ");
            italic = true;
            break;
        case u'i':
            r.text += QStringLiteral("\\i0 ");
            italic = false;
            break;
        case u'U':
            r.text += QStringLiteral("\\ul ");
            underline = true;
            break;
        case u'u':
            r.text += QStringLiteral("\\ul0 ");
            underline = false;
            break;
        case u'S':
            r.text += QStringLiteral("\\strike ");
            strike = true;
            break;
        case u's':
            r.text += QStringLiteral("\\strike0 ");
            strike = false;
            break;
        case u'F':
            // The RTF index is the ColorByte minus 1; ColorByte 1 gives \cf0 here and \highlight0
            // below, the default, which is why it sets no flag for a closer.
            appendColour(r.text, QLatin1StringView("\\cf"), argument - 1);
            fore = argument != 1;
            break;
        case u'H':
            appendColour(r.text, QLatin1StringView("\\highlight"), argument - 1);
            back = argument != 1;
            break;
        default:
            break; // an unknown code vanishes
        }
        // Every code, known or not, is three characters long.
        i += 3;
        plainStart = i;
    }
    flushPlain(n);
    // Closers end each style still on, in this fixed order, so the line does not hand its styles
    // to whatever follows it.
    if (bold)
        r.closers += QStringLiteral("\\b0");
    if (italic)
        r.closers += QStringLiteral("\\i0");
    if (underline)
        r.closers += QStringLiteral("\\ul0");
    if (strike)
        r.closers += QStringLiteral("\\strike0");
    if (fore)
        r.closers += QStringLiteral("\\cf0");
    if (back)
        r.closers += QStringLiteral("\\highlight0");
    return r;
}

} // namespace telvora
