#include "messenger/core/modMailManager.h"

namespace telvora {

void modMailManager::HandleMailCmd(const QString& Text) {
    Q_UNUSED(Text);
}

void modMailManager::CheckRCVMail() {}

void modMailManager::SendMail(const QString& FileName) {
    Q_UNUSED(FileName);
}

void modMailManager::CancelMailSend() {}

} // namespace telvora
