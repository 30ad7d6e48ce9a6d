#include "messenger/core/modEmotions.h"

#include <cstdio>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/TextCodec.h"
#include "platform/core/Paths.h"
#include "platform/ui/RtfReader.h"
#include "platform/ui/RtfWriter.h"

// The delivered table lives in the static messenger library: make sure it is linked in.
static void initDeliveredTable() {
    Q_INIT_RESOURCE(EmoticonDefaults);
}

namespace telvora {

namespace {

const QString Separator = QStringLiteral(":=:");
const QString Break = QStringLiteral("[#13]");
const QString Crlf = QStringLiteral("\r\n");
constexpr QChar Field(1);

// Replaces every `needle` (a space and a code) in `s`, compared without regard to case, from the
// left and without overlaps. Only the spaces are visited: a line with a picture in it is long,
// and a search without regard to case over all of it would cost more than the rest of the line.
// Where the spaces of a line stand, each with the two characters behind it case-folded as the
// code comparison folds them (0 past the end): most entries are ruled out at most spaces by
// one comparison of numbers, and the line is searched for spaces once, not once an entry.
struct SpaceMark {
    qsizetype at;
    quint32 key;
};

quint32 folded(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? u + 32 : u;
    return c.toCaseFolded().unicode();
}

quint32 foldedAt(QStringView s, qsizetype i) {
    return i < s.size() ? folded(s[i]) : 0;
}

// Also which first characters follow a space at all (a bit for each, by the character's low six
// bits): most entries are ruled out by that alone, without a look at the spaces.
quint64 findSpaces(QStringView s, std::vector<SpaceMark>& marks) {
    marks.clear();
    quint64 starts = 0;
    // A picture is a long stretch without a space: the search skips it quickly.
    for (qsizetype at = s.indexOf(QLatin1Char(' ')); at >= 0;
         at = s.indexOf(QLatin1Char(' '), at + 1)) {
        const quint32 first = foldedAt(s, at + 1);
        marks.push_back({at, first | foldedAt(s, at + 2) << 16});
        starts |= quint64(1) << (first & 63);
    }
    return starts;
}

// Whether `s` holds the break mark: a scan for its first character first, which most lines
// (and every picture) lack.
bool holdsBreak(const QString& s) {
    return s.contains(QLatin1Char('[')) && s.contains(Break);
}

// Replaces every `needle` (a space and a code) in `s`, compared without regard to case, from the
// left and without overlaps; `marks` are the spaces of `s`. Returns whether anything changed.
struct Needle {
    const QString& needle;
    const QString& replacement;
    quint32 key;
    quint32 keyMask;
};

bool replaceAfterSpaces(QString& s, const std::vector<SpaceMark>& marks, const Needle& e) {
    const QStringView code = QStringView(e.needle).mid(1);
    QString out;
    qsizetype copied = 0;
    for (const SpaceMark& m : marks) {
        if (m.at < copied)
            continue;
        if (m.at + e.needle.size() > s.size())
            break;
        if ((m.key & e.keyMask) != e.key ||
            QStringView(s).mid(m.at + 1, code.size()).compare(code, Qt::CaseInsensitive) != 0)
            continue;
        out += QStringView(s).mid(copied, m.at - copied);
        out += e.replacement;
        copied = m.at + e.needle.size();
    }
    if (copied == 0)
        return false;
    out += QStringView(s).mid(copied);
    s = out;
    return true;
}

// The key of an entry's code. A surrogate folds only together with its partner, so the key
// leaves such a character out rather than rule out a match.
void setKey(QStringView code, quint32& key, quint32& mask) {
    key = 0;
    mask = 0;
    for (qsizetype i = 0; i < 2 && i < code.size(); ++i) {
        if (code[i].isSurrogate())
            break;
        key |= folded(code[i]) << (16 * i);
        mask |= 0xFFFFu << (16 * i);
    }
}

} // namespace

bool modEmotions::isReadableReplacement(const QString& replacement) {
    platform::ui::RtfReader reader;
    if (!reader.append(QStringLiteral("{\\rtf1 ")))
        return false;
    QString rtf = replacement;
    rtf.replace(Break, Crlf);
    // A trailing space ends a control word the replacement may end with. The chat text after
    // the replacement must still be shown: a bare picture or destination would swallow it.
    return reader.append(rtf + QLatin1Char(' ')) && reader.depth() == 1 && reader.readingText();
}

bool modEmotions::seedDefaultFile(const QString& path) {
    initDeliveredTable();
    if (QFileInfo::exists(path))
        return true;
    QFile delivered(deliveredPath());
    if (!delivered.open(QIODevice::ReadOnly))
        return false;
    if (!platform::paths::ensureDir(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(delivered.readAll());
    return out.commit();
}

void modEmotions::LoadEmotions(const QString& path) {
    m_count = 0;
    QFile file(path);
    if (!file.exists())
        throw MessengerError(53, QStringLiteral("File not found: ") + path,
                             QStringLiteral("modEmotions"));
    if (!file.open(QIODevice::ReadOnly))
        throw MessengerError(75, QStringLiteral("Path/File access error: ") + path,
                             QStringLiteral("modEmotions"));
    // Older installations wrote the file in Windows-1253: their Greek codes must still match.
    const QString content = TextCodec::decode(file.readAll());
    file.close();

    QStringList table;
    QList<Entry> entries;
    int skipped = 0;
    QString firstProblem;
    int lineNumber = 0;
    for (QString line : content.split(QLatin1Char('\n'))) {
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        QString problem;
        const qsizetype at = line.indexOf(Separator);
        if (at < 0)
            problem = QStringLiteral("no \":=:\"");
        else if (at == 0)
            problem = QStringLiteral("an empty code");
        else if (line.contains(QChar(1)) || line.contains(QChar(2)))
            problem = QStringLiteral("a control character");
        else if (!isReadableReplacement(line.mid(at + Separator.size()).section(Separator, 0, 0)))
            problem = QStringLiteral("a replacement that is not readable RTF");
        if (!problem.isEmpty()) {
            if (skipped++ == 0)
                firstProblem = QStringLiteral("line %1 has %2").arg(lineNumber).arg(problem);
            continue;
        }
        line.replace(Separator, QString(Field));
        table.append(line);
        const qsizetype field = line.indexOf(Field);
        const QString needle =
            QLatin1Char(' ') + platform::ui::RtfWriter::escapeText(line.left(field));
        Entry entry{needle, line.mid(field + 1).section(Field, 0, 0)};
        setKey(QStringView(needle).mid(1), entry.key, entry.keyMask);
        entries.append(entry);
    }
    if (table.isEmpty() && skipped == 0)
        firstProblem = QStringLiteral("the file holds no emoticons");
    if (!firstProblem.isEmpty()) {
        const QByteArray warning = QStringLiteral("Telvora: %1: %2 line(s) left out; %3\n")
                                       .arg(QFileInfo(path).fileName())
                                       .arg(skipped)
                                       .arg(firstProblem)
                                       .toLocal8Bit();
        std::fputs(warning.constData(), stderr);
    }
    m_table = table;
    m_entries = entries;
    m_count = qint32(table.size());
    m_skipped = skipped;
}

QString modEmotions::ReplaceEmotion(const QString& text) const {
    QString s = QLatin1Char(' ') + text;
    // Entries apply one after another to the line as the one before left it, and each is
    // followed by the replacement of every "[#13]": the line's spaces are found again, and the
    // marks looked for, only once a replacement has changed it.
    std::vector<SpaceMark> marks;
    marks.reserve(256);
    quint64 starts = 0;
    bool marksKnown = false;
    bool breaks = holdsBreak(s);
    for (const Entry& e : m_entries) {
        if (!marksKnown) {
            starts = findSpaces(s, marks);
            marksKnown = true;
        }
        const bool mayStart = !(e.keyMask & 0xFFFF) || (starts >> (e.key & 63) & 1) != 0;
        if (mayStart && replaceAfterSpaces(s, marks, {e.needle, e.replacement, e.key, e.keyMask})) {
            marksKnown = false;
            breaks = holdsBreak(s);
        }
        if (breaks) {
            s.replace(Break, Crlf);
            breaks = false;
            marksKnown = false;
        }
    }
    return s;
}

} // namespace telvora
