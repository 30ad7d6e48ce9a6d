/*
 * Both handlers do nothing: an ANN reply is dropped, and the check returns.
 */
#include "messenger/core/modAnnounceManager.h"

namespace telvora {

void modAnnounceManager::HandleAnnData(const QString& Text) {
    Q_UNUSED(Text);
}

void modAnnounceManager::CheckAnn() {}

} // namespace telvora
