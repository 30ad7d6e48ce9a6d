#pragma once

#include <QByteArray>
#include <QString>

namespace servicebot {

// Text helpers shared by the bot's services. The bot works on the bytes of a line as the
// server relays them, so whatever a client sends comes back out byte for byte.
namespace BotText {

// The nick without its state tag: everything before the first "[" ("bob[DND]" gives "bob").
QByteArray truncNick(const QByteArray& nick);
// The key a member's session and store go by: the untagged nick, lower case.
QByteArray sessionKey(const QByteArray& nick);
// Letters, digits and the IRC nick specials, 1 to 30 bytes, not starting with a digit or "-".
bool isValidNick(const QByteArray& nick);
// A decimal number of digits only (no sign, no blanks) that fits `max`; -1 otherwise.
qint64 parseCount(const QByteArray& text, qint64 max);
// The bytes without CR, LF and NUL: nothing a peer sends may split our lines or our files.
QByteArray stripLineBreaks(QByteArray bytes);
// At most `max` bytes of UTF-8 text, cut between characters.
QByteArray fitUtf8(const QByteArray& bytes, qsizetype max);
// Room for the text of a CTCP sent to `nick` such that the relayed line, with the prefix the
// server puts before it, stays within 512 bytes.
qsizetype ctcpRoom(const QByteArray& nick);

} // namespace BotText

// The text of a line with CR, LF and NUL removed.
QString stripLineBreaks(QString text);

} // namespace servicebot
