#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace telvora {

class ErrorTrap;

// The member's friends: nicks (without state tag) whose presence the users panel watches and
// whom the recipient picker offers. Kept in memory as FriendNicks and on disk in
// System/Friends.lst, one nick a line. Adding and removing do not save: the caller saves after.
//
// Nicks are compared without regard to case, also when removing (so "Bob" goes with "bob"), and
// empty lines of the file are skipped: an empty entry would only show as a friend without a name.
class modFriendsList {
public:
    // `file` is System/Friends.lst; failures of loading and saving are reported to `trap`.
    modFriendsList(QString file, ErrorTrap& trap);

    QStringList FriendNicks;
    // The main window's rebuild of its friends list; run after every load, add and remove.
    std::function<void()> RefreshFriends;

    // Reads the file (creating it empty when missing), then refreshes.
    void LoadFriends();
    // Replaces the file with FriendNicks; a failed write keeps the old file.
    void SaveFriends();
    // Adds the nick without its state tag unless it is already a friend, then refreshes.
    void AddFriend(const QString& Nickname);
    // Removes every entry equal to the nick without its state tag, then refreshes.
    void RemoveFriend(const QString& Nickname);
    bool IsFriend(const QString& Nickname) const;

    const QString& file() const { return m_file; }

private:
    void refresh();

    QString m_file;
    ErrorTrap& m_trap;
};

} // namespace telvora
