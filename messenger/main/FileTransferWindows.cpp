/*
 * Fills the messenger's file-transfer services, but only those still empty, so a second install
 * changes nothing. The receiving window lives in the context's receiver slot and is made or
 * deleted through the load and unload services. The SendFile service and the open-dialog service
 * both go through one send dialog, made on first use and kept in its own slot. When that dialog
 * starts a transfer, any earlier status window is closed and a new one takes the status slot
 * before it gets the file list and host.
 */
#include "messenger/main/FileTransferWindows.h"

#include "messenger/core/MessengerContext.h"
#include "messenger/mail/frmReceiveFile.h"
#include "messenger/mail/frmSendFile.h"
#include "messenger/mail/frmTransferStatus.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

namespace {

// The one send dialog, loaded by its first use (again after Send or Abort unloaded it).
frmSendFile& sendDialog(MessengerContext& context) {
    // An empty slot, or one holding another kind of widget, fails the cast, so a fresh dialog is
    // made and stored.
    if (auto* dialog = qobject_cast<frmSendFile*>(context.sendFileSlot().data()))
        return *dialog;
    auto* dialog = new frmSendFile(context);
    context.sendFileSlot() = dialog;
    dialog->startTransfer = [&context](const QStringList& files, const QString& host) {
        // One sending window at a time: an earlier one (ended, or showing its outcome) goes.
        if (QWidget* earlier = context.transferStatusSlot()) {
            context.transferStatusSlot() = nullptr;
            earlier->close();
        }
        auto* window = new frmTransferStatus(context);
        context.transferStatusSlot() = window;
        window->SendList(files, host);
    };
    return *dialog;
}

} // namespace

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
    fill(services.SendFile,
         [&context](const QString& target, const QString& file, bool autoSend, bool resolve) {
             sendDialog(context).SendData(target, file, autoSend, resolve);
         });
    fill(services.showSendFileDialog,
         [&context] { platform::ui::WindowFront::bringToFront(&sendDialog(context)); });
}

} // namespace telvora
