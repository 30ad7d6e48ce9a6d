#include "messenger/irc/IRCTextSplit.h"

namespace telvora {

namespace {

constexpr char16_t ColourCode = 3;

bool isDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Code units and UTF-8 bytes of the character at i. A lone surrogate goes out as a
// replacement character: three bytes.
void measure(const QString& text, qsizetype i, int& units, int& bytes) {
    const char16_t c = text.at(i).unicode();
    units = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text.at(i + 1).unicode())) {
        units = 2;
        bytes = 4;
    } else if (c < 0x80) {
        bytes = 1;
    } else if (c < 0x800) {
        bytes = 2;
    } else {
        bytes = 3;
    }
}

// The end of a colour code that starts at `start`: up to two digits, then a comma and up to
// two more digits when a digit follows the comma (the form other clients read).
qsizetype colourCodeEnd(const QString& text, qsizetype start) {
    const qsizetype n = text.size();
    qsizetype i = start + 1;
    auto digits = [&] {
        for (int k = 0; k < 2 && i < n && isDigit(text.at(i)); ++k)
            ++i;
    };
    const qsizetype before = i;
    digits();
    if (i > before && i + 1 < n && text.at(i) == QLatin1Char(',') && isDigit(text.at(i + 1))) {
        ++i;
        digits();
    }
    return i;
}

// A cut at `cut` moved before a colour code it would fall into, when that leaves a part.
qsizetype outsideColourCode(const QString& text, qsizetype from, qsizetype cut) {
    // A code is at most six units long (Chr(3), 2 digits, comma, 2 digits).
    for (qsizetype j = cut - 1; j > from && j >= cut - 5; --j) {
        if (text.at(j).unicode() == ColourCode)
            return colourCodeEnd(text, j) > cut ? j : cut;
    }
    return cut;
}

} // namespace

int IRCTextSplit::utf8Bytes(QStringView text) {
    int total = 0;
    const QString s = text.toString();
    for (qsizetype i = 0; i < s.size();) {
        int units = 0, bytes = 0;
        measure(s, i, units, bytes);
        total += bytes;
        i += units;
    }
    return total;
}

QStringList IRCTextSplit::split(const QString& text, int roomBytes) {
    QStringList parts;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    do {
        // The longest run of whole characters from pos that fits the room.
        qsizetype end = pos;
        int used = 0;
        while (end < n) {
            int units = 0, bytes = 0;
            measure(text, end, units, bytes);
            if (used + bytes > roomBytes && end > pos)
                break;
            used += bytes;
            end += units;
            if (used >= roomBytes)
                break;
        }
        if (end >= n) {
            parts << text.mid(pos);
            break;
        }
        // A blank in the second half of the run: cut there and leave the blank out. A blank
        // right after the run counts too.
        qsizetype cut = end;
        qsizetype skip = 0;
        for (qsizetype k = end; k > pos && (k - pos) * 2 >= (end - pos); --k) {
            if (text.at(k) == QLatin1Char(' ')) {
                cut = k;
                skip = 1;
                break;
            }
        }
        if (skip == 0)
            cut = outsideColourCode(text, pos, cut);
        parts << text.mid(pos, cut - pos);
        pos = cut + skip;
    } while (pos < n);
    return parts;
}

} // namespace telvora
