#pragma once

#include <QString>
#include <QStringList>

namespace telvora {

// One server line taken apart the way the IRC control reads it. Parsing never fails: a part the
// line lacks reads as empty, so any bytes a server sends can be handed to the control.
struct IRCLine {
    // Source prefix: nickname, user name and host. A prefix without "!" and "@" (a server
    // name) is held whole in Nick; all three are empty when the line has no prefix.
    QString Nick;
    QString User;
    QString Host;
    // First word after the prefix, trimmed and upper-cased.
    QString Command;
    // True when Command is all digits (a numeric reply); Number is then its value.
    bool Numeric = false;
    int Number = 0;
    // Everything after the command's first following space.
    QString Rest;
    // Text after the first ":" of Rest; empty when Rest has none.
    QString Tailing;
    // Rest before its first ":", with a space appended, split at every single space: the list
    // always ends in an empty element and two spaces in a row give an empty element.
    QStringList Parameters;

    // Parameter i, or an empty text when the line has fewer.
    QString param(int i) const;

    static IRCLine parse(const QString& line);

    // A CTCP text starts with Chr(1). Its Chr(1)s are removed and it is cut once at the first
    // space: the command as the peer wrote it and the trimmed rest. False for plain text.
    static bool splitCtcp(const QString& text, QString& command, QString& args);

    // The test the control uses for "is this me": both sides trimmed and upper-cased.
    static bool sameNick(const QString& a, const QString& b);
};

} // namespace telvora
