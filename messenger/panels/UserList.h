#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "messenger/core/UserListControl.h"
#include "messenger/panels/IRCUserList.h"
#include "messenger/panels/UserListRows.h"

class QTreeView;

namespace telvora {

class MessengerContext;

// The user list control: a one-column list of IRC users, each row with its state icon and
// "Nick (State)". It serves the main window's lists, the channel windows' member lists and the
// recipient picker; the rows and their rules live in UserListRows, this widget shows them and
// reports the mouse by row key.
class UserList : public QWidget, public IRCUserList, public UserListControl {
    Q_OBJECT
public:
    explicit UserList(MessengerContext& context, QWidget* parent = nullptr);
    ~UserList() override;

    // Lets windows of other parts place user lists (MessengerServices::createUserList).
    static void installFactory(MessengerContext& context);
    // The seven 16 x 16 state icons, numbered 1 to 7 (3 "Online").
    static QPixmap stateIcon(int number);

    // UserListControl and IRCUserList; failures go to the error trap under the method's name.
    QWidget* widget() override { return this; }
    void setEvents(Events events) override { m_events = std::move(events); }
    void ListNames(const QStringList& Names, const QString& Channel) override;
    void MergeNames(const QStringList& Names, const QString& Channel) override;
    void Add(const QString& Nickname, const QString& Channel) override;
    void Rename(const QString& OldNick, const QString& NewNick) override;
    bool MatchRename(const QString& OldNick, const QString& NewNick) override;
    void Part(const QString& Nickname, const QString& Channel) override;
    void Remove(const QString& Nickname) override;
    void Clear() override;
    QString SelectedNick() const override { return m_selectedNick; }

    // The rows, with any names still being added in slices added first.
    const UserListRows& rows();
    QTreeView* ListView1() const { return m_listView1; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Mirror;
    // Names added in one turn of the event loop; longer lists go in slices of this many.
    static constexpr int NamesPerSlice = 1000;
    void settle();
    void addInSlices(const QStringList& Names, const QString& Channel);
    const QIcon& icon(int number) const;
    QString selectedKey() const;
    void run(const char* procedure, const std::function<void()>& body);

    MessengerContext& m_context;
    QTreeView* m_listView1;
    std::unique_ptr<Mirror> m_mirror;
    UserListRows m_rows;
    Events m_events;
    QString m_selectedNick;
    mutable std::array<QIcon, 8> m_icons; // drawn on first use
};

} // namespace telvora
