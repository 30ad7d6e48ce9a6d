#pragma once

#include <QString>

namespace telvora {

// Offline mail with the service bot: what the rest of the messenger calls of it. The mail
// exchange itself (polling, receiving, the send queue) comes with the mail window; until then
// both calls do nothing. One instance per messenger, kept by the messenger's context.
class modMailManager {
public:
    virtual ~modMailManager() = default;

    // A "MAIL" reply of the service bot, without the word MAIL ("NOMAIL", "START ...", ...).
    virtual void HandleMailCmd(const QString& Text);
    // One step of the mail check: asks the bot for waiting mail or for a send slot.
    virtual void CheckRCVMail();
};

} // namespace telvora
