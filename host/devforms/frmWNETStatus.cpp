/*
 * Builds the access point status window. It loads the access point table from the program folder
 * and fills a list with one row per point, pinging each address once through EchoService during
 * construction.
 */
#include "host/devforms/frmWNETStatus.h"

#include "host/core/EchoService.h"

#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardovan {

frmWNETStatus::frmWNETStatus(EchoService& echo, const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Interconnected Wireless Access Points in Lindevar"));
    m_label1 = new QLabel(QStringLiteral("AP's found:"), this);
    m_label1->setTextFormat(Qt::PlainText);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_list, 1);
    resize(560, 320);
    Form_Load(echo, AccessPointTable::load(programFolder));
}

void frmWNETStatus::Form_Load(EchoService& echo, const QList<LinkedAccessPoint>& table) {
    // Hidden while the rows are added and shown again only after the columns fit their contents.
    m_list->hide();
    m_list->setHeaderLabels({QStringLiteral("AP name"), QStringLiteral("Location"),
                             QStringLiteral("State (dec)"), QStringLiteral("Up & linked?"),
                             QStringLiteral("Owner")});
    for (const LinkedAccessPoint& ap : table) {
        // Each ping completes before its row is added, and its result alone fills the "Up &
        // linked?" column.
        const bool up = echo.PingHost(ap.address);
        m_list->addTopLevelItem(
            new QTreeWidgetItem({ap.name, ap.location, QString(),
                                 up ? QStringLiteral("True") : QStringLiteral("False"), ap.owner}));
    }
    // Columns are sized after all rows exist, so the widest entry of each column decides its
    // width.
    for (int c = 0; c < m_list->columnCount(); ++c)
        m_list->resizeColumnToContents(c);
    m_list->show();
}

} // namespace ardovan
