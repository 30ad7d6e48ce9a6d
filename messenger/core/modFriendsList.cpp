/*
 * Keeps the friends list as nicks held in a text file. LoadFriends reads the file and SaveFriends
 * writes it back. IsFriend, AddFriend and RemoveFriend compare nicks after TruncNick, without
 * regard to case. Loading, an add that goes ahead and every removal call the RefreshFriends
 * callback when one is set.
 */
#include "messenger/core/modFriendsList.h"

#include <QFile>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/TextCodec.h"
#include "messenger/core/modNickDecode.h"

namespace telvora {

modFriendsList::modFriendsList(QString file, ErrorTrap& trap)
    : m_file(std::move(file)), m_trap(trap) {}

void modFriendsList::LoadFriends() {
    TrapScope trap(m_trap, QStringLiteral("LoadFriends"));
    QString text;
    trap.step([&] {
        // A missing file is created empty, so a first start loads an empty list instead of
        // failing.
        if (!QFile::exists(m_file)) {
            QFile created(m_file);
            if (!created.open(QIODevice::WriteOnly))
                throw MessengerError(76, QStringLiteral("Path not found"));
        }
        if (!TextCodec::readFile(m_file, &text))
            throw MessengerError(75, QStringLiteral("Path/File access error"));
    });
    trap.step([&] {
        QStringList nicks;
        for (const QString& line : TextCodec::splitLines(text)) {
            const QString nick = line.trimmed();
            if (!nick.isEmpty())
                nicks << nick;
        }
        // The list is replaced only after the whole text was read. Blank lines are dropped, but
        // duplicates in the file are kept.
        FriendNicks = nicks;
    });
    trap.step([&] { refresh(); });
}

void modFriendsList::SaveFriends() {
    TrapScope trap(m_trap, QStringLiteral("SaveFriends"));
    trap.step([&] {
        // Writes the list as it stands and calls no refresh.
        if (!TextCodec::writeLines(m_file, FriendNicks))
            throw MessengerError(75, QStringLiteral("Path/File access error"));
    });
}

bool modFriendsList::IsFriend(const QString& Nickname) const {
    const QString nick = modNickDecode::TruncNick(Nickname);
    for (const QString& f : FriendNicks)
        if (f.compare(nick, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void modFriendsList::AddFriend(const QString& Nickname) {
    const QString nick = modNickDecode::TruncNick(Nickname);
    // An empty nick, or one already listed, adds nothing and calls no refresh.
    if (nick.isEmpty() || IsFriend(nick))
        return;
    FriendNicks << nick;
    refresh();
}

void modFriendsList::RemoveFriend(const QString& Nickname) {
    const QString nick = modNickDecode::TruncNick(Nickname);
    QStringList kept;
    for (const QString& f : FriendNicks)
        if (!f.isEmpty() && f.compare(nick, Qt::CaseInsensitive) != 0)
            kept << f;
    FriendNicks = kept;
    refresh();
}

void modFriendsList::refresh() {
    if (RefreshFriends)
        RefreshFriends();
}

} // namespace telvora
