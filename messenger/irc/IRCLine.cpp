/*
 * Takes a raw server line apart. An optional ":prefix" is cut off and split into nick, user and
 * host, and the next word becomes the command. The rest is split at its first colon into middle
 * parameters and trailing text. Also holds the CTCP split and the nick comparison.
 */
#include "messenger/irc/IRCLine.h"

namespace telvora {

namespace {

const QChar CtcpMark(1);

// Cuts `text` at its first space: the part before goes to `head`, the part after to `tail`.
// Without a space the whole text is the head and the tail is empty.
void cutAtSpace(const QString& text, QString& head, QString& tail) {
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space < 0) {
        head = text;
        tail.clear();
    } else {
        head = text.left(space);
        tail = text.mid(space + 1);
    }
}

void splitPrefix(const QString& prefix, IRCLine& out) {
    if (!prefix.contains(QLatin1Char('!')) && !prefix.contains(QLatin1Char('@'))) {
        out.Nick = prefix;
        return;
    }
    // Walks the prefix once. The first "!" ends the nick, and the first "@" ends the user, or the
    // nick when no "!" came before it. Everything after that is the host: "a!b@c@d" gives nick a,
    // user b and host c@d.
    enum { ReadingNick, ReadingUser, ReadingHost } part = ReadingNick;
    QString collected;
    for (const QChar c : prefix) {
        if (c == QLatin1Char('!') && part == ReadingNick) {
            out.Nick = collected;
            collected.clear();
            part = ReadingUser;
        } else if (c == QLatin1Char('@') && part != ReadingHost) {
            (part == ReadingNick ? out.Nick : out.User) = collected;
            collected.clear();
            part = ReadingHost;
        } else {
            collected += c;
        }
    }
    (part == ReadingNick ? out.Nick : part == ReadingUser ? out.User : out.Host) = collected;
}

bool allDigits(const QString& s) {
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QString IRCLine::param(int i) const {
    return i >= 0 && i < Parameters.size() ? Parameters.at(i) : QString();
}

IRCLine IRCLine::parse(const QString& line) {
    IRCLine out;
    QString body = line;
    if (body.startsWith(QLatin1Char(':'))) {
        QString prefix;
        // cutAtSpace reads a copy made by mid(1) and writes the tail back into body. A prefix with
        // no space, such as ":server", therefore leaves body empty.
        cutAtSpace(body.mid(1), prefix, body);
        splitPrefix(prefix, out);
    }

    QString command;
    cutAtSpace(body, command, out.Rest);
    out.Command = command.trimmed().toUpper();
    if (allDigits(out.Command)) {
        bool ok = false;
        const int n = out.Command.toInt(&ok);
        out.Numeric = ok;
        out.Number = ok ? n : 0;
    }

    // This is the first colon anywhere in Rest, not only one after a space: "#a:b c" puts "b c" in
    // Tailing.
    const qsizetype colon = out.Rest.indexOf(QLatin1Char(':'));
    const QString middle = colon < 0 ? out.Rest : out.Rest.left(colon);
    out.Tailing = colon < 0 ? QString() : out.Rest.mid(colon + 1);
    // The appended space makes the last element empty: "#chan nick" gives "#chan", "nick" and "".
    out.Parameters = (middle + QLatin1Char(' ')).split(QLatin1Char(' '));
    return out;
}

bool IRCLine::splitCtcp(const QString& text, QString& command, QString& args) {
    if (!text.startsWith(CtcpMark))
        return false;
    QString plain = text;
    plain.remove(CtcpMark);
    plain += QLatin1Char(' ');
    QString tail;
    cutAtSpace(plain, command, tail);
    args = tail.trimmed();
    return true;
}

bool IRCLine::sameNick(const QString& a, const QString& b) {
    return a.trimmed().toUpper() == b.trimmed().toUpper();
}

} // namespace telvora
