/*
 * Opens a received mail for the viewer and writes it back read-marked, building the new line list
 * while parsing: each header line read is copied out, body lines up to the last end mark are
 * copied and collected, and the file is rewritten only when that list differs. The reply helpers
 * derive the recipient, subject and quoted body from a shown mail.
 */
#include "messenger/mail/MailReader.h"

#include <QStringList>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/TextCodec.h"
#include "messenger/mail/MailFiles.h"
#include "messenger/mail/MailListing.h"

namespace telvora {

namespace {

const QString& lineAt(const QStringList& lines, qsizetype index) {
    if (index >= lines.size())
        throw MessengerError(62, QStringLiteral("Input past end of file"));
    return lines.at(index);
}

} // namespace

MailReader::Mail MailReader::openAndMark(const QString& path) {
    QString text;
    if (!TextCodec::readFile(path, &text))
        throw MessengerError(53, QStringLiteral("File not found"));
    const QStringList lines = TextCodec::splitLines(text);
    Mail mail;
    if (lines.value(0) != MailFiles::signature())
        return mail;
    mail.isMail = true;

    // Exactly one read mark starts the new list; an existing one is skipped below, so reading
    // again never adds a second.
    QStringList out{lines.at(0), QStringLiteral("Readed: yes")};
    qsizetype i = 1;
    if (lineAt(lines, i).toUpper() == QLatin1String("READED: YES")) {
        mail.wasRead = true;
        ++i;
    }
    const auto header = [&]() -> QString {
        const QString& line = lineAt(lines, i++);
        out << line;
        return MailListing::headerValue(line);
    };
    mail.from = header();
    header(); // received date, not shown
    mail.sentTime = header().replace(QLatin1Char('_'), QLatin1Char(' '));
    mail.subject = header();
    const QString& priority = lineAt(lines, i++);
    out << priority;
    mail.urgent = !priority.isEmpty() &&
                  MailListing::headerValue(priority).toUpper() == QLatin1String("HIGH");

    // The mail ends at its last end mark: a body line from the sender that reads like the mark
    // does not cut the mail short. What follows the last mark is dropped by the rewrite.
    qsizetype end = lines.size();
    // With no end mark, end stays at the line count and every line after the header is body.
    for (qsizetype k = lines.size() - 1; k >= i; --k) {
        if (lines.at(k).trimmed() == MailFiles::endMark()) {
            end = k;
            break;
        }
    }
    QStringList body;
    for (qsizetype k = i; k < end; ++k) {
        const QString& line = lines.at(k);
        out << line;
        // Leading blanks go; a trailing blank stays, since it may be the blank a chunk ended in.
        qsizetype begin = 0;
        while (begin < line.size() && line.at(begin) == QLatin1Char(' '))
            ++begin;
        QString stored = line.mid(begin);
        // Blank lines, such as the separator after a priority line, stay in the file but not in
        // the body.
        if (stored.trimmed().isEmpty())
            continue;
        // Only a line longer than ChunkLength can still hold a chunk's guard "$": 201 characters
        // ending in "$" become 200.
        if (stored.trimmed().size() > MailFiles::ChunkLength && stored.endsWith(QLatin1Char('$')))
            stored.chop(1);
        body << stored;
    }
    if (end < lines.size())
        out << lines.at(end);
    mail.body = MailFiles::decodeBody(body, &mail.rtf);

    // A missing read mark or lines after the end mark make out differ and cause the rewrite.
    if (out != lines && !TextCodec::writeLines(path, out))
        throw MessengerError(75, QStringLiteral("Path/File access error"));
    return mail;
}

QString MailReader::caption(const Mail& mail) {
    return QStringLiteral("Message from ") + mail.from + QStringLiteral(", sent at ") +
           mail.sentTime;
}

QString MailReader::replyRecipient(const QString& from) {
    return from.section(QLatin1Char(';'), 0, 0);
}

QString MailReader::replySubject(const QString& subject) {
    return QStringLiteral("RE: ") + subject;
}

QString MailReader::replyBody(const QString& caption, const QString& plainText) {
    QString quoted = plainText;
    quoted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    quoted.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // Breaks become LF first so each gets exactly one "\r\n> ": "a\r\nb" is quoted as "> a\r\n>
    // b".
    quoted.replace(QLatin1Char('\n'), QLatin1String("\r\n> "));
    return QStringLiteral("\r\n\r\nOriginal ") + caption + QStringLiteral("\r\n> ") + quoted;
}

} // namespace telvora
