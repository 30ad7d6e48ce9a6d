#include "messenger/panels/UserTree.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/panels/UserList.h"

namespace telvora {

namespace {

double twipsX(const QWidget* w) {
    return 1440.0 / w->logicalDpiX();
}
double twipsY(const QWidget* w) {
    return 1440.0 / w->logicalDpiY();
}

QPixmap folder(const QColor& colour) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 0.8));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 9), 1.5, 1.5);
    return pm;
}

QPixmap globe(const QColor& colour) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(170), 0.9));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    return pm;
}

} // namespace

// Keeps the tree view in step with the nodes.
class UserTree::Mirror : public UserTreeNodes::Listener {
public:
    explicit Mirror(UserTree& tree) : m_tree(tree) {}

    void nodeAdded(int index) override {
        const UserTreeNodes::Node& n = m_tree.m_nodes.node(index);
        QTreeWidgetItem* item = nullptr;
        if (n.parent == 0 && m_tree.m_held) {
            item = new QTreeWidgetItem;
            m_tree.m_heldRoots.append(item);
        } else if (n.parent == 0) {
            item = new QTreeWidgetItem(m_tree.m_treeView1);
        } else {
            item = new QTreeWidgetItem(m_tree.m_items[size_t(n.parent)]);
        }
        item->setText(0, n.text);
        item->setIcon(0, m_tree.icon(n.image));
        item->setData(0, Qt::UserRole, n.key);
        if (n.expanded && !m_tree.m_held)
            item->setExpanded(true);
        m_tree.m_items.push_back(item);
    }
    void nodesCleared() override {
        qDeleteAll(m_tree.m_heldRoots);
        m_tree.m_heldRoots.clear();
        m_tree.m_treeView1->clear();
        m_tree.m_items.assign(1, nullptr);
    }

private:
    UserTree& m_tree;
};

const QIcon& UserTree::icon(int number) {
    // Drawn once: a rebuild sets a thousand of them.
    auto found = m_icons.find(number);
    if (found == m_icons.end())
        found = m_icons.insert(number, QIcon(image(number)));
    return found.value();
}

QPixmap UserTree::image(int number) {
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
    : QWidget(parent), m_context(context), m_treeView1(new QTreeWidget(this)),
      m_mirror(std::make_unique<Mirror>(*this)), m_items(1, nullptr),
      m_nodes(context.nickDecode(), m_mirror.get()) {
    m_treeView1->setObjectName(QStringLiteral("TreeView1"));
    m_treeView1->setColumnCount(1);
    m_treeView1->setHeaderHidden(true);
    m_treeView1->setIconSize(QSize(16, 16));
    m_treeView1->setUniformRowHeights(true);
    m_treeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_treeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    m_treeView1->setFont(font);
    m_treeView1->viewport()->installEventFilter(this);
}

UserTree::~UserTree() {
    qDeleteAll(m_heldRoots);
}

void UserTree::setHeld(bool held) {
    if (held == m_held)
        return;
    m_held = held;
    if (held) {
        while (m_treeView1->topLevelItemCount() > 0)
            m_heldRoots.append(m_treeView1->takeTopLevelItem(0));
        return;
    }
    m_treeView1->addTopLevelItems(m_heldRoots);
    m_heldRoots.clear();
    for (int i = 1; i <= m_nodes.count(); ++i)
        if (m_nodes.node(i).expanded)
            m_items[size_t(i)]->setExpanded(true);
}

void UserTree::Clear() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Clear"));
    trap.step([&] { m_nodes.Clear(); });
}

void UserTree::AddUser(const QString& RealName, const QString& Host, const QString& Nick) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("AddUser"));
    trap.step([&] { m_nodes.AddUser(RealName, Host, Nick); });
}

bool UserTree::selectedLeaf(UserTreeNodes::KeyFields& fields) const {
    const QList<QTreeWidgetItem*> selected = m_treeView1->selectedItems();
    if (selected.isEmpty())
        return false;
    const QString key = selected.first()->data(0, Qt::UserRole).toString();
    if (key.isEmpty())
        return false;
    fields = UserTreeNodes::SplitKey(key);
    return true;
}

void UserTree::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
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
        if (mouse->button() == Qt::LeftButton && m_events.ClickUser)
            m_events.ClickUser(f.nick, f.path, f.ip);
        if (m_events.MouseUp) {
            // In the control's coordinates: the tree sits one pixel in.
            const QPointF at = m_treeView1->viewport()->mapTo(this, mouse->position().toPoint());
            m_events.MouseUp(f.nick, f.path, f.ip, mouse->button(), mouse->modifiers(),
                             at.x() * twipsX(this), at.y() * twipsY(this));
        }
        break;
    }
    case QEvent::MouseButtonDblClick: {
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
    return false;
}

} // namespace telvora
