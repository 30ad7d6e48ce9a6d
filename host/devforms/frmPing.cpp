/*
 * Builds the Ping window as a form layout: an address box, a payload box, a Ping button and three
 * result boxes. Accessors hand these widgets to other code, which fills them.
 */
#include "host/devforms/frmPing.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ardovan {

frmPing::frmPing(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Ping"));
    m_address = new QLineEdit(this);
    m_payload = new QLineEdit(this);
    m_ping = new QPushButton(QStringLiteral("Ping"), this);
    m_status = new QLineEdit(this);
    m_roundTrip = new QLineEdit(this);
    m_from = new QLineEdit(this);
    // The status, round-trip and reply-from boxes are read-only, so only code writes results into
    // them.
    for (QLineEdit* result : {m_status, m_roundTrip, m_from})
        result->setReadOnly(true);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Address:"), m_address);
    layout->addRow(QStringLiteral("Payload:"), m_payload);
    layout->addRow(QString(), m_ping);
    layout->addRow(QStringLiteral("Status:"), m_status);
    layout->addRow(QStringLiteral("Round trip:"), m_roundTrip);
    layout->addRow(QStringLiteral("Reply from:"), m_from);
}

} // namespace ardovan
