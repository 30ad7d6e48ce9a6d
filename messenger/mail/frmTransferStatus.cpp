#include "messenger/mail/frmTransferStatus.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "messenger/mail/TransferProgressView.h"

namespace telvora {

frmTransferStatus::frmTransferStatus(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_sender(context) {
    setObjectName(QStringLiteral("frmTransferStatus"));
    setWindowTitle(QStringLiteral("File Transfering"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QHBoxLayout(this);
    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    image1->setAlignment(Qt::AlignTop);
    top->addWidget(image1);
    auto* column = new QVBoxLayout;
    top->addLayout(column, 1);
    m_progress = new TransferProgressView(this);
    column->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_command2 = new QPushButton(QStringLiteral("Retry"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setEnabled(false);
    m_command1 = new QPushButton(QStringLiteral("Abort"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    buttons->addWidget(m_command2);
    buttons->addWidget(m_command1);
    column->addLayout(buttons);
    resize(420, 170);

    connect(m_command1, &QPushButton::clicked, this, [this] { m_sender.Command1_Click(); });
    connect(m_command2, &QPushButton::clicked, this, [this] { m_sender.Command2_Click(); });
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(50);
    connect(&m_refresh, &QTimer::timeout, this, &frmTransferStatus::refresh);
    connect(&m_sender, &FileSender::displayChanged, this, [this] {
        if (!m_refresh.isActive())
            m_refresh.start();
    });
    // The transfer is over: the window goes (after the handler that said so).
    connect(&m_sender, &FileSender::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
}

frmTransferStatus::~frmTransferStatus() {
    m_sender.disconnect(this);
    m_sender.unload();
}

void frmTransferStatus::SendList(const QStringList& files, const QString& host) {
    show();
    m_sender.SendList(files, host);
    refresh();
}

void frmTransferStatus::refresh() {
    m_refresh.stop();
    const FileSender::Display& d = m_sender.display();
    m_progress->showValues(
        {d.fileName, d.action, d.speed, d.filesMax, d.filesValue, d.bytesMax, d.bytesValue});
    m_command1->setEnabled(d.abortEnabled);
    m_command2->setEnabled(d.retryEnabled);
}

void frmTransferStatus::closeEvent(QCloseEvent* event) {
    // Closing is unloading: the file and the connection end, and another transfer may start.
    m_sender.unload();
    event->accept();
}

} // namespace telvora
