#include "messenger/mail/frmTransferStatus.h"

#include <QCloseEvent>
#include <QPushButton>

#include "messenger/mail/TransferProgressView.h"

namespace telvora {

frmTransferStatus::frmTransferStatus(MessengerContext& context, QWidget* parent)
    : TransferWindow(QStringLiteral("frmTransferStatus"), QStringLiteral("File Transfering"),
                     QStringLiteral("Retry"), parent),
      m_sender(context) {
    setAttribute(Qt::WA_DeleteOnClose);
    setArea(progress());
    Command2()->setEnabled(false);

    connect(Command1(), &QPushButton::clicked, this, [this] { m_sender.Command1_Click(); });
    connect(Command2(), &QPushButton::clicked, this, [this] { m_sender.Command2_Click(); });
    connect(&m_sender, &FileSender::displayChanged, this, &frmTransferStatus::refreshSoon);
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
    const FileSender::Display& d = m_sender.display();
    showProgress(d);
    Command1()->setEnabled(d.abortEnabled);
    Command2()->setEnabled(d.retryEnabled);
}

void frmTransferStatus::closeEvent(QCloseEvent* event) {
    // Closing is unloading: the file and the connection end, and another transfer may start.
    m_sender.unload();
    event->accept();
}

} // namespace telvora
