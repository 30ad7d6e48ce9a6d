/*
 * Builds the recipient picker's rows, each shown as the nick in proper case with its state in
 * parentheses, both taken from the shared nick states. fill() lists friends tagged "[Offline]"
 * first. For each connected nick it then tries to rename a row whose TruncNick form matches, and
 * adds a user row only when none did.
 */
#include "messenger/mail/RecipientList.h"

#include <QStringList>

#include "messenger/core/modNickDecode.h"

namespace telvora {

namespace {

// Lower-cases everything, then upper-cases each letter at the start or right after whitespace:
// "bOB smITH" gives "Bob Smith", but "-bob" stays "-bob" because '-' is no space.
QString properCase(const QString& text) {
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

} // namespace

RecipientList::Row RecipientList::rowFor(const QString& key, const QString& group) const {
    QString nick = key;
    QString status;
    // GetNickDesc starts from the online icon and fills the state text and icon the row shows.
    quint8 icon = modNickDecode::OnlineIcon;
    m_states.GetNickDesc(nick, status, icon);
    return {key, properCase(nick) + QStringLiteral(" (") + status + QLatin1Char(')'), icon, group};
}

void RecipientList::add(const QString& nick, const QString& group) {
    for (const Row& row : m_rows) {
        if (row.key.compare(nick, Qt::CaseInsensitive) == 0)
            return;
    }
    m_rows << rowFor(nick, group);
}

bool RecipientList::matchRename(const QString& oldNick, const QString& newNick) {
    const QString wanted = modNickDecode::TruncNick(oldNick).toUpper();
    for (Row& row : m_rows) {
        // Only the first matching row is renamed; later rows with the same TruncNick form stay as
        // they are.
        if (modNickDecode::TruncNick(row.key).toUpper() == wanted) {
            row = rowFor(newNick.toUpper(), row.group);
            // The row keeps the state of the nick as it came, not of its upper-cased key.
            Row shown = rowFor(newNick, row.group);
            row.text = shown.text;
            row.icon = shown.icon;
            return true;
        }
    }
    return false;
}

void RecipientList::fill(const QStringList& friends, const QString& whoList) {
    clear();
    for (const QString& nick : friends)
        add(nick + QStringLiteral("[Offline]"), QStringLiteral("@F"));
    // Lines are split on CR alone; trimmed() drops an LF left from a CR LF pair, and blank parts
    // are skipped.
    for (const QString& part : whoList.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
        const QString nick = part.trimmed();
        if (nick.isEmpty())
            continue;
        if (!matchRename(nick, nick))
            add(nick, QStringLiteral("@U"));
    }
}

} // namespace telvora
