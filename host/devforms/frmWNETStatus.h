#pragma once

#include "host/devforms/AccessPointTable.h"

#include <QWidget>

class QLabel;
class QTreeWidget;

namespace ardovan {

class EchoService;

// "Interconnected Wireless Access Points in Lindevar": one row per access point of the fixed
// table, each pinged once at load.
class frmWNETStatus : public QWidget {
    Q_OBJECT
public:
    frmWNETStatus(EchoService& echo, const QString& programFolder, QWidget* parent = nullptr);

    QLabel* Label1() const { return m_label1; }
    QTreeWidget* ListView1() const { return m_list; }

private:
    void Form_Load(EchoService& echo, const QList<LinkedAccessPoint>& table);

    QLabel* m_label1;
    QTreeWidget* m_list;
};

} // namespace ardovan
