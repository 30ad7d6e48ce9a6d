/*
 * Lists the mail folder from the heads of its files only: headLines reads blocks until it holds
 * the lines wanted, readReceived and readOutgoing turn those lines into rows, and listReceived
 * turns a received file it cannot parse into a damaged row rather than an error. status and
 * popupText word the unread and urgent counts that the caller takes from the rows.
 */
#include "messenger/mail/MailListing.h"

#include <QDir>
#include <QFile>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/TextCodec.h"
#include "messenger/mail/MailFiles.h"

namespace telvora {

namespace {

// Signature, read mark, four header lines and the priority line are all a row needs.
constexpr int HeaderLines = 7;

QStringList headLines(const QString& path, int count) {
    QFile file(path);
    // One read of the file's head is enough for any header a mail has (a longer one is read
    // on): a listing of thousands of mails must not pay for buffering or reading bodies.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw MessengerError(53, QStringLiteral("File not found"));
    // Blocks of 2048 bytes are read until count line feeds are seen, then the bytes are cut just
    // after the last of them; a file with fewer lines comes back whole.
    constexpr qint64 Block = 2048;
    QByteArray bytes;
    qsizetype end = 0;
    for (int found = 0;;) {
        const QByteArray block = file.read(Block);
        if (block.isEmpty())
            break;
        bytes += block;
        while (found < count) {
            // The search starts at end, so line feeds of earlier blocks are not counted twice.
            const qsizetype lf = bytes.indexOf('\n', end);
            if (lf < 0)
                break;
            end = lf + 1;
            ++found;
        }
        if (found == count) {
            bytes.truncate(end);
            break;
        }
    }
    return TextCodec::splitLines(TextCodec::decode(bytes));
}

const QString& lineAt(const QStringList& lines, int index) {
    if (index >= lines.size())
        throw MessengerError(62, QStringLiteral("Input past end of file"));
    return lines.at(index);
}

MailListing::Status plain(const QString& text) {
    return {text, QColor(138, 136, 170), false};
}

} // namespace

QStringList MailListing::names(const QString& mailFolder, Folder folder) {
    const QString pattern =
        folder == Incoming ? QStringLiteral("i*.tqm") : QStringLiteral("o*.tqm");
    return QDir(mailFolder).entryList({pattern}, QDir::Files, QDir::Name);
}

QString MailListing::newestReceived(const QStringList& names) {
    QString newest;
    quint32 highest = 0;
    for (const QString& name : names) {
        if (!MailFiles::isReceivedName(name))
            continue;
        // "i" + up to eight hex digits + ".tqm": always a number.
        const quint32 number = name.mid(1, name.size() - 5).toUInt(nullptr, 16);
        if (newest.isEmpty() || number > highest) {
            newest = name;
            highest = number;
        }
    }
    return newest.isEmpty() && !names.isEmpty() ? names.last() : newest;
}

QString MailListing::headerValue(const QString& line) {
    const qsizetype at = line.indexOf(QLatin1String(": "));
    if (at < 0)
        throw MessengerError(5, QStringLiteral("Invalid procedure call or argument"));
    return line.mid(at + 2);
}

MailListing::Row MailListing::readReceived(const QString& path, const QString& name) {
    const QStringList lines = headLines(path, HeaderLines);
    Row row;
    row.key = name;
    // Throws error 62 when the file has no line at all.
    lineAt(lines, 0);
    int i = 1;
    // A read mark shifts the later lines by one: the priority line is index 6 in a read mail and 5
    // in an unread one.
    if (lineAt(lines, i).toUpper() == QLatin1String("READED: YES")) {
        row.icon = IconRead;
        ++i;
    } else {
        row.icon = IconUnread;
        row.unread = true;
    }
    row.from = headerValue(lineAt(lines, i++));
    row.received = headerValue(lineAt(lines, i++));
    row.sent = headerValue(lineAt(lines, i++));
    row.subject = headerValue(lineAt(lines, i++));
    const QString priority = lineAt(lines, i);
    // The line there is the empty separator when the header has no priority. A read mail keeps its
    // read icon and is never counted urgent.
    if (!priority.isEmpty() && headerValue(priority).toUpper() == QLatin1String("HIGH") &&
        row.icon != IconRead) {
        row.icon = IconUrgent;
        row.urgent = true;
    }
    return row;
}

MailListing::Row MailListing::listReceived(const QString& path, const QString& name) {
    if (!QFile::exists(path))
        throw MessengerError(53, QStringLiteral("File not found"));
    // Any MessengerError from reading or parsing is swallowed, so a short header or a line without
    // ": " also gives the damaged row below.
    try {
        if (headLines(path, 1).value(0) == MailFiles::signature())
            return readReceived(path, name);
    } catch (const MessengerError&) {
    }
    Row row;
    row.key = name;
    row.icon = IconDamaged;
    row.from = QStringLiteral("-");
    row.received = QStringLiteral("-");
    row.sent = QStringLiteral("-");
    row.subject = QStringLiteral("(damaged: not a readable mail)");
    row.damaged = true;
    return row;
}

MailListing::Row MailListing::readOutgoing(const QString& path, const QString& name) {
    const QStringList lines = headLines(path, 1);
    const MailFiles::Header header = MailFiles::splitHeader(lineAt(lines, 0));
    Row row;
    row.key = name;
    row.icon = IconOutgoing;
    row.from = header.recipient;
    row.received = QStringLiteral("-");
    row.sent = QStringLiteral("-");
    // rest keeps the "Urgent:" prefix and the ":<hours>:E" suffix.
    row.subject = header.rest;
    return row;
}

MailListing::Status MailListing::status(const QString& caption, int unread, int urgent) {
    if (unread < 1)
        return plain(caption + QStringLiteral(": There are no new messages"));
    // Urgency is reported only when unread is at least one: status("Incoming", 3, 1) gives
    // "Incoming: You have 1 urgent message(s)!" in bold red.
    if (urgent != 0)
        return {caption + QStringLiteral(": You have %1 urgent message(s)!").arg(urgent),
                QColor(255, 0, 0), true};
    return plain(caption + QStringLiteral(": You have %1 new messages(s)").arg(unread));
}

QString MailListing::popupText(int unread, int urgent) {
    QString text = QStringLiteral("You have %1 new message(s)").arg(unread);
    if (urgent >= 1)
        text += QStringLiteral(" and %1 urgent!").arg(urgent);
    return text;
}

} // namespace telvora
