#include "messenger/core/modMailManager.h"

namespace telvora {

void modMailManager::HandleMailCmd(const QString& Text) {
    Q_UNUSED(Text);
}

void modMailManager::CheckRCVMail() {}

} // namespace telvora
