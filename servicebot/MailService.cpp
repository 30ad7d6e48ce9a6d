/*
 * Runs the MAIL CTCP dialogue for each member on top of MailStore. handle() checks the sender,
 * splits the verb from its arguments and hands off to one step of the receive path (poll,
 * acknowledge) or the send path (sendRequest, sendHeader, bodyLine, cancel). Each member has one
 * Session in m_sessions, keyed by the lower-case nick without its tag; it holds delivery progress
 * and the mail being assembled. Sessions are created only by well-formed requests and erased once
 * both paths are Idle. Sent mail reaches the store only through store(), after the last line.
 */
#include "servicebot/MailService.h"

#include "servicebot/BotText.h"

namespace servicebot {

namespace {

// Splits at the first blank; the rest is empty (and `hasRest` false) without one.
QByteArray firstWord(const QByteArray& text, QByteArray* rest, bool* hasRest = nullptr) {
    const qsizetype blank = text.indexOf(' ');
    if (hasRest)
        *hasRest = blank >= 0;
    *rest = blank < 0 ? QByteArray() : text.mid(blank + 1);
    return blank < 0 ? text : text.left(blank);
}

// The hours of a subject's expiry marker ("...:48:E"); 0 without one.
int expiryHoursOf(const QByteArray& subject) {
    if (!subject.endsWith(":E") || subject.size() < 3)
        return 0;
    // For a subject such as "x:48:E", the search for ':' starts at size − 3, which skips the final
    // ":E", and finds the colon at 1; the two bytes between that colon and ":E" then parse as 48.
    // Non-numeric text, 0, or a value above 87600 gives 0.
    const qsizetype colon = subject.lastIndexOf(':', subject.size() - 3);
    if (colon < 0)
        return 0;
    const qint64 hours =
        BotText::parseCount(subject.mid(colon + 1, subject.size() - 2 - colon - 1), 24 * 3650);
    return hours > 0 ? int(hours) : 0;
}

} // namespace

MailService::MailService(MailStore& store, const BotClock& clock, Reply reply)
    : m_store(store), m_clock(clock), m_reply(std::move(reply)) {}

QByteArray MailService::sentText(const QDateTime& utc) {
    // Blanks become "_" so that START's fields can still be split at blanks; the result has the
    // form dd/MM/yyyy_HH:mm:ss.
    QByteArray text = utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1();
    text.replace(' ', '_');
    return text;
}

void MailService::reset() {
    m_sessions.clear();
}

int MailService::sessionCount() const {
    return int(m_sessions.size());
}

void MailService::reply(const Session& s, const QByteArray& text) {
    m_reply(s.nick, text);
}

void MailService::handle(const QByteArray& fromNick, const QByteArray& rest) {
    if (m_mode == MailMode::Silent || !BotText::isValidNick(fromNick))
        return;
    const QByteArray key = BotText::sessionKey(fromNick);
    if (key.isEmpty())
        return;
    QByteArray args;
    bool hasArgs = false;
    // hasArgs tells "OK" apart from "OK " and decides which verbs are well formed: OK and
    // SENDREQUEST must stand alone, and the others need arguments.
    const QByteArray word = firstWord(rest, &args, &hasArgs);

    // Look the session up only for requests that are well formed, so a malformed one leaves
    // no session behind.
    auto session = [&]() -> Session& {
        Session& s = m_sessions[key];
        s.nick = fromNick;
        return s;
    };
    // OK, SEND, DUMP/SENT and SENDCANCEL act only within an existing session, so a stray one
    // creates nothing; only SENDREQUEST and a numeric poll can start a session.
    if (word == "OK" && !hasArgs) {
        if (m_sessions.contains(key))
            acknowledge(session(), key);
    } else if (word == "SENDREQUEST" && !hasArgs) {
        sendRequest(session());
    } else if (word == "SEND" && hasArgs) {
        if (m_sessions.contains(key))
            sendHeader(session(), args);
    } else if ((word == "DUMP" || word == "SENT") && hasArgs) {
        if (m_sessions.contains(key))
            bodyLine(session(), args, word == "SENT");
    } else if (word == "SENDCANCEL" && hasArgs) {
        if (m_sessions.contains(key))
            cancel(session(), args);
    } else {
        // Any other text is read as a poll "<id> <line>". parseCount rejects signs and blanks, so
        // "MAIL 0 0" passes, while "MAIL -1 0", "MAIL 5" and unknown verbs are ignored.
        const qint64 id = BotText::parseCount(word, INT32_MAX);
        const qint64 line = BotText::parseCount(args, MaxLines);
        if (id >= 0 && line >= 0)
            poll(session(), key, qint32(id), int(line));
    }
    // Nothing in flight: the member needs no session until its next request.
    const auto it = m_sessions.constFind(key);
    if (it != m_sessions.cend() && it->receive == Receive::Idle && it->send == Send::Idle)
        m_sessions.erase(it);
}

QByteArray MailService::startText(const Session& s, const StoredMail& mail) const {
    const QByteArray head = "MAIL START " + mail.sender + ' ' + sentText(mail.sent) + ' ' +
                            QByteArray::number(mail.body.size()) + ' ' +
                            QByteArray::number(mail.id) + ' ';
    // A subject too long for one line is cut rather than cut off by the server mid-character.
    return head + BotText::fitUtf8(mail.subject, BotText::ctcpRoom(s.nick) - head.size());
}

void MailService::poll(Session& s, const QByteArray& key, qint32 id, int line) {
    // A poll ends any earlier delivery first, so a poll that finds nothing leaves the session Idle
    // and handle() erases it.
    s.receive = Receive::Idle;
    if (id == 0) {
        // Keys cleared: the member has every mail it was sent DONE for.
        for (const StoredMail& mail : m_store.mailFor(key)) {
            // The loop runs over a list returned by value, so removing mail from the store inside
            // it does not disturb the iteration.
            if (mail.doneSent)
                m_store.remove(key, mail.id);
        }
        m_store.purgeExpired(key, m_clock.now());
        const StoredMail* mail = m_store.oldest(key);
        if (!mail) {
            reply(s, "MAIL NOMAIL");
            return;
        }
        s.receive = Receive::Started;
        s.mailId = mail->id;
        s.nextLine = 0;
        reply(s, startText(s, *mail));
        return;
    }
    const StoredMail* mail = m_store.find(key, id);
    if (!mail || line > mail->body.size()) {
        // Gone, or the member claims lines it cannot have: it drops its copy and asks anew.
        reply(s, "MAIL NOTEXIST");
        return;
    }
    s.receive = Receive::Started;
    s.mailId = id;
    // line may equal the body size: for a 3-line mail, "MAIL 7 3" resumes with nothing left, and
    // the next OK answers DONE again.
    s.nextLine = line;
    reply(s, "MAIL RESUME");
}

void MailService::acknowledge(Session& s, const QByteArray& key) {
    if (s.receive == Receive::Idle)
        return;
    if (s.receive == Receive::Finished) {
        m_store.remove(key, s.mailId);
        s.receive = Receive::Idle;
        return;
    }
    const StoredMail* mail = m_store.find(key, s.mailId);
    if (!mail) {
        s.receive = Receive::Idle;
        reply(s, "MAIL NOTEXIST");
        return;
    }
    if (s.nextLine < mail->body.size()) {
        const QByteArray line = mail->body.at(s.nextLine++);
        s.receive = Receive::Dumping;
        reply(s, line.isEmpty() ? QByteArray("MAIL DUMP") : "MAIL DUMP " + line);
        if (m_bodyLine)
            m_bodyLine();
        return;
    }
    // doneSent is written before DONE goes out, so a later "MAIL 0 0" deletes this mail even if
    // the confirming OK never arrives.
    m_store.markDoneSent(key, s.mailId);
    s.receive = Receive::Finished;
    reply(s, "MAIL DONE");
}

void MailService::clearSend(Session& s) {
    s.send = Send::Idle;
    s.recipient.clear();
    s.subject.clear();
    s.body.clear();
    s.expected = 0;
}

void MailService::sendRequest(Session& s) {
    switch (m_mode) {
    case MailMode::SendWait:
        reply(s, "MAIL SENDWAIAT");
        return;
    case MailMode::SendError:
        clearSend(s);
        reply(s, "MAIL SENDERROR");
        return;
    default:
        break;
    }
    const QDateTime now = m_clock.now();
    // A running transfer keeps its slot only while its last step is under 30 s old; an older one
    // counts as abandoned and is replaced by a fresh grant.
    if (s.send == Send::Transfer && s.lastSendStep.secsTo(now) < TransferTimeoutSecs) {
        // A mail queued behind the running one: the running one goes on undisturbed.
        reply(s, "MAIL SENDWAIAT");
        return;
    }
    clearSend(s);
    s.send = Send::Granted;
    s.lastSendStep = now;
    reply(s, "MAIL SENDOK");
}

void MailService::sendHeader(Session& s, const QByteArray& header) {
    if (s.send == Send::Idle)
        return;
    QByteArray afterRecipient, subject;
    const QByteArray recipient = firstWord(header, &afterRecipient);
    const qint64 count = BotText::parseCount(firstWord(afterRecipient, &subject), MaxLines);
    // These checks come before the SendError mode check, so a malformed header gets no answer even
    // in that mode; a tagged recipient such as "bob[DND]" is refused.
    if (!BotText::isValidNick(recipient) || recipient.contains('[') || count < 0)
        return;
    if (m_mode == MailMode::SendError) {
        clearSend(s);
        reply(s, "MAIL SENDERROR");
        return;
    }
    // A header while a transfer runs starts it again from the top (the messenger does that
    // when it is granted a slot it did not need).
    clearSend(s);
    s.send = Send::Transfer;
    s.lastSendStep = m_clock.now();
    s.recipient = recipient;
    s.expected = int(count);
    s.subject = subject;
    // The limit counts mail already stored for the recipient, so with 500 waiting, the next mail
    // is refused with SENDERROR.
    if (m_store.count(BotText::sessionKey(recipient)) >= MaxWaiting) {
        clearSend(s);
        reply(s, "MAIL SENDERROR");
        return;
    }
    if (count == 0) {
        reply(s, store(s) ? "MAIL SENTDONE" : "MAIL SENDERROR");
        clearSend(s);
        return;
    }
    reply(s, "MAIL OK");
}

void MailService::bodyLine(Session& s, const QByteArray& args, bool last) {
    if (s.send != Send::Transfer)
        return;
    QByteArray line;
    const QByteArray target = firstWord(args, &line);
    if (BotText::sessionKey(target) != BotText::sessionKey(s.recipient))
        return;
    s.lastSendStep = m_clock.now();
    s.body << BotText::stripLineBreaks(line);
    // A DUMP must leave room for the closing SENT, and the SENT must reach the announced count
    // exactly. With 3 announced, DUMP, DUMP, SENT gives sizes 1, 2, 3 and succeeds; a third DUMP
    // reaches 3, which is not below 3, so it fails.
    bool ok = last ? s.body.size() == s.expected : s.body.size() < s.expected;
    if (ok && last)
        ok = store(s);
    if (!ok || last)
        clearSend(s);
    reply(s, !ok ? "MAIL SENDERROR" : last ? "MAIL SENTDONE" : "MAIL OK");
    if (m_bodyLine)
        m_bodyLine();
}

void MailService::cancel(Session& s, const QByteArray& target) {
    // A Granted slot has no recipient yet, so any target cancels it; a running transfer is
    // cancelled only for its own recipient.
    if (s.send == Send::Granted ||
        (s.send == Send::Transfer &&
         BotText::sessionKey(target) == BotText::sessionKey(s.recipient)))
        clearSend(s);
}

bool MailService::store(Session& s) {
    StoredMail mail;
    // The sender is stored without its state tag, and the recipient is keyed the same way as a
    // session, so the mail lands in the box that the recipient's polls look up.
    mail.sender = BotText::truncNick(s.nick);
    mail.subject = s.subject;
    mail.sent = m_clock.now();
    mail.expiryHours = expiryHoursOf(s.subject);
    mail.body = s.body;
    return m_store.add(BotText::sessionKey(s.recipient), mail) != 0;
}

} // namespace servicebot
