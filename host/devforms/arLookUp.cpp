/*
 * A small window with a host name field, an address field and a button that fills both with the
 * local computer's name and its first IPv4 address.
 */
#include "host/devforms/arLookUp.h"

#include "host/devforms/Module2.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ardovan {

arLookUp::arLookUp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("AR LookUp"));
    m_text1 = new QLineEdit(this);
    m_text2 = new QLineEdit(this);
    m_command1 = new QPushButton(QStringLiteral("Command1"), this);
    auto* layout = new QGridLayout(this);
    auto* host = new QLabel(QStringLiteral("Host name:"), this);
    host->setTextFormat(Qt::PlainText);
    auto* address = new QLabel(QStringLiteral("Address:"), this);
    address->setTextFormat(Qt::PlainText);
    layout->addWidget(host, 0, 0);
    layout->addWidget(m_text1, 0, 1);
    layout->addWidget(address, 1, 0);
    layout->addWidget(m_text2, 1, 1);
    layout->addWidget(m_command1, 2, 1, Qt::AlignRight);
    connect(m_command1, &QPushButton::clicked, this, &arLookUp::Command1_Click);
}

// Each call starts and cleans up sockets on its own and may show its own box, so a host name that
// cannot be read brings up two boxes.
void arLookUp::Command1_Click() {
    m_text1->setText(Module2::LocalHostName());
    m_text2->setText(Module2::LocalIPAddress());
}

} // namespace ardovan
