#include "messenger/core/modEmotions.h"

#include <cstdio>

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
void replaceAfterSpaces(QString& s, const QString& needle, const QString& replacement) {
    const QStringView code = QStringView(needle).mid(1);
    QString out;
    qsizetype copied = 0;
    qsizetype at = s.indexOf(QLatin1Char(' '));
    while (at >= 0 && at + needle.size() <= s.size()) {
        if (QStringView(s).mid(at + 1, code.size()).compare(code, Qt::CaseInsensitive) == 0) {
            out += QStringView(s).mid(copied, at - copied);
            out += replacement;
            copied = at + needle.size();
            at = s.indexOf(QLatin1Char(' '), copied);
        } else {
            at = s.indexOf(QLatin1Char(' '), at + 1);
        }
    }
    if (copied == 0)
        return;
    out += QStringView(s).mid(copied);
    s = out;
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
        entries.append({needle, line.mid(field + 1).section(Field, 0, 0)});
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
    for (const Entry& e : m_entries) {
        replaceAfterSpaces(s, e.needle, e.replacement);
        if (s.contains(QLatin1Char('[')))
            s.replace(Break, Crlf);
    }
    return s;
}

} // namespace telvora
