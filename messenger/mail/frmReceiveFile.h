#pragma once

#include <QTimer>
#include <QWidget>

#include "messenger/mail/FileReceiver.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace telvora {

class MessengerContext;
class TransferProgressView;

// The receiving window "File Reception": loaded hidden with the messenger, listening from then
// on (FileReceiver); it comes up top-most with the offer's question, shows the progress while
// files arrive and hides again when the transfer ends.
class frmReceiveFile : public QWidget {
    Q_OBJECT
public:
    explicit frmReceiveFile(MessengerContext& context, QWidget* parent = nullptr);
    ~frmReceiveFile() override;

    FileReceiver& receiver() { return m_receiver; }
    QPushButton* Command1() const { return m_command1; } // Abort
    QPushButton* Command2() const { return m_command2; } // Accept
    QLabel* Label6() const { return m_label6; }
    QWidget* Picture1() const { return m_picture1; }
    TransferProgressView* progress() const { return m_progress; }
    // Shows what the receiver holds now (normally a moment after it changed).
    void refresh();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FileReceiver m_receiver;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_picture1 = nullptr;
    QLabel* m_label6 = nullptr;
    TransferProgressView* m_progress = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    // Changes come with every block: the window shows them at most every 50 ms.
    QTimer m_refresh;
    bool m_topMost = false;
};

} // namespace telvora
