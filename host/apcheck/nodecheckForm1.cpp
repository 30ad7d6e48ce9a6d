/*
 * Runs the access-point status window. It reads the node list file from the program folder,
 * fetching it through a nodecheckForm2 window when the file is absent or on request, then hands
 * the parsed points to an AccessPointCheck that pings through the host's EchoService. The check's
 * reports are queued in m_listed, m_checked and m_status, and showSoon and showPending move them
 * into tree rows and the status line at most once per ShowEveryMs. m_rows maps a node index to its
 * row for the running check only. A close during a check sets m_closing, so onFinished deletes the
 * window later.
 */
#include "host/apcheck/nodecheckForm1.h"

#include "host/apcheck/NodeCheckSettings.h"
#include "host/apcheck/NodeList.h"
#include "host/apcheck/nodecheckForm2.h"
#include "host/core/EchoService.h"
#include "host/core/HostContext.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowFront.h"

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardovan {

namespace {

// Rows sort by their text, as the list has always sorted them: "100 msec" before "20 msec".
class TextRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Uses column 0 when the row is not in a tree yet, and compares without case, so "b" and "B"
    // names sort together.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// Keeps the row's icon number next to its QIcon, so rowIconNumber can tell which state a row
// shows.
constexpr int IconRole = Qt::UserRole + 1;

// Draws an antialiased circle 11 pixels across, with a 1.5-pixel rim, on a transparent 16x16
// pixmap; when hollow is set, fill is not used.
QIcon dot(const QColor& fill, const QColor& rim, bool hollow = false) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rim, 1.5));
    painter.setBrush(hollow ? QBrush(Qt::NoBrush) : QBrush(fill));
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(p);
}

// 1 serving, 2 no answer, 3 invalid address or ping error, 4 under test.
QList<QIcon> rowIcons() {
    // rowIcon(n) takes element n-1, so this order must follow the numbering above; the fourth dot
    // is hollow, which is why its fill colour can be empty.
    return {dot(QColor(0x3a, 0xb0, 0x4a), QColor(0x1e, 0x70, 0x2a)),
            dot(QColor(0x9a, 0x9a, 0x9a), QColor(0x5a, 0x5a, 0x5a)),
            dot(QColor(0xd6, 0x3a, 0x2f), QColor(0x8a, 0x1e, 0x18)),
            dot(QColor(), QColor(0x2f, 0x6f, 0xc0), true)};
}

} // namespace

nodecheckForm1::nodecheckForm1(HostContext& host, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(host),
      m_check([this](const QString& address, AccessPointCheck::EchoDone done) {
          m_host.echo().startEchoReply(address, QByteArrayLiteral("LIVE"),
                                       m_host.scaled(EchoService::EchoTimeoutMs),
                                       [done](const platform::net::EchoReply& reply) {
                                           done(reply.status, reply.roundTripMs);
                                       });
      }) {
    setWindowTitle(QStringLiteral("Wireless Access Point Status"));
    // Filled before any row exists, because rowIcon indexes into it.
    ImageList1 = rowIcons();

    auto* strip = new QFrame(this);
    strip->setAutoFillBackground(true);
    QPalette grey = strip->palette();
    grey.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    strip->setPalette(grey);
    Image1 = new QLabel(strip);
    Label1 = new QLabel(QStringLiteral("Initializing..."), strip);
    // Carries addresses from the downloaded list.
    Label1->setTextFormat(Qt::PlainText);
    Command2 = new QPushButton(QStringLiteral("Redownload Nodes"), strip);
    Command1 = new QPushButton(QStringLiteral("Refresh"), strip);
    auto* top = new QHBoxLayout(strip);
    top->setContentsMargins(8, 6, 8, 6);
    top->addWidget(Image1);
    // A stretch of 1 gives the status line all the spare width and pushes both buttons to the
    // right.
    top->addWidget(Label1, 1);
    top->addWidget(Command2);
    top->addWidget(Command1);

    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Status"),
                                QStringLiteral("Owner"), QStringLiteral("IP"),
                                QStringLiteral("Location"), QStringLiteral("Ping")});
    // 529 and 2540 twips at 15 twips a pixel.
    ListView1->setColumnWidth(ColumnIcon, 35);
    for (int c = ColumnName; c <= ColumnPing; ++c)
        ListView1->setColumnWidth(c, 169);
    ListView1->header()->setSectionsClickable(true);
    // No indicator is shown because ListView1_ColumnClick keeps and flips the order itself.
    ListView1->header()->setSortIndicatorShown(false);
    ListView1->header()->setStretchLastSection(false);

    Label2 = new QLabel(this);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setWordWrap(true);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 8);
    all->setSpacing(0);
    all->addWidget(strip);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 0);
    body->setSpacing(3);
    body->addWidget(ListView1, 1);
    body->addWidget(Label2);
    all->addLayout(body, 1);
    resize(1080, 520);

    connect(Command1, &QPushButton::clicked, this, &nodecheckForm1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &nodecheckForm1::Command2_Click);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            &nodecheckForm1::ListView1_ColumnClick);
    // These handlers only queue work; showSoon decides when it reaches the widgets.
    connect(&m_check, &AccessPointCheck::nodeListed, this, &nodecheckForm1::onNodeListed);
    connect(&m_check, &AccessPointCheck::pinging, this, &nodecheckForm1::onPinging);
    connect(&m_check, &AccessPointCheck::nodeChecked, this, &nodecheckForm1::onNodeChecked);
    connect(&m_check, &AccessPointCheck::finished, this, &nodecheckForm1::onFinished);
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &nodecheckForm1::showPending);
}

