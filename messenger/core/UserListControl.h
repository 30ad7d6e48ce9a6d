#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

namespace telvora {

// What a window needs of the user list control it places: one row per nick with its state,
// each row remembering the channels (or pseudo-channels such as "@friend") it was added for.
// The control lives with the main window's panels; windows of other parts get one through
// MessengerServices::createUserList and reach it only through this interface. Rows are reported
// by their key: the nick as it was added (or, after a rename, the new nick in upper case).
class UserListControl {
public:
    // What the control raises; an empty entry is not raised.
    struct Events {
        // A double-click while a row is selected.
        std::function<void(const QString& Nickname)> DblClick;
        // A mouse button released while a row is selected: the selected row (not the one under
        // the pointer), the button and the pointer in twips from the control's top left corner.
        std::function<void(const QString& Nickname, Qt::MouseButton Button, double x, double y)>
            MouseUp;
        // A row was clicked; SelectedNick is already its key.
        std::function<void(const QString& Nickname)> Click;
    };

    virtual ~UserListControl() = default;

    // The control itself, to place in a window.
    virtual QWidget* widget() = 0;
    virtual void setEvents(Events events) = 0;

    // Clears the list, then adds every name for Channel.
    virtual void ListNames(const QStringList& Names, const QString& Channel) = 0;
    // Adds every name for Channel without clearing first.
    virtual void MergeNames(const QStringList& Names, const QString& Channel) = 0;
    // Adds the nick (one leading mode sign dropped) for Channel, or adds Channel to its row.
    virtual void Add(const QString& Nickname, const QString& Channel) = 0;
    // The row of OldNick (without regard to case) takes NewNick.
    virtual void Rename(const QString& OldNick, const QString& NewNick) = 0;
    // The same for the row whose nick without state tag is OldNick's; false when none was.
    virtual bool MatchRename(const QString& OldNick, const QString& NewNick) = 0;
    // Takes Channel out of the nick's row; the row goes when no channel is left.
    virtual void Part(const QString& Nickname, const QString& Channel) = 0;
    // Deletes the nick's row.
    virtual void Remove(const QString& Nickname) = 0;
    virtual void Clear() = 0;

    // The key of the row clicked last ("" before the first click).
    virtual QString SelectedNick() const = 0;
};

} // namespace telvora
