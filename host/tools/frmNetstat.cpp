#include "host/tools/frmNetstat.h"

#include "host/core/ToolCaption.h"
#include "host/tools/ToolPictures.h"
#include "platform/ui/WindowPlacement.h"

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace ardovan {

namespace {

// The list tells the window when a mouse button goes down and up on it, after it has
// selected the row under the pointer.
class ConnectionView : public QTreeView {
public:
    using QTreeView::QTreeView;
    std::function<void()> mouseDown;
    std::function<void()> mouseUp;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        QTreeView::mousePressEvent(e);
        if (mouseDown)
            mouseDown();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QTreeView::mouseReleaseEvent(e);
        if (mouseUp)
            mouseUp();
    }
};

// The grey strip at the top of the tool windows.
QWidget* topStrip(QWidget* parent) {
    auto* strip = new QWidget(parent);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    strip->setPalette(pal);
    strip->setAutoFillBackground(true);
    return strip;
}

} // namespace

frmNetstat::frmNetstat(const QStringList& portEntries, const QString& ipv4Path,
                       const QString& ipv6Path, QWidget* parent)
    : QWidget(parent), m_ipv4Path(ipv4Path), m_ipv6Path(ipv6Path) {
    setWindowTitle(toolCaption(QStringLiteral("Network Connections Status")));
    resize(780, 440);

    QWidget* strip = topStrip(this);
    m_image1 = new QLabel(strip);
    m_label1 = new QLabel(strip);
    m_label1->setTextFormat(Qt::PlainText);
    m_chkHideLocal = new QCheckBox(QStringLiteral("Hide local"), strip);
    m_check1 = new QCheckBox(QStringLiteral("Live"), strip);
    m_check1->setChecked(true);
    m_command1 = new QPushButton(QStringLiteral("Refresh"), strip);
    auto* sl = new QHBoxLayout(strip);
    sl->addWidget(m_image1);
    sl->addWidget(m_label1, 1);
    sl->addWidget(m_chkHideLocal);
    sl->addWidget(m_check1);
    sl->addWidget(m_command1);

    auto* view = new ConnectionView(this);
    m_list = view;
    m_model = new NetstatModel(this);
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true); // keeps large tables cheap to lay out
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 24); // the untitled icon column
    const int widths[] = {110, 70, 120, 80, 75, 110};
    for (int i = 0; i < 6; ++i)
        m_list->setColumnWidth(i + 1, widths[i]);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->addWidget(m_list, 1);
    layout->addLayout(body, 1);
    layout->addWidget(m_statusBar);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &frmNetstat::Timer1_Timer);
    connect(m_command1, &QPushButton::clicked, this, &frmNetstat::Command1_Click);
    connect(m_check1, &QCheckBox::clicked, this, &frmNetstat::Check1_Click);
    connect(m_chkHideLocal, &QCheckBox::clicked, this, &frmNetstat::chkHideLocal_Click);
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            &frmNetstat::ListView1_ColumnClick);
    view->mouseDown = [this] { ListView1_MouseDown(); };
    view->mouseUp = [this] { ListView1_MouseUp(); };

    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);

    // Load: the timer follows "Live"; the known ports are read once per load; then a refresh.
    if (m_check1->isChecked())
        m_timer->start();
    m_ports = KnownPorts(portEntries);
    Command1_Click();
}

void frmNetstat::Command1_Click() {
    m_image1->setPixmap(ToolPictures::connectionPicture(2, 32));
    m_label1->setText(QStringLiteral("Scanning active connections..."));
    // Rows are changed in place rather than cleared first, so a large table does not flicker
    // or stall the window every second.
    QList<platform::net::TcpRow> table;
    if (platform::net::TcpTable::read(&table, m_ipv4Path, m_ipv6Path))
        m_model->setRows(NetstatRows::build(table, m_hideLocal, m_ports));
    else
        m_model->clear();
    m_image1->setPixmap(ToolPictures::connectionPicture(1, 32));
    m_label1->setText(QStringLiteral("Found %1 total connections").arg(m_model->rowCount()));
}

void frmNetstat::Timer1_Timer() {
    Command1_Click();
}

void frmNetstat::Check1_Click() {
    if (m_check1->isChecked())
        m_timer->start();
    else
        m_timer->stop();
}

void frmNetstat::chkHideLocal_Click() {
    m_hideLocal = m_chkHideLocal->isChecked();
}

void frmNetstat::ListView1_ColumnClick(int column) {
    // Each click flips the order, whichever column it is; the first sorts descending.
    const Qt::SortOrder order = m_nextOrder;
    m_nextOrder = order == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_model->sortBy(column, order);
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setSortIndicator(column, order);
}

void frmNetstat::ListView1_MouseDown() {
    // Live refresh pauses while the user holds a row, so it stays put to be read.
    m_timer->stop();
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    if (!current.isValid() || !m_list->selectionModel()->isRowSelected(current.row(), {}))
        return;
    if (QClipboard* cb = QApplication::clipboard())
        cb->setText(m_model->row(current.row()).copyText());
}

void frmNetstat::ListView1_MouseUp() {
    if (m_check1->isChecked())
        m_timer->start();
}

} // namespace ardovan
