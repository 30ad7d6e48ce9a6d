#pragma once

#include <QString>

namespace telvora {

// What the main window's IRC traffic handlers call of its "IRC Users" list (UserList1): the
// users of every joined channel, each row remembering the channels it was added for. The user
// list control implements it when the main window's panels are built.
class IRCUserList {
public:
    virtual ~IRCUserList() = default;

    // Adds the nick (one leading mode sign dropped) for Channel, or adds Channel to its row.
    virtual void Add(const QString& Nickname, const QString& Channel) = 0;
    // The row of OldNick (without regard to case) takes NewNick.
    virtual void Rename(const QString& OldNick, const QString& NewNick) = 0;
    // Takes Channel out of the nick's row; the row goes when no channel is left.
    virtual void Part(const QString& Nickname, const QString& Channel) = 0;
    // Deletes the nick's row.
    virtual void Remove(const QString& Nickname) = 0;
};

} // namespace telvora
