#pragma once

#include <QString>

namespace telvora {

class SettingsStore;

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

    // Settings\MailInterval: the minutes between two mail checks while idle (0 checks at every
    // tick of the check timer), the leading number of the text rounded half to even. A value a
    // 16-bit number cannot hold (the settings page refuses one, an older page stored it) counts
    // as the default, so it never stops the start or the checks.
    static constexpr qint16 DefaultMailInterval = 1;
    static qint16 mailInterval(const SettingsStore& settings);
    // Whether the settings page takes a typed interval: minutes from 0 to 32767 (letters read
    // as 0 and are taken as typed).
    static bool mailIntervalAccepted(const QString& text);
    static constexpr qint16 MaxMailInterval = 32767;
};

} // namespace telvora
