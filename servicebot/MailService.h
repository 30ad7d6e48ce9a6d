#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <functional>

#include "servicebot/BotClock.h"
#include "servicebot/MailStore.h"

namespace servicebot {

// How the bot answers mail requests; tests switch it to see the messenger's other paths.
enum class MailMode {
    Normal,
    SendWait,  // every send request gets SENDWAIAT
    SendError, // every send request (and a header after a granted slot) gets SENDERROR
    Silent,    // no mail request is answered or acted on
};

// The mail exchange with the members ("MAIL" CTCPs), over a MailStore.
//
// Receiving (the member polls with "MAIL <id> <line>"):
//   MAIL 0 0            -> START <sender> <sent> <lines> <id> <subject> (oldest mail), or NOMAIL
//   MAIL <id> <line>    -> RESUME when that mail still waits, else NOTEXIST
//   MAIL OK             -> the next DUMP <line>, then DONE once every line went
// The mail is deleted when the member shows it has it: the "MAIL OK" after DONE, or a later
// "MAIL 0 0" (its keys are clear only once DONE arrived). A member who lost the DONE polls
// "MAIL <id> <lines>" again and gets RESUME and DONE once more, so nothing is lost or doubled.
//
// Sending:
//   MAIL SENDREQUEST                -> SENDOK (SENDWAIAT while this member's transfer runs)
//   MAIL SEND <to> <lines> <subj>   -> OK (SENTDONE at once for a mail without lines)
//   MAIL DUMP <to> <line>           -> OK
//   MAIL SENT <to> <line>           -> SENTDONE once the mail is stored; SENDERROR when the
//                                      line count is not the announced one or it cannot be
//                                      stored
//   MAIL SENDCANCEL <to>            -> nothing; the partial mail is dropped (again: ignored)
// Nothing is stored before the last line arrived, so a transfer cut off anywhere leaves no
// trace and is sent again in full. Lines are kept and forwarded byte for byte.
//
// Sessions go by the member's nick without its state tag, ignoring case; replies go to the
// nick of the latest request. Malformed requests, and lines outside a session, get no answer
// and change nothing.
class MailService {
public:
    // Sends the CTCP text (without the CTCP marks) to the nick.
    using Reply = std::function<void(const QByteArray& nick, const QByteArray& text)>;

    MailService(MailStore& store, const BotClock& clock, Reply reply);

    // A "MAIL" request: `rest` is the CTCP text after "MAIL ".
    void handle(const QByteArray& fromNick, const QByteArray& rest);
    // The IRC connection went: every transfer in flight is void.
    void reset();
    // Members with a transfer in flight.
    int sessionCount() const;

    void setMode(MailMode mode) { m_mode = mode; }
    MailMode mode() const { return m_mode; }
    // Called for every body line that passes, either way.
    void setBodyLineHook(std::function<void()> hook) { m_bodyLine = std::move(hook); }

    // Limits: lines of one mail (the messenger counts them in 16 bits) and mail waiting for
    // one recipient.
    static constexpr int MaxLines = 32767;
    static constexpr int MaxWaiting = 500;
    // A transfer without a step for this long is abandoned (the messenger gives up at 30 s).
    static constexpr int TransferTimeoutSecs = 30;

    // The sent time as START gives it: local time, blanks written "_".
    static QByteArray sentText(const QDateTime& utc);

private:
    enum class Receive { Idle, Started, Dumping, Finished };
    enum class Send { Idle, Granted, Transfer };
    struct Session {
        QByteArray nick;
        Receive receive = Receive::Idle;
        qint32 mailId = 0;
        int nextLine = 0;
        Send send = Send::Idle;
        QDateTime lastSendStep;
        QByteArray recipient; // as the header named it
        int expected = 0;
        QByteArray subject;
        QList<QByteArray> body;
    };

    void poll(Session& s, const QByteArray& key, qint32 id, int line);
    void acknowledge(Session& s, const QByteArray& key);
    void sendRequest(Session& s);
    void sendHeader(Session& s, const QByteArray& header);
    void bodyLine(Session& s, const QByteArray& rest, bool last);
    void cancel(Session& s, const QByteArray& target);
    bool store(Session& s);
    void clearSend(Session& s);
    void reply(const Session& s, const QByteArray& text);
    QByteArray startText(const Session& s, const StoredMail& mail) const;

    MailStore& m_store;
    const BotClock& m_clock;
    Reply m_reply;
    std::function<void()> m_bodyLine;
    MailMode m_mode = MailMode::Normal;
    QHash<QByteArray, Session> m_sessions;
};

} // namespace servicebot
