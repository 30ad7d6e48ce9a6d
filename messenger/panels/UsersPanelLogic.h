#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace telvora {

// What the users panel decides without its widgets: the fields it reads of a WHO record, the
// friends list with its presence notices, the ignore list's rows and its edits.
//
// The ignore list is a text of nicks (without state tag) each followed by "@" ("bob@jim@").
// Entries are compared without regard to case, also when one is taken out; empty entries are
// skipped, so "a@@b@" lists a and b.
class UsersPanelLogic {
public:
    // Fields 7, 2 and 4 of a WHO record (fields joined by character 5): real name, host, nick.
    struct WhoUser {
        QString realName, host, nick;
    };
    static WhoUser whoUser(const QString& record);

    // The online nicks of one WHO reply, found by upper-cased name.
    class OnlineNicks {
    public:
        OnlineNicks() = default;
        explicit OnlineNicks(const QStringList& nicks);
        // The first online nick equal to `nick` ignoring case, or a null string.
        QString find(const QString& nick) const;
        bool contains(const QString& nick) const { return !find(nick).isNull(); }
        const QStringList& nicks() const { return m_nicks; }

    private:
        QStringList m_nicks;
        QHash<QString, QString> m_byUpper;
    };

    struct Notice {
        QString nick;
        bool online = false;
        QString text() const {
            return QStringLiteral("User ") + nick +
                   (online ? QStringLiteral(" has gone online")
                           : QStringLiteral(" has gone offline"));
        }
    };
    struct Friends {
        // Each friend as the list shows him: the nick as the server wrote it when online, else
        // the stored name followed by "[Offline]".
        QStringList rows;
        int online = 0;
        QList<Notice> notices;
    };
    // The friends list against the current and the previous WHO reply; notices only when asked.
    static Friends friends(const QStringList& friendNicks, const OnlineNicks& now,
                           const OnlineNicks& before, bool notices);

    static QStringList ignoreEntries(const QString& ignoreList);
    // The ignored as the list shows them (online: as the server wrote the nick).
    static QStringList ignoreRows(const QString& ignoreList, const OnlineNicks& now);
    // The list with the nick (without its state tag) added, or unchanged when it is there.
    static QString ignore(const QString& ignoreList, const QString& nick);
    // The list without the nick's entries; the other entries stay as they were.
    static QString unignore(const QString& ignoreList, const QString& nick);

    // "Online: 12" and "Friends: 3".
    static QString onlineLabel(int count) { return QStringLiteral("Online: %1").arg(count); }
    static QString friendsLabel(int count) { return QStringLiteral("Friends: %1").arg(count); }
};

} // namespace telvora
