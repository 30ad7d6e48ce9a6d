#pragma once

#include "platform/net/AddressTable.h"

#include <functional>

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace ardovan {

// "Active routes": the computer's IPv4 address table, refreshed every second while "Live" is
// checked.
class frmIPTable : public QWidget {
    Q_OBJECT
public:
    using TableSource = std::function<bool(QList<platform::net::AddressRow>*)>;

    // `source` gives the table (the system's unless a test gives its own).
    explicit frmIPTable(TableSource source = &platform::net::AddressTable::read,
                        QWidget* parent = nullptr);

    // The texts of one row: index, address, mask, broadcast and reassembly size as dotted
    // quads, then the two unused fields in decimal.
    static QStringList rowTexts(const platform::net::AddressRow& row);

    void Command1_Click(); // Refresh
    void Timer1_Timer();
    void Check1_Click();

    QLabel* Label1() const { return m_label1; }
    QCheckBox* Check1() const { return m_check1; }
    QTreeWidget* ListView1() const { return m_list; }
    QTimer* Timer1() const { return m_timer; }

private:
    TableSource m_source;
    QLabel* m_image1;
    QLabel* m_label1;
    QCheckBox* m_check1;
    QPushButton* m_command1;
    QTreeWidget* m_list;
    QTimer* m_timer;
};

} // namespace ardovan
