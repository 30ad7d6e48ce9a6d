/*
 * Builds the announcements window and keeps it in step with the announcement list file at
 * listPath. LoadList clears the tree, asks AnnouncementList for a listing computed against
 * clock(), and adds one row per record. Each row stores its record's line number under LineRole,
 * so "Del" can remove that record from the file. After filling, LoadList re-applies the last
 * header sort and pushes the newest poster line and message to the main window. "Del" and "Clear
 * Expired" change the file through AnnouncementList and then call LoadList again, so the tree
 * always shows the file's current content.
 */
#include "messenger/mail/frmAnnouncements.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/IconCanvas.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/mail/AnnouncementList.h"
#include "platform/ui/Prompts.h"

namespace telvora {

namespace {

// Column indices shared by the header widths, the row texts and the reads in Command2_Click and
// ListView1_ItemClick.
enum Column { From = 0, Date = 1, Expires = 2, Message = 3 };
// Holds the record's line number in the list file; RemoveAnn gets it back as its argument.
constexpr int LineRole = Qt::UserRole;

} // namespace

frmAnnouncements::frmAnnouncements(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_list(new QTreeWidget(this)),
      m_text1(new QPlainTextEdit(this)), m_command1(new QPushButton(QStringLiteral("Close"), this)),
      m_command2(new QPushButton(QStringLiteral("Del"), this)),
      m_command3(new QPushButton(QStringLiteral("Clear Expired"), this)) {
    setObjectName(QStringLiteral("frmAnnouncements"));
    setWindowTitle(QStringLiteral("Announcements"));
    resize(560, 380);

    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QStringLiteral("From"), QStringLiteral("Date"),
                             QStringLiteral("Expires in"), QStringLiteral("Message")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setIconSize(QSize(16, 16));
    m_list->setColumnWidth(From, 110);
    m_list->setColumnWidth(Date, 145);
    m_list->setColumnWidth(Expires, 80);
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            &frmAnnouncements::ListView1_ColumnClick);
    // Mouse clicks and keyboard moves both fill the text box. currentItemChanged can pass null
    // when the tree is cleared, and ListView1_ItemClick then empties the box.
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ListView1_ItemClick(item); });
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { ListView1_ItemClick(item); });

    auto* picture1 = new QFrame(this);
    picture1->setObjectName(QStringLiteral("Picture1"));
    picture1->setFrameShape(QFrame::StyledPanel);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setReadOnly(true);
    m_text1->setFrameShape(QFrame::NoFrame);
    auto* inner = new QVBoxLayout(picture1);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->addWidget(m_text1);

    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command3->setObjectName(QStringLiteral("Command3"));
    connect(m_command1, &QPushButton::clicked, this, &frmAnnouncements::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &frmAnnouncements::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &frmAnnouncements::Command3_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_command2);
    buttons->addWidget(m_command3);
    buttons->addStretch(1);
    buttons->addWidget(m_command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 3);
    layout->addWidget(picture1, 1);
    layout->addLayout(buttons);
}

QPushButton* frmAnnouncements::Command(int number) const {
    switch (number) {
    case 1:
        return m_command1;
    case 2:
        return m_command2;
    case 3:
        return m_command3;
    default:
        return nullptr;
    }
}

// Example: category 1 gives a red dot marked '!', and category 6 a grey one marked '?'.
QPixmap frmAnnouncements::categoryIcon(int category) {
    // Simple, Urgent, Moderator, Administrator, AP-Owner, Meeting, Query, Information.
    static const QColor colours[AnnouncementRecord::Categories] = {
        QColor(70, 130, 200), QColor(210, 40, 40),  QColor(60, 160, 90),   QColor(140, 70, 170),
        QColor(230, 150, 30), QColor(30, 150, 160), QColor(120, 120, 120), QColor(40, 90, 200)};
    static const char marks[AnnouncementRecord::Categories] = {'A', '!', 'M', 'A',
                                                               'P', 'G', '?', 'i'};
    IconCanvas icon;
    // Keeps the index inside both arrays; an out-of-range category gets the canvas finished with
    // nothing drawn on it.
    if (category < 0 || category >= AnnouncementRecord::Categories)
        return icon.finish();
    icon.dot(QRectF(0.5, 0.5, 15, 15), colours[category], 140);
    icon.caption(QRectF(0, 0, 16, 16), QString(QLatin1Char(marks[category])), 11);
    return icon.finish();
}

QString frmAnnouncements::listPath() const {
    return m_context.path(QStringLiteral("Mail/Announcements.lst"));
}

