/*
 * Shows a tree of users in a view whose model, Mirror, reads the nodes of UserTreeNodes in place.
 * Node 0 stands for the invisible root, and each model index carries its node's number. Changes
 * arrive through the listener calls nodeAdded and nodesCleared. setHeld(true) silences them and
 * shows an empty tree until setHeld(false) resets the view and re-expands the nodes marked
 * expanded. Mouse events on the viewport report the selected leaf, split from its key into nick,
 * path and ip, to the Events callbacks.
 */
#include "messenger/panels/UserTree.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QAbstractItemModel>
#include <QTreeView>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/IconCanvas.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/panels/UserList.h"

namespace telvora {

namespace {

// Twips per pixel: at 96 dots per inch, 1440 / 96 = 15.
double twipsX(const QWidget* w) {
    return 1440.0 / w->logicalDpiX();
}
double twipsY(const QWidget* w) {
    return 1440.0 / w->logicalDpiY();
}

// A folder on the icon canvas: a tab above a body, both filled with the colour and outlined in a
// darker shade of it.
QPixmap folder(const QColor& colour) {
    IconCanvas icon;
    icon->setPen(QPen(colour.darker(160), 0.8));
    icon->setBrush(colour);
    icon->drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
    icon->drawRoundedRect(QRectF(1.5, 5.5, 13, 9), 1.5, 1.5);
    return icon.finish();
}

// A globe: a circle, a narrower upright ellipse for the meridian and a line across the middle.
QPixmap globe(const QColor& colour) {
    IconCanvas icon;
    icon->setPen(QPen(colour.darker(170), 0.9));
    icon->setBrush(colour);
    icon->drawEllipse(QRectF(1.5, 1.5, 13, 13));
    icon->drawEllipse(QRectF(5, 1.5, 6, 13));
    icon->drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    return icon.finish();
}

} // namespace

// The tree view's model: the nodes read in place, so a node costs the view nothing of its own
// (an item per node, with its own copies of text, picture and key, cost 0.4 KB). An index
// carries its node's number. While the tree is held the view hears of nothing and is reset at
// the release; otherwise each node is announced as it comes.
class UserTree::Mirror : public QAbstractItemModel, public UserTreeNodes::Listener {
public:
    explicit Mirror(UserTree& tree) : m_tree(tree) {}