nodecheckForm1::~nodecheckForm1() = default;

// Download's existence test, the download target and ParseAndCheck all use this one path.
QString nodecheckForm1::listPath() const {
    return m_host.programFolder() + QStringLiteral("/servers.xml");
}

void nodecheckForm1::Form_Load() {
    setWindowTitle(QStringLiteral("Ardovan ") + HostContext::shortVersion() +
                   QStringLiteral(" - Wireless Access Point Status"));
    if (QWidget* main = m_host.mainWindow())
        setWindowIcon(main->windowIcon());
    Image1->setPixmap(windowIcon().pixmap(32, 32));
    Label2->setText(
        QStringLiteral("Node information is taken live from the open-source AP's "
                       "module-installation, at Corvane web site. If you are an AP-owner and you "
                       "wish your AP info to be available, and be used by this utility please go "
                       "to ") +
        NodeCheckSettings::webSiteAddress(m_host.registry(), m_host.programFolder()) +
        QStringLiteral(" for more information"));
    showNow();
    Download();
}

// Clearing m_closing means a window closed mid-check and reopened before the check ends is not
// deleted by onFinished.
void nodecheckForm1::showNow() {
    m_closing = false;
    platform::ui::WindowFront::bringToFront(this);
}

// The download window is made once and reused. Its handler takes m_afterDownload out with
// std::exchange before calling it, so each continuation runs at most once. m_afterDownload is set
// before Download because downloadEnded can fire during that call.
void nodecheckForm1::downloadList(std::function<void(bool failed)> then) {
    if (!m_download) {
        m_download = new nodecheckForm2(this);
        connect(m_download, &nodecheckForm2::downloadEnded, this, [this](bool failed) {
            if (auto next = std::exchange(m_afterDownload, {}))
                next(failed);
        });
    }
    m_afterDownload = std::move(then);
    m_download->Download(listPath(),
                         NodeCheckSettings::nodeListUrl(NodeCheckSettings::nodeListServer(
                             m_host.registry(), m_host.programFolder())));
}

// Does nothing while a transfer runs. An existing list file is parsed at once with no download;
// only a missing one is fetched, and a failed fetch leaves the list empty.
void nodecheckForm1::Download() {
    if (m_download && m_download->isDownloading())
        return;
    showNow();
    Label1->setText(QStringLiteral("Downloading data file..."));
    if (QFile::exists(listPath())) {
        ParseAndCheck();
        return;
    }
    downloadList([this](bool failed) {
        // The download window has said why; the list stays empty.
        if (!failed)
            ParseAndCheck();
    });
}

// If the file cannot be opened, nothing is reset and no check starts. Otherwise all queues and the
// row map are cleared first, so reports from an earlier run cannot land on new rows.
void nodecheckForm1::ParseAndCheck() {
    QFile file(listPath());
    if (!file.open(QIODevice::ReadOnly))
        return; // nothing to list, as with a list of no shape
    const QList<AccessPoint> points = NodeList::read(NodeList::decode(file.readAll()));
    file.close();
    m_rows.clear();
    m_listed.clear();
    m_checked.clear();
    m_status = QString();
    m_check.start(points);
}

void nodecheckForm1::onNodeListed(int index, const AccessPoint& point) {
    m_listed.append({index, point});
    showSoon();
}

// Only the latest text is kept; with several pings between flushes, the line shows just the last
// one, e.g. "(2/N)" where N is EchoesPerNode.
void nodecheckForm1::onPinging(int, const QString& address, int attempt) {
    m_status = QStringLiteral("Pinging to %1 (%2/%3)")
                   .arg(address)
                   .arg(attempt)
                   .arg(AccessPointCheck::EchoesPerNode);
    showSoon();
}

void nodecheckForm1::onNodeChecked(int index, const AccessPointCheck::Result& result) {
    // A node that was not pinged keeps its row as listed, still showing the under-test icon.
    if (result.verdict == AccessPointCheck::Verdict::NotPinged)
        return;
    m_checked.append({index, result});
    showSoon();
}

