#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "messenger/core/modMailManager.h"
#include "messenger/mail/PartialMailFile.h"

namespace telvora {

class MessengerContext;

// Offline mail with the service bot ArdovanServ, both halves: the mail check, the reception of
// a mail line by line into Mail/i<n>.ml (resumed after an interruption, completed as i<n>.tqm),
// and the queue of outgoing files sent line by line against the bot's acknowledgements.
//
// Every request is a CTCP "MAIL ..." to the bot through `sendToBot`; every reply of the bot
// arrives in HandleMailCmd. A received line is in its partial file before "MAIL OK" leaves, and
// the partial file itself is the resume point (PartialMailFile): the poll names the lines it
// holds whole and RESUME cuts it back to that count, so a kill or a power cut at any point
// resumes without losing or repeating a line, with no settings write per line.
//
// What it does beyond the bare exchange, so that a mail is never lost, doubled or stuck:
// - a reply that needs an open reception (DUMP, DONE) is dropped unanswered without one, and
//   RESUME with a reception open or nothing pending is ignored;
// - NOTEXIST ends a reception that runs, and NOMAIL abandons one (kept for the next poll), so
//   no late line writes a file that lost its header;
// - a START ends the mail that was arriving or pending and removes its partial file (the bot
//   offers that mail again from its first line), except a START of the very mail just begun
//   and still without a line: that one answers a second poll and is not acknowledged twice;
//   a 0-line START is no division; a START without a subject (one of blanks arrives so,
//   trimmed) is a mail like any other;
// - the local number and the keys are saved with a mail's first line, in one write, so a run
//   of STARTs costs no settings write and uses one number;
// - a partial file that cannot go on (gone, damaged, or its mail complete already) is asked
//   for afresh with "MAIL 0 0"; partial files nothing names go at the next poll;
// - NOTEXIST for a partial file that is gone still ends the pending mail;
// - the complete mail is written under a temporary name and renamed, never half written;
// - one send request at a time; a late "OK" after the last line sends nothing; a queued file
//   that announces no line or holds fewer lines than it announces leaves the queue (the file is
//   kept and the member told); SENTDONE deletes only the file that was just sent.
class MailTransport : public QObject, public modMailManager {
    Q_OBJECT
public:
    static constexpr int SendFloodInterval = 2000;
    static constexpr int SendTimeoutInterval = 30000;
    // Periods of the main window's mail check timer.
    static constexpr int CheckIdle = 60000;
    static constexpr int CheckQueued = 10000;
    static constexpr int CheckSoon = 5000;

    // Loads the check interval and the queue of outgoing mail from the settings.
    explicit MailTransport(MessengerContext& context, QObject* parent = nullptr);
    ~MailTransport() override;

    // Sends one CTCP text to the service bot (set by the main window's owner).
    std::function<void(const QString& text)> sendToBot;
    // Changes the period of the main window's mail check timer.
    std::function<void(int milliseconds)> setCheckPeriod;

    void HandleMailCmd(const QString& Text) override;
    void CheckRCVMail() override;
    void SendMail(const QString& FileName) override;
    void CancelMailSend() override;
    // One tick of the main window's mail check timer: a check every MailPollLimit ticks, each
    // followed by the announcements check.
    void tmMailRefresh_Timer();

    // The state the mail panel shows: the status text, the progress in per cent and whether
    // the progress bar shows at all.
    const QString& status() const { return m_status; }
    float MailProgress = 0;
    bool progressShown() const { return m_progressShown; }

    bool MailReceiving = false;
    bool MailSending = false;
    // Queued outgoing files, oldest first, each followed by "|".
    QString MailQueue;
    // Check-timer ticks between two checks; 0 checks at every tick.
    qint16 MailPollLimit = 0;
    qint16 MailPollTicks = 0;
    qint16 IncomingCount = 0;
    qint16 IncomingExpected = 0;
    qint32 IncomingLocalID = 0;
    qint16 OutgoingCount = 0;
    qint16 OutgoingTotal = 0;
    QString OutgoingTarget;

    // Test hook: the send timers run at this multiple of their length.
    void setTimerScale(double scale);
    QTimer& tmrSendFlood() { return m_tmrSendFlood; }
    QTimer& tmrSendTimeout() { return m_tmrSendTimeout; }

signals:
    // The status text or the progress changed.
    void statusChanged();

private:
    void StartMailDump(const QString& Sender, const QString& Subject, const QString& SentTime,
                       qint16 Lines, qint32 MailID);
    void MailDump(const QString& Line);
    void FinishMailDump();
    void ResumeMail();
    void MailError();
    void MailRCVUpdate();
    void MailRCVDone();
    void CheckMailSend();
    void RefreshMailQueue();
    void StartMailSend();
    void SendMailDump();
    void EraseFirstMail();
    void tmrSendFlood_Timer();
    void tmrSendTimeout_Timer();

    void send(const QString& text);
    void setStatus(const QString& text);
    void checkPeriod(int milliseconds);
    void restartTimeout();
    void poll();
    QString mailPath(const QString& name) const;
    QString setting(const char* section, const char* key, const char* fallback) const;
    void writeSetting(const char* section, const char* key, const QString& value);
    void clearIncompleted();
    qint32 storedNumber(const char* section, const char* key) const;
    // Takes `name` out of the queue and saves the queue.
    void dropFromQueue(const QString& name);
    void removeFile(const QString& path);
    // Removes every partial file of Mail/ but `keep` (a name).
    void sweepPartials(const QString& keep);
    // Whether the pending mail can go on: named, not complete already, its partial file whole.
    bool pendingMailUsable(qint32 id, qint32 local);
    // Clears the keys, then removes the partial file of `local`.
    void dropPendingMail(qint32 local);
    // Names the mail being received in the settings (with its local number), once.
    void saveReception();
    // Closes the reception; its partial file stays only when asked and something names it.
    void endReception(bool keepPartial);

    MessengerContext& m_context;
    QTimer m_tmrSendFlood;
    QTimer m_tmrSendTimeout;
    double m_timerScale = 1.0;
    QString m_status = QStringLiteral("Idle");
    bool m_progressShown = false;

    // The reception: the partial file while it is open, the bot's id of the mail, and whether
    // the settings name it yet.
    PartialMailFile m_partial;
    qint32 m_incomingId = 0;
    bool m_receptionSaved = false;
    // Begun by a START that no line has followed yet.
    bool m_awaitingFirstLine = false;
    // The transfer: the file, its body lines and how far they went.
    QString m_outgoingName;
    QStringList m_outgoingLines;
    bool m_outgoingOpen = false;
    bool m_allSent = false;
};

} // namespace telvora