    // Numbers outside 1 to count, node 0 included, give an invalid index, which the view reads as
    // the root; so parent() of a top-level node comes out invalid.
    QModelIndex indexOf(int node) const {
        if (node <= 0 || node > nodes().count())
            return {};
        return createIndex(nodes().node(node).row, 0, quintptr(node));
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        const int up = nodeOf(parent);
        if (column != 0 || row < 0 || row >= rowCount(parent))
            return {};
        // The internal id is the child's node number, so nodeOf reads it back without a look-up.
        return createIndex(row, 0, quintptr(nodes().node(up).children[size_t(row)]));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        return child.isValid() ? indexOf(nodes().node(nodeOf(child)).parent) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override {
        // While held, the view sees an empty tree and asks nothing about nodes that come and go.
        // Only column 0 has children.
        if (m_held || parent.column() > 0)
            return 0;
        const int up = nodeOf(parent);
        int rows = int(nodes().node(up).children.size());
        // The node being announced is not there until the view has been told it comes.
        if (m_adding > 0 && nodes().node(m_adding).parent == up)
            --rows;
        return rows;
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        const int node = nodeOf(index);
        if (node <= 0 || node > nodes().count())
            return {};
        const UserTreeNodes::Node& n = nodes().node(node);
        switch (role) {
        case Qt::DisplayRole:
            return n.text;
        case Qt::DecorationRole:
            return m_tree.icon(n.image);
        case Qt::UserRole:
            return n.key;
        default:
            return {};
        }
    }

    void nodeAdded(int index) override {
        if (m_held)
            return;
        const UserTreeNodes::Node& n = nodes().node(index);
        // The node is already listed when nodeAdded comes. m_adding makes rowCount hide it during
        // beginInsertRows, which needs the count from before the insert, and clearing it before
        // endInsertRows lets the view see the row. Example: a node with 4 children gets a fifth;
        // beginInsertRows sees 4, endInsertRows 5.
        m_adding = index;
        beginInsertRows(indexOf(n.parent), n.row, n.row);
        m_adding = 0;
        endInsertRows();
        // Expanding needs the row to exist in the view, so it follows endInsertRows.
        if (n.expanded)
            m_tree.m_treeView1->expand(indexOf(index));
    }
    void nodesCleared() override {
        if (m_held)
            return;
        beginResetModel();
        endResetModel();
    }

    // The reset begins before the flag is set, and release clears the flag before ending it, so
    // the view reads the full tree only at the end of the hold.
    void hold() {
        beginResetModel();
        m_held = true;
    }
    void release() {
        m_held = false;
        endResetModel();
        // The reset drops the view's expanded state, so each node marked expanded is opened again.
        for (int i = 1; i <= nodes().count(); ++i)
            if (nodes().node(i).expanded)
                m_tree.m_treeView1->expand(indexOf(i));
    }

private:
    const UserTreeNodes& nodes() const { return m_tree.m_nodes; }
    static int nodeOf(const QModelIndex& index) {
        return index.isValid() ? int(index.internalId()) : 0;
    }

    UserTree& m_tree;
    bool m_held = false;
    int m_adding = 0;
};

// Numbers outside 1 to ImageCount share slot 0.
const QIcon& UserTree::icon(int number) const {
    // Drawn once: a rebuild shows a thousand of them.
    QIcon& icon =
        m_icons.at(size_t(number >= 1 && number <= UserTreeNodes::ImageCount ? number : 0));
    if (icon.isNull())
        icon = QIcon(image(number));
    return icon;
}

QPixmap UserTree::image(int number) {
    // The four tree pictures are matched first. Any other number from 1 to 7 takes the user list's
    // state icon; anything else gives an empty picture.
    switch (number) {
    case UserTreeNodes::SubGroupImage:
        return folder(QColor(250, 225, 140));
    case UserTreeNodes::GroupImage:
        return folder(QColor(240, 190, 60));
    case UserTreeNodes::UnknownRootImage:
        return globe(QColor(190, 190, 190));
    case UserTreeNodes::RegisteredRootImage:
        return globe(QColor(110, 170, 235));
    default:
        if (number >= 1 && number <= 7)
            return UserList::stateIcon(number);
        return QPixmap();
    }
}

UserTree::UserTree(MessengerContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_treeView1(new QTreeView(this)),
      m_mirror(std::make_unique<Mirror>(*this)), m_nodes(context.nickDecode(), m_mirror.get()) {
    m_treeView1->setObjectName(QStringLiteral("TreeView1"));
    m_treeView1->setModel(m_mirror.get());
    m_treeView1->setHeaderHidden(true);
    m_treeView1->setIconSize(QSize(16, 16));
    m_treeView1->setUniformRowHeights(true);
    m_treeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_treeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    m_treeView1->setFont(font);
    m_treeView1->viewport()->installEventFilter(this);
    // The roots were made before the view had its model.
    for (int i = 1; i <= m_nodes.count(); ++i)
        if (m_nodes.node(i).expanded)
            m_treeView1->expand(m_mirror->indexOf(i));
}

UserTree::~UserTree() = default;

QModelIndex UserTree::index(int node) const {
    return m_mirror->indexOf(node);
}

void UserTree::setHeld(bool held) {
    // An unchanged call returns at once, so each hold is paired with one release, and
    // beginResetModel with endResetModel.
    if (held == m_held)
        return;
    m_held = held;
    if (held)
        m_mirror->hold();
    else
        m_mirror->release();
}

void UserTree::Clear() {
    // A failure goes to the error trap under "Clear"; AddUser does the same under its own name.
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Clear"));
    trap.step([&] { m_nodes.Clear(); });
}

void UserTree::AddUser(const QString& RealName, const QString& Host, const QString& Nick) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("AddUser"));
    trap.step([&] { m_nodes.AddUser(RealName, Host, Nick); });
}

bool UserTree::selectedLeaf(UserTreeNodes::KeyFields& fields) const {
    const QModelIndexList selected = m_treeView1->selectionModel()->selectedRows();
    // With nothing selected, or a selected node with an empty key, the result is false and fields
    // are left untouched.
    if (selected.isEmpty())
        return false;
    const QString key = selected.first().data(Qt::UserRole).toString();
    if (key.isEmpty())
        return false;
    // SplitKey fills the nick, path and ip the events report.
    fields = UserTreeNodes::SplitKey(key);
    return true;
}

void UserTree::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A one-pixel border, the size never below zero.
    m_treeView1->setGeometry(1, 1, qMax(0, width() - 2), qMax(0, height() - 2));
}

bool UserTree::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_treeView1->viewport())
        return QWidget::eventFilter(watched, event);
    UserTreeNodes::KeyFields f;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        if (!selectedLeaf(f))
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // ClickUser fires only for the left button; MouseUp fires for any button, with its
        // modifiers. Both need a selected leaf.
        if (mouse->button() == Qt::LeftButton && m_events.ClickUser)
            m_events.ClickUser(f.nick, f.path, f.ip);
        if (m_events.MouseUp) {
            // In the control's coordinates: the tree sits one pixel in.
            const QPointF at = m_treeView1->viewport()->mapTo(this, mouse->position().toPoint());
            // Coordinates go out in twips: at 96 dpi, a point 10 pixels in becomes 150.
            m_events.MouseUp(f.nick, f.path, f.ip, mouse->button(), mouse->modifiers(),
                             at.x() * twipsX(this), at.y() * twipsY(this));
        }
        break;
    }
    case QEvent::MouseButtonDblClick: {
        // Only the double click runs under the error trap, named as the view's handler.
        TrapScope trap(m_context.errorTrap(), QStringLiteral("TreeView1_DblClick"));
        trap.step([&] {
            if (selectedLeaf(f) && m_events.DblClickUser)
                m_events.DblClickUser(f.nick, f.path, f.ip);
        });
        break;
    }
    default:
        break;
    }
    // Returning false lets the view handle every event as well.
    return false;
}

} // namespace telvora
