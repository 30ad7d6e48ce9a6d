#pragma once

#include "host/tools/KnownPorts.h"
#include "host/tools/NetstatModel.h"
#include "platform/net/TcpTable.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTimer;
class QTreeView;

namespace ardovan {

// "Network Connections Status": the computer's TCP connections with the known service of each
// remote port, refreshed every second while "Live" is checked.
class frmNetstat : public QWidget {
    Q_OBJECT
public:
    // `portEntries`: the known ports as the port list reads portid.lst; the table paths are
    // the kernel's unless a test gives its own.
    explicit frmNetstat(const QStringList& portEntries,
                        const QString& ipv4Path = platform::net::TcpTable::defaultIpv4Path(),
                        const QString& ipv6Path = platform::net::TcpTable::defaultIpv6Path(),
                        QWidget* parent = nullptr);

    void Command1_Click(); // Refresh
    void Timer1_Timer();
    void Check1_Click();
    void chkHideLocal_Click();
    void ListView1_ColumnClick(int column);
    void ListView1_MouseDown();
    void ListView1_MouseUp();

    QLabel* Label1() const { return m_label1; }
    QLabel* Image1() const { return m_image1; }
    QCheckBox* chkHideLocal() const { return m_chkHideLocal; }
    QCheckBox* Check1() const { return m_check1; }
    QPushButton* Command1() const { return m_command1; }
    QTreeView* ListView1() const { return m_list; }
    NetstatModel* model() const { return m_model; }
    QTimer* Timer1() const { return m_timer; }
    const KnownPorts& knownPorts() const { return m_ports; }

private:
    KnownPorts m_ports;
    QString m_ipv4Path;
    QString m_ipv6Path;
    bool m_hideLocal = false;
    Qt::SortOrder m_nextOrder = Qt::DescendingOrder;

    QLabel* m_image1;
    QLabel* m_label1;
    QCheckBox* m_chkHideLocal;
    QCheckBox* m_check1;
    QPushButton* m_command1;
    QTreeView* m_list;
    NetstatModel* m_model;
    QStatusBar* m_statusBar;
    QTimer* m_timer;
};

} // namespace ardovan
