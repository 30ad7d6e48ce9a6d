/*
 * Byte-level helpers shared by the mail service and store: removing a nick's tag and checking a
 * nick, strict decimal parsing, removing bytes that would break a line, cutting UTF-8 text between
 * characters, and the length budget for a CTCP, plus a QString version of the line-break remover.
 */
#include "servicebot/BotText.h"

namespace servicebot {

namespace BotText {

QByteArray truncNick(const QByteArray& nick) {
    const qsizetype bracket = nick.indexOf('[');
    return bracket < 0 ? nick : nick.left(bracket);
}

QByteArray sessionKey(const QByteArray& nick) {
    return truncNick(nick).toLower();
}

bool isValidNick(const QByteArray& nick) {
    if (nick.isEmpty() || nick.size() > 30)
        return false;
    const char first = nick.at(0);
    if ((first >= '0' && first <= '9') || first == '-')
        return false;
    for (const char c : nick) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && !QByteArrayView("-[]\\`^{}_|").contains(c))
            return false;
    }
    return true;
}

qint64 parseCount(const QByteArray& text, qint64 max) {
    // At most 18 digits keeps the value below 10^18, well under the qint64 limit, so the loop
    // cannot overflow before the `max` check.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= max ? value : -1;
}

QByteArray stripLineBreaks(QByteArray bytes) {
    bytes.replace('\r', QByteArray());
    bytes.replace('\n', QByteArray());
    bytes.replace('\0', QByteArray());
    return bytes;
}

QByteArray fitUtf8(const QByteArray& bytes, qsizetype max) {
    if (bytes.size() <= max)
        return bytes;
    // Here max is below the size, so bytes.at(end) is in range; if it is a continuation byte,
    // cutting there would split a character.
    qsizetype end = std::max<qsizetype>(max, 0);
    // Step back over continuation bytes so no character is cut in half.
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

qsizetype ctcpRoom(const QByteArray& nick) {
    // ":" + our nick!user@host (at most 130 bytes on the servers we meet) + " PRIVMSG " + nick
    // + " :" + two CTCP marks + CR LF.
    return 512 - 130 - 9 - nick.size() - 2 - 2 - 2;
}

} // namespace BotText

QString stripLineBreaks(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(0));
    return text;
}

} // namespace servicebot
