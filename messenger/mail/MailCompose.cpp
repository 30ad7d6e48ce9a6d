/*
 * Implements the compose window's rules: editing and splitting the To text, checking nicks and
 * header length, and writing a draft as an outgoing mail file. generate raises and saves the mail
 * counter, then encodes the body into chunks. It writes the header, the chunks and an empty last
 * line to Mail/<name>, and only then hands the name to the mail manager.
 */
#include "messenger/mail/MailCompose.h"

#include <limits>

#include <QRegularExpression>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "messenger/core/modMailManager.h"
#include "messenger/core/modNickDecode.h"
#include "messenger/mail/MailFiles.h"

namespace telvora {

QString MailCompose::addRecipient(const QString& toText, const QString& name) {
    if (name.trimmed().isEmpty())
        return toText;
    // Each existing entry is trimmed before the case-insensitive compare, so "bob;  Alice" plus
    // "alice" comes back unchanged, while "bob" plus "Alice" gives "bob; Alice".
    for (const QString& entry : toText.split(QLatin1Char(';'))) {
        if (entry.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return toText;
    }
    QString text = toText;
    if (!text.trimmed().isEmpty())
        text += QStringLiteral("; ");
    return text + name;
}

QStringList MailCompose::recipients(const QString& toText) {
    QStringList list;
    for (const QString& part : toText.split(QLatin1Char(';'))) {
        const QString nick = part.trimmed();
        if (!nick.isEmpty())
            list << modNickDecode::TruncNick(nick);
    }
    return list;
}

bool MailCompose::isValidNick(const QString& nick) {
    static const QRegularExpression form(
        QStringLiteral("^[A-Za-z\\[\\]\\\\`_^{|}][A-Za-z0-9\\[\\]\\\\`_^{|}-]*$"));
    return !nick.isEmpty() && nick.size() <= MaxNickLength && form.match(nick).hasMatch();
}

QString MailCompose::header(const Draft& draft, int chunkCount) {
    return MailFiles::outgoingHeader(draft.recipient, chunkCount, draft.urgent, draft.subject,
                                     draft.expiryHours);
}

bool MailCompose::headerFits(const QString& header, const LineCount& lineCount) {
    const QString text = QStringLiteral("MAIL SEND ") + header;
    const QString bot = modDeclerations::ServiceNick();
    if (lineCount) {
        const int lines = lineCount(bot, text, true);
        // A positive count from the connection decides; zero or less falls through to the estimate
        // below.
        if (lines > 0)
            return lines == 1;
    }
    const QString line = QStringLiteral("PRIVMSG ") + bot + QStringLiteral(" :\x01") + text +
                         QStringLiteral("\x01\r\n");
    // Builds the CTCP-wrapped PRIVMSG that the header travels in. It must fit, together with the
    // assumed server prefix, in the 512 bytes an IRC line may hold, CRLF included.
    return FallbackPrefixBytes + line.toUtf8().size() <= 512;
}

QString MailCompose::generate(MessengerContext& context, const Draft& draft) {
    modDeclerations& g = context.globals();
    // Checked before the increment so the qint32 counter never wraps; the raised counter is saved
    // before the file is written.
    if (g.SendMailID == std::numeric_limits<qint32>::max())
        throw MessengerError(6, QStringLiteral("Overflow"));
    g.SendMailID += 1;
    if (!context.settings().WriteSetting(QStringLiteral("Information"),
                                         QStringLiteral("SendMailID"),
                                         QString::number(g.SendMailID)))
        throw MessengerError(75, QStringLiteral("Cannot store the mail counter"));
    const QStringList chunks = MailFiles::encodeBody(draft.body);
    const QString name = MailFiles::outgoingName(g.SendMailID);
    QStringList lines{header(draft, int(chunks.size()))};
    // The header announces the chunk count, and an empty entry follows the chunks.
    lines << chunks << QString();
    if (!TextCodec::writeLines(context.path(QStringLiteral("Mail/") + name), lines))
        throw MessengerError(75, QStringLiteral("Path/File access error"));
    // Reached only after the counter and the file were written, since each failure above throws
    // first.
    context.mailManager().SendMail(name);
    return name;
}

} // namespace telvora
