#include "messenger/main/FileTransferWindows.h"

#include "messenger/core/MessengerContext.h"
#include "messenger/mail/frmReceiveFile.h"

namespace telvora {

void installFileTransfer(MessengerContext& context) {
    MessengerServices& services = context.services();
    const auto fill = [](auto& entry, auto service) {
        if (!entry)
            entry = std::move(service);
    };
    fill(services.loadFileReceiver, [&context] {
        if (!context.fileReceiverSlot())
            context.fileReceiverSlot() = new frmReceiveFile(context);
    });
    fill(services.unloadFileReceiver, [&context] {
        if (QWidget* window = context.fileReceiverSlot()) {
            context.fileReceiverSlot() = nullptr;
            window->hide();
            delete window;
        }
    });
}

} // namespace telvora
