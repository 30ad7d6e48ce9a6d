#pragma once

#include <QString>
#include <QStringList>

namespace telvora {

class ErrorTrap;

// The state tag a nickname may carry ("Nick[DND]") and the known-states file
// System/perflix.lst that gives each tag its description and icon.
//
// perflix.lst: one record a line, "TAG|Description|Icon"; the tag is compared trimmed and
// upper-cased, the icon is the 1-based number of the state's picture (0 to 255). Empty lines are
// skipped; a record with fewer than three fields or an icon outside 0 to 255 counts as absent.
// A missing file is an empty list: every tag then reads as "Online" with icon 3, except the
// lists' own "[Offline]" (a friend the server does not list), which without a record of its own
// reads as "Offline" with icon 4, the grey figure. Lines may end with CR LF or LF.
class modNickDecode {
public:
    // `file` is the known-states file; its failures are reported to `trap`.
    modNickDecode(QString file, ErrorTrap& trap);

    // The nickname without its tag: the text before the first "[" (nothing trimmed).
    static QString TruncNick(const QString& nick);

    // On return `nick` holds the nickname without its tag, and `status` and `icon` describe the
    // tag's state from the list ("Online" and 3 without a tag or without a record for it, but
    // "Offline" and 4 for the tag OFFLINE without a record).
    void GetNickDesc(QString& nick, QString& status, quint8& icon) const;

    // Reads the known-states file into PerflixList. A missing System folder or an unreadable
    // file goes to the error trap as "LoadPerflixes" (on Abort the list stays as it was).
    void LoadPerflixes();

    // The file's lines as LoadPerflixes last read them.
    const QStringList& PerflixList() const { return m_perflixList; }
    void setPerflixList(const QStringList& lines) { m_perflixList = lines; }
    const QString& file() const { return m_file; }

    static QString OnlineStatus() { return QStringLiteral("Online"); }
    static constexpr quint8 OnlineIcon = 3;
    static QString OfflineStatus() { return QStringLiteral("Offline"); }
    static constexpr quint8 OfflineIcon = 4;

private:
    QString m_file;
    ErrorTrap& m_trap;
    QStringList m_perflixList;
};

} // namespace telvora
