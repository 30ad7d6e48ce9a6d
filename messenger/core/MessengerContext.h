#pragma once

#include <QString>

#include "messenger/chat/modEmotions.h"
#include "messenger/core/ErrorTrap.h"

namespace telvora {

// Everything one messenger keeps while it is loaded: its folder, the error trap and the state
// of its modules. One instance per loaded messenger, handed by reference to every part that
// needs it; tests build a fresh one per case. Add your module's state here as a member with an
// accessor, not as a global.
class MessengerContext {
public:
    // `folder` is the messenger's folder; by default $TELVORA_HOME, else <program folder>/Telvora.
    explicit MessengerContext(const QString& folder = QString());
    ~MessengerContext();
    MessengerContext(const MessengerContext&) = delete;
    MessengerContext& operator=(const MessengerContext&) = delete;

    // The messenger's folder (no trailing separator).
    const QString& folder() const { return m_folder; }
    // A path below the messenger's folder: path("System/perflix.lst").
    QString path(const QString& relative) const;
    // Creates the folder with System/, Mail/ and Received/ when missing; false when impossible.
    bool ensureFolders() const;

    ErrorTrap& errorTrap() { return m_errorTrap; }
    // The emoticon table every chat view of this messenger shows.
    modEmotions& emotions() { return m_emotions; }

private:
    QString m_folder;
    ErrorTrap m_errorTrap;
    modEmotions m_emotions;
};

} // namespace telvora
