/*
 * Window listing the IPv4 address table supplied by a TableSource. Command1_Click clears the list,
 * calls the source and adds one item per returned row through rowTexts, then reports the item
 * count. The constructor runs it once. Checking Live starts a one-second timer whose ticks run the
 * same refresh, and unchecking stops it.
 */
#include "host/tools/frmIPTable.h"

#include "host/core/ToolCaption.h"
#include "host/tools/ToolPictures.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardovan {

using platform::net::dottedFromMemory;

frmIPTable::frmIPTable(TableSource source, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)) {
    setWindowTitle(toolCaption(QStringLiteral("Active routes")));
    resize(680, 300);

    // A filled strip along the top holds the status picture, the status text, the Live box and
    // Refresh.
    auto* strip = new QWidget(this);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    strip->setPalette(pal);
    strip->setAutoFillBackground(true);
    m_image1 = new QLabel(strip);
    m_label1 = new QLabel(strip);
    m_label1->setTextFormat(Qt::PlainText);
    m_check1 = new QCheckBox(QStringLiteral("Live"), strip);
    m_command1 = new QPushButton(QStringLiteral("Refresh"), strip);
    auto* sl = new QHBoxLayout(strip);
    sl->addWidget(m_image1);
    sl->addWidget(m_label1, 1);
    sl->addWidget(m_check1);
    sl->addWidget(m_command1);

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("Index"), QStringLiteral("IP Address"),
                             QStringLiteral("Subnet Mask"), QStringLiteral("Broadcast Addr"),
                             QStringLiteral("Reassembly"), QStringLiteral("unused1"),
                             QStringLiteral("unused2")});
    // Only the first five columns get a fixed width; the two unused columns keep the default.
    for (int i = 0; i < 5; ++i)
        m_list->setColumnWidth(i, 105);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(strip);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->addWidget(m_list, 1);
    layout->addLayout(body, 1);

    m_timer = new QTimer(this);
    // Left stopped here: only Check1_Click starts it, so a new window refreshes only on Refresh.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &frmIPTable::Timer1_Timer);
    connect(m_command1, &QPushButton::clicked, this, &frmIPTable::Command1_Click);
    connect(m_check1, &QCheckBox::clicked, this, &frmIPTable::Check1_Click);

    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);
    Command1_Click();
}

QStringList frmIPTable::rowTexts(const platform::net::AddressRow& row) {
    return {dottedFromMemory(row.index),          dottedFromMemory(row.address),
            dottedFromMemory(row.mask),           dottedFromMemory(row.broadcast),
            dottedFromMemory(row.reassemblySize), QString::number(row.unused1),
            QString::number(row.unused2)};
}

void frmIPTable::Command1_Click() {
    m_image1->setPixmap(ToolPictures::connectionPicture(2, 32));
    m_label1->setText(QStringLiteral("Scanning active routes..."));
    // Cleared before the read, so a failed read or a missing source leaves the list empty and the
    // count says 0.
    m_list->clear();
    QList<platform::net::AddressRow> rows;
    // A source returning false counts as no rows, even if it filled some.
    if (m_source && m_source(&rows)) {
        QList<QTreeWidgetItem*> items;
        for (const platform::net::AddressRow& r : rows)
            items << new QTreeWidgetItem(rowTexts(r));
        m_list->addTopLevelItems(items);
    }
    m_image1->setPixmap(ToolPictures::connectionPicture(1, 32));
    // The count comes from the list itself, so it equals the rows added by this call.
    m_label1->setText(QStringLiteral("Found %1 active routes").arg(m_list->topLevelItemCount()));
}

void frmIPTable::Timer1_Timer() {
    Command1_Click();
}

void frmIPTable::Check1_Click() {
    if (m_check1->isChecked())
        m_timer->start();
    else
        m_timer->stop();
}

} // namespace ardovan
