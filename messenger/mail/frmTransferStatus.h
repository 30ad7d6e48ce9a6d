#pragma once

#include "messenger/mail/FileSender.h"
#include "messenger/mail/TransferWindow.h"

namespace telvora {

class MessengerContext;

// The sending window "File Transfering": a new one for every transfer (FileSender). It shows the
// file being sent, the action, the two progress bars and the speed, offers Abort while the
// transfer runs and Retry (Command2) after an attempt failed; it closes itself when the transfer
// is over.
class frmTransferStatus : public TransferWindow {
    Q_OBJECT
public:
    explicit frmTransferStatus(MessengerContext& context, QWidget* parent = nullptr);
    ~frmTransferStatus() override;

    // Shows the window and starts the transfer of `files` (full paths) to `host`.
    void SendList(const QStringList& files, const QString& host);

    FileSender& sender() { return m_sender; }
    void refresh() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FileSender m_sender;
};

} // namespace telvora
