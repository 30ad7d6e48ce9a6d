#pragma once

#include <QString>

namespace telvora {

// Offline mail with the service bot: what the rest of the messenger calls of it. The exchange
// itself (messenger/mail/MailTransport) is put in place by the start routine; this default does
// nothing, so a messenger without it (and a test) runs on. One instance per messenger, kept by
// the messenger's context.
class modMailManager {
public:
    virtual ~modMailManager() = default;

    // A "MAIL" reply of the service bot, without the word MAIL ("NOMAIL", "START ...", ...).
    virtual void HandleMailCmd(const QString& Text);
    // One step of the mail check: asks the bot for waiting mail or for a send slot.
    virtual void CheckRCVMail();
    // Queues an outgoing mail file of Mail/ ("o1F.tqm") for sending.
    virtual void SendMail(const QString& FileName);
    // Abandons the running transfers, outgoing and incoming (before the mail panel deletes files).
    virtual void CancelMailSend();
};

} // namespace telvora
