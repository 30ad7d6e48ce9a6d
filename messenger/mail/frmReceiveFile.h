#pragma once

#include "messenger/mail/FileReceiver.h"
#include "messenger/mail/TransferWindow.h"

class QLabel;
class QStackedWidget;

namespace telvora {

class MessengerContext;

// The receiving window "File Reception": loaded hidden with the messenger, listening from then
// on (FileReceiver); it comes up top-most with the offer's question, shows the progress while
// files arrive and hides again when the transfer ends. Its own button (Command2) is Accept,
// shown with the offer only.
class frmReceiveFile : public TransferWindow {
    Q_OBJECT
public:
    explicit frmReceiveFile(MessengerContext& context, QWidget* parent = nullptr);
    ~frmReceiveFile() override;

    FileReceiver& receiver() { return m_receiver; }
    QLabel* Label6() const { return m_label6; }
    QWidget* Picture1() const { return m_picture1; }
    // Shows what the receiver holds now (normally a moment after it changed).
    void refresh() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FileReceiver m_receiver;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_picture1 = nullptr;
    QLabel* m_label6 = nullptr;
    bool m_topMost = false;
};

} // namespace telvora
