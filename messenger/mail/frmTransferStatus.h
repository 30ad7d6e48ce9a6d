#pragma once

#include <QTimer>
#include <QWidget>

#include "messenger/mail/FileSender.h"

class QPushButton;

namespace telvora {

class MessengerContext;
class TransferProgressView;

// The sending window "File Transfering": a new one for every transfer (FileSender). It shows the
// file being sent, the action, the two progress bars and the speed, offers Abort while the
// transfer runs and Retry after an attempt failed; it closes itself when the transfer is over.
class frmTransferStatus : public QWidget {
    Q_OBJECT
public:
    explicit frmTransferStatus(MessengerContext& context, QWidget* parent = nullptr);
    ~frmTransferStatus() override;

    // Shows the window and starts the transfer of `files` (full paths) to `host`.
    void SendList(const QStringList& files, const QString& host);

    FileSender& sender() { return m_sender; }
    QPushButton* Command1() const { return m_command1; } // Abort
    QPushButton* Command2() const { return m_command2; } // Retry
    TransferProgressView* progress() const { return m_progress; }
    void refresh();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FileSender m_sender;
    TransferProgressView* m_progress = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QTimer m_refresh;
};

} // namespace telvora
