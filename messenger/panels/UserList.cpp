#include "messenger/panels/UserList.h"

#include <algorithm>
#include <memory>

#include <QHeaderView>
#include <QMouseEvent>
#include <QAbstractListModel>
#include <QTreeView>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/IconCanvas.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/SlicedWork.h"

namespace telvora {

namespace {

// Twips per pixel at the screen's resolution.
double twipsX(const QWidget* w) {
    return 1440.0 / w->logicalDpiX();
}
double twipsY(const QWidget* w) {
    return 1440.0 / w->logicalDpiY();
}

QColor bgr(quint32 value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace

// The list view's model: the rows read in place, so a row costs the view nothing of its own
// (an item per row, with its own copies of text, picture and key, cost 0.36 KB a user). The
// rows change first and tell afterwards; until then the view keeps the count it was told.
class UserList::Mirror : public QAbstractListModel, public UserListRows::Listener {
public:
    explicit Mirror(UserList& list) : m_list(list) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_count;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_list.m_rows.count())
            return {};
        const UserListRows::Row& row = m_list.m_rows.rows()[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return row.text;
        case Qt::DecorationRole:
            return m_list.icon(row.icon);
        case Qt::UserRole:
            return row.key;
        default:
            return {};
        }
    }

    void rowInserted(int index) override {
        beginInsertRows({}, index, index);
        ++m_count;
        endInsertRows();
    }
    void rowChanged(int index) override {
        Q_EMIT dataChanged(this->index(index), this->index(index));
    }
    void rowRemoved(int index) override {
        beginRemoveRows({}, index, index);
        --m_count;
        endRemoveRows();
    }
    void rowsCleared() override {
        beginResetModel();
        m_count = 0;
        endResetModel();
    }

private:
    UserList& m_list;
    int m_count = 0;
};

QPixmap UserList::stateIcon(int number) {
    // Head and body colours of the seven figures (0x00BBGGRR).
    static const quint32 colours[7][2] = {
        {0x8CB4D2, 0x8CB4D2}, // tan
        {0x0080FF, 0x00A000}, // orange head, green body
        {0x00A000, 0x00A000}, // green
        {0x909090, 0x909090}, // grey
        {0x0000D0, 0x0000D0}, // red
        {0xD06000, 0xD06000}, // blue
        {0x00C8A0, 0x00C8A0}, // yellow-green
    };
    const int i = (number >= 1 && number <= 7) ? number - 1 : 2;
    IconCanvas icon;
    icon->setPen(QPen(QColor(60, 60, 60), 0.8));
    icon->setBrush(bgr(colours[i][1]));
    icon->drawRoundedRect(QRectF(3.5, 8.5, 9, 7), 3, 3);
    icon->setBrush(bgr(colours[i][0]));
    icon->drawEllipse(QRectF(5, 1.5, 6, 6));
    return icon.finish();
}

const QIcon& UserList::icon(int number) const {
    // One picture per state for the whole list: rows share it, none paints its own.
    const int i = (number >= 1 && number <= 7) ? number : 3;
    if (m_icons[size_t(i)].isNull())
        m_icons[size_t(i)] = QIcon(stateIcon(i));
    return m_icons[size_t(i)];
}

UserList::UserList(MessengerContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_listView1(new QTreeView(this)),
      m_mirror(std::make_unique<Mirror>(*this)), m_rows(context.nickDecode(), m_mirror.get()) {
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setModel(m_mirror.get());
    m_listView1->setHeaderHidden(true);
    m_listView1->setRootIsDecorated(false);
    m_listView1->setIconSize(QSize(16, 16));
    m_listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row is one line of text with a 16 x 16 icon: the view need not measure each one.
    m_listView1->setUniformRowHeights(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    m_listView1->setFont(font);
    m_listView1->viewport()->installEventFilter(this);
    connect(m_listView1, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        run("ListView1_ItemClick", [&] {
            m_selectedNick = index.data(Qt::UserRole).toString();
            if (m_events.Click)
                m_events.Click(m_selectedNick);
        });
    });
}

UserList::~UserList() {
    m_context.slicedWork().cancel(this);
}

void UserList::installFactory(MessengerContext& context) {
    context.services().createUserList = [&context](QWidget* parent) -> UserListControl* {
        return new UserList(context, parent);
    };
}

void UserList::run(const char* procedure, const std::function<void()>& body) {
    TrapScope trap(m_context.errorTrap(), QLatin1String(procedure));
    trap.step(body);
}

void UserList::settle() {
    m_context.slicedWork().finish(this);
}

void UserList::addInSlices(const QStringList& Names, const QString& Channel) {
    if (Names.size() <= NamesPerSlice) {
        m_rows.MergeNames(Names, Channel);
        return;
    }
    // A big list goes in slices between turns of the event loop; the rows a slice adds are
    // there when the next call comes, which first finishes what is left.
    auto at = std::make_shared<qsizetype>(0);
    m_context.slicedWork().post(this, [this, Names, Channel, at] {
        const qsizetype end = std::min<qsizetype>(Names.size(), *at + NamesPerSlice);
        run("MergeNames", [&] {
            for (; *at < end; ++*at)
                m_rows.Add(Names.at(*at), Channel);
        });
        // A name whose adding failed is passed over, as it would be in one go.
        if (*at < end)
            ++*at;
        return *at >= Names.size();
    });
}

void UserList::ListNames(const QStringList& Names, const QString& Channel) {
    run("ListNames", [&] {
        settle();
        m_rows.Clear();
        addInSlices(Names, Channel);
    });
}

void UserList::MergeNames(const QStringList& Names, const QString& Channel) {
    run("MergeNames", [&] {
        settle();
        addInSlices(Names, Channel);
    });
}

void UserList::Add(const QString& Nickname, const QString& Channel) {
    run("Add", [&] {
        settle();
        m_rows.Add(Nickname, Channel);
    });
}

void UserList::Rename(const QString& OldNick, const QString& NewNick) {
    run("Rename", [&] {
        settle();
        m_rows.Rename(OldNick, NewNick);
    });
}

bool UserList::MatchRename(const QString& OldNick, const QString& NewNick) {
    bool found = false;
    run("MatchRename", [&] {
        settle();
        found = m_rows.MatchRename(OldNick, NewNick);
    });
    return found;
}

void UserList::Part(const QString& Nickname, const QString& Channel) {
    run("Part", [&] {
        settle();
        m_rows.Part(Nickname, Channel);
    });
}

void UserList::Remove(const QString& Nickname) {
    run("Remove", [&] {
        settle();
        m_rows.Remove(Nickname);
    });
}

void UserList::Clear() {
    run("Clear", [&] {
        m_context.slicedWork().cancel(this);
        m_rows.Clear();
    });
}

const UserListRows& UserList::rows() {
    settle();
    return m_rows;
}

QString UserList::selectedKey() const {
    const QModelIndexList selected = m_listView1->selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : selected.first().data(Qt::UserRole).toString();
}

void UserList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    run("UserControl_Resize", [&] {
        m_listView1->setGeometry(1, 1, qMax(0, width() - 2), qMax(0, height() - 2));
        m_listView1->setColumnWidth(0, qMax(0, m_listView1->width() - qRound(10 / twipsX(this))));
    });
}

bool UserList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_listView1->viewport())
        return QWidget::eventFilter(watched, event);
    // Without a selected row nothing is raised.
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QString key = selectedKey();
        if (!key.isNull() && m_events.DblClick)
            m_events.DblClick(key);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const QString key = selectedKey();
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!key.isNull() && m_events.MouseUp) {
            // In the control's coordinates: the list sits one pixel in.
            const QPointF at = m_listView1->viewport()->mapTo(this, mouse->position().toPoint());
            m_events.MouseUp(key, mouse->button(), at.x() * twipsX(this), at.y() * twipsY(this));
        }
    }
    return false;
}

} // namespace telvora
