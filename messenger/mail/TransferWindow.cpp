/*
 * Lays out the frame both transfer windows share and throttles their redraws. refreshSoon() arms a
 * 50 ms single-shot timer only when none is running, so a burst of changes yields one refresh().
 * showProgress() stops that timer because it paints the current values itself.
 */
#include "messenger/mail/TransferWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "messenger/mail/TransferProgressView.h"

namespace telvora {

TransferWindow::TransferWindow(const QString& name, const QString& title, const QString& command2,
                               QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(name);
    setWindowTitle(title);
    auto* top = new QHBoxLayout(this);
    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    image1->setAlignment(Qt::AlignTop);
    top->addWidget(image1);
    // Kept so setArea() can insert the area at index 0, above the buttons; m_progress is created
    // here but placed only when a window passes it, or what holds it, to setArea().
    m_column = new QVBoxLayout;
    top->addLayout(m_column, 1);
    m_progress = new TransferProgressView(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_command2 = new QPushButton(command2, this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command1 = new QPushButton(QStringLiteral("Abort"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    buttons->addWidget(m_command2);
    buttons->addWidget(m_command1);
    m_column->addLayout(buttons);
    resize(420, 170);

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(50);
    connect(&m_refresh, &QTimer::timeout, this, &TransferWindow::refresh);
}

void TransferWindow::setArea(QWidget* area) {
    m_column->insertWidget(0, area);
}

void TransferWindow::refreshSoon() {
    // A running timer is not restarted, so a steady stream of changes cannot keep pushing the
    // refresh back.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void TransferWindow::showProgress(const TransferProgress& progress) {
    m_refresh.stop();
    m_progress->showValues(progress);
}

} // namespace telvora
