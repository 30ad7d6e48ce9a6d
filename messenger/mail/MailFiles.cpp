/*
 * Builds and parses the mail folder's text formats: names from hexadecimal mail numbers, body
 * chunks, subjects and outgoing header lines. encodeBody and storedBodyLine work as a pair: a
 * chunk's trailing blank is guarded with "$", and the stored line loses its outer blanks and that
 * "$" before decodeBody joins the lines. All methods are static and share no state.
 */
#include "messenger/mail/MailFiles.h"

#include <QRegularExpression>

namespace telvora {

QString MailFiles::hexNumber(qint32 number) {
    // The unsigned cast gives a negative number its 32-bit pattern, so -1 becomes "FFFFFFFF" and
    // no name holds a minus sign.
    return QString::number(quint32(number), 16).toUpper();
}

QString MailFiles::receivedName(qint32 localId, bool complete) {
    return QLatin1Char('i') + hexNumber(localId) +
           (complete ? QStringLiteral(".tqm") : QStringLiteral(".ml"));
}

QString MailFiles::outgoingName(qint32 number) {
    return QLatin1Char('o') + hexNumber(number) + QStringLiteral(".tqm");
}

bool MailFiles::isReceivedName(const QString& name) {
    // One to eight upper-case digits, exactly what hexNumber can write; a partial ".ml" name does
    // not match.
    static const QRegularExpression form(QStringLiteral("^i[0-9A-F]{1,8}\\.tqm$"));
    return form.match(name).hasMatch();
}

QStringList MailFiles::encodeBody(const QString& text) {
    QString flat = text;
    // CR LF goes first so it becomes one marker rather than two.
    flat.replace(QLatin1String("\r\n"), QLatin1String("[#n]"));
    for (const QChar brk : {QChar(u'\r'), QChar(u'\n'), QChar(0x2028), QChar(0x2029)})
        flat.replace(brk, QLatin1String("[#n]"));
    QStringList chunks;
    qsizetype at = 0;
    while (at < flat.size()) {
        // Whole characters only, up to the length and the byte budget.
        qsizetype length = 0;
        int bytes = 0;
        // A single character needs at most 4 bytes and 2 units, so each pass takes at least one
        // and the outer loop always advances.
        while (at + length < flat.size() && length < ChunkLength) {
            const char16_t u = flat.at(at + length).unicode();
            const bool pair = QChar::isHighSurrogate(u) && at + length + 1 < flat.size() &&
                              flat.at(at + length + 1).isLowSurrogate();
            const int units = pair ? 2 : 1;
            const int size = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
            if (bytes + size > ChunkBytes || length + units > ChunkLength)
                break;
            bytes += size;
            length += units;
        }
        QString chunk = flat.mid(at, length);
        // "ab " becomes "ab $"; storedBodyLine later leaves "ab ", keeping the blank that trimming
        // would otherwise lose.
        if (chunk.endsWith(QLatin1Char(' ')))
            chunk += QLatin1Char('$');
        chunks << chunk;
        at += length;
    }
    return chunks;
}

QString MailFiles::storedBodyLine(const QString& line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && line.at(end - 1) == QLatin1Char(' '))
        --end;
    QString stored = line.mid(begin, end - begin);
    if (stored.endsWith(QLatin1Char('$')))
        stored.chop(1);
    return stored;
}

QString MailFiles::decodeBody(const QStringList& lines, bool* rtf) {
    // Joining first restores a "[#n]" that encodeBody cut across two chunks.
    QString body = lines.join(QString());
    body.replace(QLatin1String("[#n]"), QLatin1String("\r\n"));
    const bool isRtf = body.startsWith(QLatin1String("RTF:"));
    if (isRtf)
        body.remove(0, 4);
    if (rtf)
        *rtf = isRtf;
    return body;
}

MailFiles::Subject MailFiles::subjectOf(const QString& delivered) {
    QString subject = delivered;
    if (subject.endsWith(QLatin1String(":E"))) {
        // Look for the ":" before the hours, from the third-last character toward the start.
        for (qsizetype i = subject.size() - 3; i >= 0; --i) {
            if (subject.at(i) == QLatin1Char(':')) {
                subject.truncate(i);
                break;
            }
        }
    }
    Subject result;
    if (subject.left(7).toUpper() == QLatin1String("URGENT:")) {
        result.text = subject.mid(7);
        result.urgent = true;
    } else {
        result.text = subject;
    }
    return result;
}

QString MailFiles::outgoingHeader(const QString& recipient, int count, bool urgent,
                                  const QString& subject, int expiryHours) {
    QString header = recipient + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ');
    if (urgent)
        header += QLatin1String("Urgent:");
    header += subject;
    if (expiryHours >= 1)
        header += QLatin1Char(':') + QString::number(expiryHours) + QLatin1String(":E");
    return header;
}

MailFiles::Header MailFiles::splitHeader(const QString& line) {
    Header h;
    const qsizetype first = line.indexOf(QLatin1Char(' '));
    // Only the first two blanks split, so rest keeps the subject's own blanks; a line with fewer
    // blanks leaves count or rest empty.
    if (first < 0) {
        h.recipient = line;
        return h;
    }
    h.recipient = line.left(first);
    const qsizetype second = line.indexOf(QLatin1Char(' '), first + 1);
    if (second < 0) {
        h.count = line.mid(first + 1);
        return h;
    }
    h.count = line.mid(first + 1, second - first - 1);
    h.rest = line.mid(second + 1);
    return h;
}

} // namespace telvora
