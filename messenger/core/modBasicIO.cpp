/*
 * Path splitting, number formatting and parsing, and case helpers. The three case functions share
 * properCase, which maps each character to upper or lower case depending on whether the previous
 * character was white space or NUL.
 */
#include "messenger/core/modBasicIO.h"

#include <QLocale>

namespace telvora::modBasicIO {

namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool startsWord(QChar previous) {
    const char16_t u = previous.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' ||
           u == 0;
}

QChar asciiUpper(QChar c) {
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
}

QChar asciiLower(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
}

template <typename Upper, typename Lower>
QString properCase(const QString& text, Upper upper, Lower lower) {
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        out += wordStart ? upper(c) : lower(c);
        wordStart = startsWord(c);
    }
    return out;
}

} // namespace

QString FormatBit(qint32 bytes) {
    static const char* const Units[] = {" Kb", " Mb", " Gb"};
    if (bytes <= 1024)
        return QString::number(bytes) + QStringLiteral(" b");
    double x = bytes;
    int unit = -1;
    // Greater than, not greater or equal: 1048576 stays "1024.00 Kb".
    while (x > 1024 && unit < 2) {
        x /= 1024;
        ++unit;
    }
    return QLocale().toString(x, 'f', 2) + QLatin1String(Units[unit]);
}

QString SplitFile(const QString& path, int part) {
    qsizetype last = -1;
    qsizetype first = -1;
    // Records the first and last separator of either kind. For "C:\dir\file.txt", first is 2 and
    // last is 6, giving "file.txt", "C:\dir\", "C:" and "txt" for parts 0 to 3.
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isSeparator(path.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Part 3 still runs without a separator: last is -1, so the whole path is taken as the name.
    if (last < 0 && part != 3)
        return path;
    const QString name = path.mid(last + 1);
    switch (part) {
    case 0:
        return name;
    case 1:
        return path.left(last + 1);
    case 2:
        return path.left(first);
    case 3: {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return dot < 0 ? name : name.mid(dot + 1);
    }
    default:
        return QString();
    }
}

QString FixPath(const QString& path) {
    if (!path.isEmpty() && isSeparator(path.back()))
        return path;
    return path + QLatin1Char('/');
}

QString ProperCase(const QString& text) {
    return properCase(
        text, [](QChar c) { return c.toUpper(); }, [](QChar c) { return c.toLower(); });
}

QString ProperCaseAscii(const QString& text) {
    return properCase(text, asciiUpper, asciiLower);
}

QString IrcNameKey(const QString& name) {
    // Lower for both mappings, so every ASCII letter folds to lower case whatever its position.
    return properCase(name, asciiLower, asciiLower);
}

bool SameIrcName(const QString& a, const QString& b) {
    return IrcNameKey(a) == IrcNameKey(b);
}

double LeadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const qsizetype digits = i;
    // isDigit also accepts non-ASCII digits; the code-unit check limits the number to 0 to 9.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    bool any = i > digits;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        const qsizetype fraction = ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
            ++i;
        any = any || i > fraction;
    }
    // At least one digit is needed: "-", "." or "+." give 0, while " -12.5kb" gives -12.5.
    if (!any)
        return 0;
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0;
}

} // namespace telvora::modBasicIO