void frmAnnouncements::Form_Load() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Form_Load"));
    trap.step([&] {
        // The Message column takes whatever width the other three leave, minus an 8-pixel margin,
        // but never less than 80. Example: a 540-pixel viewport gives 540 - (110+145+80) - 8 =
        // 197; a 300-pixel one would give -43, so 80 is used.
        const int others =
            m_list->columnWidth(From) + m_list->columnWidth(Date) + m_list->columnWidth(Expires);
        // 120 twips: 8 pixels at 96 dpi.
        m_list->setColumnWidth(Message, std::max(80, m_list->viewport()->width() - others - 8));
    });
    trap.step([&] { LoadList(); });
}

void frmAnnouncements::LoadList() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("LoadList"));
    AnnouncementList::Listing listing;
    trap.step([&] {
        m_list->clear();
        m_text1->clear();
    });
    // The listing is built against the injected clock, so "Expires in" and expired status come
    // from that "now".
    trap.step([&] { listing = AnnouncementList(listPath()).listing(clock()); });
    trap.step([&] {
        for (const AnnouncementList::Row& row : std::as_const(listing.rows)) {
            auto* item = new QTreeWidgetItem(m_list);
            item->setText(From, row.poster);
            item->setData(From, LineRole, row.line);
            // row.icon counts from 1, and 0 means no icon. Example: icon 3 draws category 2, a
            // green 'M'.
            if (row.icon > 0)
                item->setIcon(From, categoryIcon(row.icon - 1));
            item->setText(Date, row.date);
            item->setToolTip(Date, row.dateTip.toHtmlEscaped());
            item->setText(Expires, row.expires);
            item->setText(Message, row.message);
            // The column shows one line; the tooltip the whole message, as text.
            item->setToolTip(Message, row.message.toHtmlEscaped());
        }
        // m_sortColumn stays -1 until a header is clicked; until then rows keep the listing's
        // order.
        if (m_sortColumn >= 0)
            m_list->sortItems(m_sortColumn, Qt::AscendingOrder);
    });
    // The main window's view is updated on every reload, so it follows deletions too.
    trap.step([&] { showOnMainWindow(listing.posterLine, listing.message); });
}

// The view comes from a service callback; a missing callback or a null widget leaves nothing to
// update. The labels are found by the object names the mail panel gives them, and plain-text
// format keeps markup in a message from being rendered.
void frmAnnouncements::showOnMainWindow(const QString& posterLine, const QString& message) {
    const auto& view = m_context.services().announcementView;
    QWidget* picAnn = view ? view() : nullptr;
    if (!picAnn)
        return;
    if (auto* label17 = picAnn->findChild<QLabel*>(QStringLiteral("Label17"))) {
        label17->setTextFormat(Qt::PlainText);
        label17->setText(posterLine);
    }
    if (auto* label16 = picAnn->findChild<QLabel*>(QStringLiteral("Label16"))) {
        label16->setTextFormat(Qt::PlainText);
        label16->setText(message);
    }
}

void frmAnnouncements::RemoveAnn(int Line) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RemoveAnn"));
    trap.step([&] { AnnouncementList(listPath()).removeLine(Line); });
}

void frmAnnouncements::RemoveExpired() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RemoveExpired"));
    trap.step([&] { AnnouncementList(listPath()).removeExpired(clock()); });
}

void frmAnnouncements::Command1_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Command1_Click"));
    trap.step([&] { hide(); });
}

void frmAnnouncements::Command2_Click() {
    // Without a selected item nothing happens, not even a new listing.
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected())
        return;
    const int line = item->data(From, LineRole).toInt();
    // Expired rows are recognised only by their column text. They are removed without asking; any
    // other row needs a Yes to the warning.
    if (item->text(Expires) == QLatin1String("(Expired)")) {
        RemoveAnn(line);
    } else if (platform::ui::Prompts::message(
                   QStringLiteral(
                       "Do you really want to remove this announcement? It is not expired yet!"),
                   QStringLiteral("Delete"), platform::ui::PromptIcon::Warning,
                   platform::ui::PromptButtons::YesNo, this) == platform::ui::PromptAnswer::Yes) {
        RemoveAnn(line);
    }
    // Reloads even when the user answers No.
    LoadList();
}

// Has no trap of its own; RemoveExpired and LoadList each open their own.
void frmAnnouncements::Command3_Click() {
    RemoveExpired();
    LoadList();
}

void frmAnnouncements::ListView1_ColumnClick(int column) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ListView1_ColumnClick"));
    trap.step([&] {
        // Remembered so LoadList sorts the same way after a reload. Sorting is always ascending,
        // so clicking the same header again does not reverse it.
        m_sortColumn = column;
        m_list->sortItems(column, Qt::AscendingOrder);
    });
}

void frmAnnouncements::ListView1_ItemClick(QTreeWidgetItem* item) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ListView1_ItemClick"));
    trap.step([&] { m_text1->setPlainText(item ? item->text(Message) : QString()); });
}

} // namespace telvora
