#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QIcon>
#include <QModelIndex>
#include <QPixmap>
#include <QWidget>

#include "messenger/panels/UserTreeNodes.h"

class QTreeView;

namespace telvora {

class MessengerContext;

// The users tree (UserTree1 of the users panel): everyone the server lists, grouped by
// location. The nodes and their rules live in UserTreeNodes; this widget shows them and reports
// the mouse by the selected leaf's key (never a root or a group, never the node under the
// pointer when another is selected).
class UserTree : public QWidget {
    Q_OBJECT
public:
    struct Events {
        std::function<void(const QString& Nick, const QString& Path, const QString& IP)> ClickUser;
        std::function<void(const QString& Nick, const QString& Path, const QString& IP)>
            DblClickUser;
        // The pointer in twips from the control's top left corner.
        std::function<void(const QString& Nick, const QString& Path, const QString& IP,
                           Qt::MouseButton Button, Qt::KeyboardModifiers Shift, double x, double y)>
            MouseUp;
    };

    explicit UserTree(MessengerContext& context, QWidget* parent = nullptr);
    ~UserTree() override;

    void setEvents(Events events) { m_events = std::move(events); }

    // Failures go to the error trap under "Clear" and "AddUser".
    void Clear();
    void AddUser(const QString& RealName, const QString& Host, const QString& Nick);
    qint32 OnlineCount() const { return m_nodes.OnlineCount; }
    // While held, the tree is built out of the view and shown whole when released: a rebuild
    // of a thousand users then costs the view one insertion instead of one per node.
    void setHeld(bool held);

    const UserTreeNodes& nodes() const { return m_nodes; }
    QTreeView* TreeView1() const { return m_treeView1; }
    // Where the view shows node `node` (1-based).
    QModelIndex index(int node) const;
    // Picture `number` of the tree's image list (1 to UserTreeNodes::ImageCount).
    static QPixmap image(int number);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Mirror;
    // The fields of the selected leaf; false when no leaf is selected.
    bool selectedLeaf(UserTreeNodes::KeyFields& fields) const;
    const QIcon& icon(int number) const;

    MessengerContext& m_context;
    QTreeView* m_treeView1;
    std::unique_ptr<Mirror> m_mirror;
    bool m_held = false;
    // Slot 0 for a number out of range (an empty picture).
    mutable std::array<QIcon, UserTreeNodes::ImageCount + 1> m_icons;
    UserTreeNodes m_nodes;
    Events m_events;
};

} // namespace telvora