// A scheduled flush simply takes the new report along. Before the first flush, since counts as
// ShowEveryMs, so the first report shows at once. A report 15 ms after a flush starts the timer
// for 40 − 15 = 25 ms.
void nodecheckForm1::showSoon() {
    if (m_showTimer.isActive())
        return;
    const qint64 since = m_lastShown.isValid() ? m_lastShown.elapsed() : ShowEveryMs;
    if (since >= ShowEveryMs)
        showPending();
    else
        m_showTimer.start(int(ShowEveryMs - since));
}

// New rows are added before results, so a result in the same batch finds the row its index points
// to.
void nodecheckForm1::showPending() {
    m_showTimer.stop();
    m_lastShown.start();
    QTreeWidgetItem* last = nullptr;
    for (const auto& [index, point] : std::as_const(m_listed)) {
        auto* row = new TextRow;
        row->setIcon(ColumnIcon, rowIcon(AccessPointCheck::IconUnderTest));
        row->setData(ColumnIcon, IconRole, int(AccessPointCheck::IconUnderTest));
        row->setText(ColumnName, point.name);
        row->setText(ColumnOwner, point.owner);
        row->setText(ColumnIp, point.ip);
        row->setText(ColumnLocation, point.location);
        ListView1->addTopLevelItem(row);
        // m_rows is padded with nulls up to index. On an empty list, index 3 adds four entries and
        // fills the last.
        while (m_rows.size() <= index)
            m_rows << nullptr;
        m_rows[index] = row;
        last = row;
    }
    m_listed.clear();
    if (last)
        ListView1->scrollToItem(last);
    for (const auto& [index, result] : std::as_const(m_checked)) {
        // value() returns null past the end, so results for unlisted nodes, or arriving after
        // m_rows was cleared, are dropped.
        QTreeWidgetItem* row = m_rows.value(index);
        if (!row)
            continue;
        row->setIcon(ColumnIcon, rowIcon(result.icon));
        row->setData(ColumnIcon, IconRole, result.icon);
        row->setText(ColumnStatus, result.status);
        row->setText(ColumnPing, result.ping);
    }
    m_checked.clear();
    if (!m_status.isNull())
        Label1->setText(std::exchange(m_status, QString()));
}

int nodecheckForm1::rowIconNumber(const QTreeWidgetItem* row) const {
    return row ? row->data(ColumnIcon, IconRole).toInt() : 0;
}

// Pending reports are flushed first, so a late ping text cannot overwrite the summary. The row
// pointers in m_rows belong to this run only.
void nodecheckForm1::onFinished(int serving, int offline) {
    showPending();
    Label1->setText(AccessPointCheck::summary(serving, offline));
    m_rows.clear();
    Q_EMIT checkFinished();
    if (m_closing)
        deleteLater();
}

// While a check runs, Refresh only asks it to stop. Otherwise it clears the tree and calls
// Download, which reuses an existing list file.
void nodecheckForm1::Command1_Click() {
    if (m_check.isChecking()) {
        m_check.requestStop();
        return;
    }
    ListView1->clear();
    Download();
}

// Always fetches the list, but success starts no check; the new file is read on the next Refresh.
// A failure shows this warning after the download window's own error message.
void nodecheckForm1::Command2_Click() {
    if (m_download && m_download->isDownloading())
        return;
    showNow();
    Label1->setText(QStringLiteral("Downloading data file..."));
    downloadList([this](bool failed) {
        if (failed) {
            platform::ui::Prompts::message(
                QStringLiteral("The follow error occured!\nData file does not exist and download "
                               "procedure failed!"),
                QStringLiteral("Error"), platform::ui::PromptIcon::Warning,
                platform::ui::PromptButtons::Ok, this);
        }
    });
}

// Any header click flips the single stored order, whatever the column. The first click, from
// AscendingOrder, sorts descending, and a click on another column then sorts ascending.
void nodecheckForm1::ListView1_ColumnClick(int column) {
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // Once sorting is on, rows added later by showPending go straight into sorted place.
    ListView1->setSortingEnabled(true);
    // The order is ours to flip; the header must not flip it a second time.
    ListView1->header()->setSortIndicatorShown(false);
    ListView1->sortByColumn(column, m_sortOrder);
}

// Deleting the download window drops any transfer through its destructor, and the QPointer becomes
// null. The close is accepted either way. Deletion happens now if no check runs; otherwise it
// waits for onFinished.
void nodecheckForm1::closeEvent(QCloseEvent* event) {
    delete m_download.data();
    if (m_check.isChecking()) {
        // The check ends after its current node and takes the window with it.
        m_check.requestStop();
        m_closing = true;
    } else {
        deleteLater();
    }
    event->accept();
}

} // namespace ardovan
