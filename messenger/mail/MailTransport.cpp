#include "messenger/mail/MailTransport.h"

#include <cmath>
#include <limits>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerIcons.h"
#include "messenger/core/TextCodec.h"
#include "messenger/core/modAnnounceManager.h"
#include "messenger/core/modBasicIO.h"
#include "messenger/mail/MailFiles.h"
#include "messenger/mail/PartialMailFile.h"

namespace telvora {

namespace {

const char* const Incompleted = "Incompleted";

// The leading decimal value of a text, rounded half to even; an error when it does not fit T.
template <typename T> T wholeNumber(const QString& text, const char* what) {
    static const QRegularExpression leading(QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch m = leading.match(text);
    const double value = m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
    const double r = std::nearbyint(value);
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        throw MessengerError(6, QStringLiteral("Overflow (%1)").arg(QLatin1String(what)));
    return T(r);
}

QString withBlank(qint64 number) {
    return QLatin1Char(' ') + QString::number(number);
}

} // namespace

MailTransport::MailTransport(MessengerContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    m_tmrSendFlood.setSingleShot(false);
    m_tmrSendTimeout.setSingleShot(false);
    setTimerScale(1.0);
    connect(&m_tmrSendFlood, &QTimer::timeout, this, &MailTransport::tmrSendFlood_Timer);
    connect(&m_tmrSendTimeout, &QTimer::timeout, this, &MailTransport::tmrSendTimeout_Timer);
    const SettingsStore& settings = context.settings();
    MailPollLimit = mailInterval(settings);
    MailQueue =
        settings.ReadSetting(QLatin1String(Incompleted), QStringLiteral("SendQueue"), QString());
}

MailTransport::~MailTransport() = default;

void MailTransport::setTimerScale(double scale) {
    m_timerScale = scale;
    const auto scaled = [scale](int ms) { return std::max(1, int(std::lround(ms * scale))); };
    m_tmrSendFlood.setInterval(scaled(SendFloodInterval));
    m_tmrSendTimeout.setInterval(scaled(SendTimeoutInterval));
}

// --- small helpers -------------------------------------------------------------------------

void MailTransport::send(const QString& text) {
    if (sendToBot)
        sendToBot(text);
}

void MailTransport::setStatus(const QString& text) {
    m_status = text;
    emit statusChanged();
}

void MailTransport::checkPeriod(int milliseconds) {
    if (setCheckPeriod)
        setCheckPeriod(milliseconds);
}

void MailTransport::restartTimeout() {
    m_tmrSendTimeout.stop();
    m_tmrSendTimeout.start();
}

QString MailTransport::mailPath(const QString& name) const {
    return m_context.path(QStringLiteral("Mail/") + name);
}

QString MailTransport::setting(const char* section, const char* key, const char* fallback) const {
    return m_context.settings().ReadSetting(QLatin1String(section), QLatin1String(key),
                                            QLatin1String(fallback));
}

void MailTransport::writeSetting(const char* section, const char* key, const QString& value) {
    if (!m_context.settings().WriteSetting(QLatin1String(section), QLatin1String(key), value))
        throw MessengerError(75, QStringLiteral("Path/File access error (settings)"));
}

qint32 MailTransport::storedNumber(const char* section, const char* key) const {
    return wholeNumber<qint32>(setting(section, key, "0"), key);
}

void MailTransport::clearIncompleted() {
    // One write for the four keys: they never disagree on disk.
    QList<SettingsStore::Value> cleared;
    for (const char* key : {"IncomingID", "LocalMID", "IncomingLine", "IncomingTotal"})
        cleared.append({QLatin1String(Incompleted), QLatin1String(key), QStringLiteral("0")});
    if (!m_context.settings().WriteSettings(cleared))
        throw MessengerError(75, QStringLiteral("Path/File access error (settings)"));
}

void MailTransport::dropFromQueue(const QString& name) {
    QStringList kept;
    bool dropped = false;
    for (const QString& entry : MailQueue.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (!dropped && entry == name) {
            dropped = true;
            continue;
        }
        kept << entry + QLatin1Char('|');
    }
    MailQueue = kept.join(QString());
    writeSetting(Incompleted, "SendQueue", MailQueue);
}

// --- the check -----------------------------------------------------------------------------

void MailTransport::tmMailRefresh_Timer() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("tmMailRefresh_Timer"));
    bool due = false;
    trap.step([&] {
        MailPollTicks = qint16(MailPollTicks + 1);
        due = MailPollTicks >= MailPollLimit;
    });
    if (!due)
        return;
    trap.step([&] { MailPollTicks = 0; });
    trap.step([&] { CheckRCVMail(); });
    trap.step([&] { m_context.announceManager().CheckAnn(); });
}

void MailTransport::CheckRCVMail() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("CheckRCVMail"));
    const auto interval = [this] { return mailInterval(m_context.settings()); };
    if (MailSending) {
        trap.step([&] { checkPeriod(CheckIdle); });
        trap.step([&] { MailPollLimit = interval(); });
    } else if (!MailQueue.isEmpty()) {
        trap.step([&] { checkPeriod(CheckQueued); });
        trap.step([&] { MailPollLimit = 0; });
        trap.step([&] { setStatus(QStringLiteral("Initializing message transmittion")); });
        trap.step([&] { CheckMailSend(); });
    } else if (!MailReceiving) {
        trap.step([&] { checkPeriod(CheckIdle); });
        trap.step([&] { MailPollLimit = interval(); });
        trap.step([&] { poll(); });
    }
}

// --- the bot's replies ---------------------------------------------------------------------

void MailTransport::HandleMailCmd(const QString& Text) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("HandleMailCmd"));
    QString word;
    QString rest;
    bool hasRest = false;
    if (!trap.step([&] {
            if (Text.isEmpty())
                throw MessengerError(5, QStringLiteral("Invalid procedure call or argument"));
            const qsizetype blank = Text.indexOf(QLatin1Char(' '));
            word = blank < 0 ? Text : Text.left(blank);
            hasRest = blank >= 0;
            rest = hasRest ? Text.mid(blank + 1) : QString();
        }))
        return;

    if (word == QLatin1String("NOTEXIST")) {
        // The mail is gone at the bot: a reception of it that runs ends with its partial file.
        trap.step([&] {
            if (m_partial.isOpen()) {
                endReception(false);
                MailRCVDone();
            }
        });
        trap.step([&] {
            // A partial file that is gone already still ends the pending mail.
            dropPendingMail(storedNumber(Incompleted, "LocalMID"));
        });
        trap.step([&] { send(QStringLiteral("MAIL 0 0")); });
    } else if (word == QLatin1String("START")) {
        QStringList f;
        qint16 lines = 0;
        qint32 id = 0;
        if (!trap.step([&] {
                // Sender, sent time, line count, mail id; the subject is all the rest. The
                // fields count by position: an empty subject (or one of blanks, which the IRC
                // control trims away with the blank before it) is a subject all the same.
                QString remaining = rest;
                for (int i = 0; i < 4; ++i) {
                    const qsizetype blank = remaining.indexOf(QLatin1Char(' '));
                    if (blank < 0 && i < 3)
                        throw MessengerError(9, QStringLiteral("Subscript out of range"));
                    f << remaining.left(blank < 0 ? remaining.size() : blank);
                    remaining = blank < 0 ? QString() : remaining.mid(blank + 1);
                }
                f << remaining;
                f[1].replace(QLatin1Char('_'), QLatin1Char(' '));
                lines = wholeNumber<qint16>(f[2], "line count");
                id = wholeNumber<qint32>(f[3], "mail id");
                if (lines < 0)
                    throw MessengerError(5, QStringLiteral("Invalid procedure call or argument"));
            }))
            return;
        // The same mail begun again before its first line came is the bot's answer to a second
        // poll (a check crossed the one sent after the last mail). The reception goes on as it
        // is: a second acknowledgement would start a second chain of lines, and the bot, taking
        // the extra acknowledgement of its DONE for the member's, would let the mail go before
        // it is complete on disk.
        if (m_partial.isOpen() && m_awaitingFirstLine && id == m_incomingId)
            return;
        trap.step([&] { StartMailDump(f[0], f[4], f[1], lines, id); });
    } else if (word == QLatin1String("DUMP")) {
        trap.step([&] { MailDump(hasRest ? rest : QString()); });
    } else if (word == QLatin1String("DONE")) {
        trap.step([&] { FinishMailDump(); });
    } else if (word == QLatin1String("RESUME")) {
        trap.step([&] { ResumeMail(); });
    } else if (word == QLatin1String("NOMAIL")) {
        // No mail waits: a reception still open is abandoned (its keys stay for the next poll),
        // so a late line cannot go on writing it.
        trap.step([&] {
            if (m_partial.isOpen())
                MailError();
        });
        trap.step([&] { MailRCVDone(); });
        trap.step([&] { setStatus(QStringLiteral("Finished receiving messages")); });
    } else if (word == QLatin1String("OK")) {
        trap.step([&] { SendMailDump(); });
    } else if (word == QLatin1String("SENDWAIAT")) {
        trap.step([&] { setStatus(QStringLiteral("Message server busy. Checking messages")); });
        trap.step([&] {
            if (!MailSending && !MailReceiving)
                poll();
        });
    } else if (word == QLatin1String("SENDOK")) {
        trap.step([&] { setStatus(QStringLiteral("Request accepted. Sending message")); });
        trap.step([&] { RefreshMailQueue(); });
        trap.step([&] { StartMailSend(); });
    } else if (word == QLatin1String("SENDERROR")) {
        trap.step([&] { CancelMailSend(); });
        trap.step([&] { setStatus(QStringLiteral("Message transmittion error")); });
    } else if (word == QLatin1String("SENTDONE")) {
        trap.step([&] { EraseFirstMail(); });
    }
}

// --- receiving -----------------------------------------------------------------------------
//
// What is on disk says how far a mail came, whatever moment the messenger was stopped at:
// - the Incompleted keys name the pending mail (its id at the bot and its local number) from
//   its first body line on; until then a new mail exists only as its partial file;
// - the partial file holds the header and every body line received; the poll counts them
//   (PartialMailFile) and names that count to the bot, and RESUME cuts the file back to the
//   count named, so the line and the resume point always move together and no line is synced
//   or counted in the settings one by one;
// - the complete mail is written and synced before its partial file goes and the keys are
//   cleared; a complete mail found under the pending number was only not yet confirmed.
// A partial file that nothing names any more (a mail begun again, a kill at the wrong moment)
// goes at the next poll.

void MailTransport::removeFile(const QString& path) {
    if (QFile::exists(path) && !QFile::remove(path))
        throw MessengerError(75, QStringLiteral("Path/File access error (%1)").arg(path));
}

void MailTransport::sweepPartials(const QString& keep) {
    static const QRegularExpression partialName(QStringLiteral("^i[0-9A-F]+\\.ml$"));
    const QDir folder(mailPath(QString()));
    for (const QString& name : folder.entryList({QStringLiteral("i*.ml")}, QDir::Files)) {
        const bool open = m_partial.isOpen() && QFileInfo(m_partial.path()).fileName() == name;
        if (name != keep && !open && partialName.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

bool MailTransport::pendingMailUsable(qint32 id, qint32 local) {
    if (id == 0 || local == 0)
        return false;
    if (QFile::exists(mailPath(MailFiles::receivedName(local, true))))
        return false; // complete already: it was only not confirmed
    return PartialMailFile::scan(mailPath(MailFiles::receivedName(local, false))).usable;
}

void MailTransport::dropPendingMail(qint32 local) {
    // The keys go first: a partial file that nothing names is swept, a name without its file
    // would be asked for again and again.
    clearIncompleted();
    if (local != 0)
        removeFile(mailPath(MailFiles::receivedName(local, false)));
}

void MailTransport::poll() {
    const qint32 id = storedNumber(Incompleted, "IncomingID");
    const qint32 local = storedNumber(Incompleted, "LocalMID");
    if (id == 0 && local == 0) {
        sweepPartials(QString());
        send(QStringLiteral("MAIL 0 0"));
        return;
    }
    if (!pendingMailUsable(id, local)) {
        // Nothing to go on with: the mail is asked for afresh (the bot keeps every mail until
        // it is confirmed complete).
        dropPendingMail(local);
        sweepPartials(QString());
        send(QStringLiteral("MAIL 0 0"));
        return;
    }
    const QString partial = MailFiles::receivedName(local, false);
    sweepPartials(partial);
    const int lines = PartialMailFile::scan(mailPath(partial)).lines;
    if (!m_context.settings().WriteSettings(
            {{QLatin1String(Incompleted), QStringLiteral("IncomingLine"), withBlank(lines)}}))
        throw MessengerError(75, QStringLiteral("Path/File access error (settings)"));
    send(QStringLiteral("MAIL %1 %2").arg(id).arg(lines));
}

void MailTransport::saveReception() {
    if (m_receptionSaved)
        return;
    // The header is on disk before anything names the file.
    if (!m_partial.sync())
        throw MessengerError(75,
                             QStringLiteral("Path/File access error (%1)").arg(m_partial.path()));
    const QString mailSection = QStringLiteral("Information");
    const QString keys = QLatin1String(Incompleted);
    if (!m_context.settings().WriteSettings(
            {{mailSection, QStringLiteral("MailID"), QString::number(IncomingLocalID)},
             {keys, QStringLiteral("IncomingID"), withBlank(m_incomingId)},
             {keys, QStringLiteral("IncomingTotal"), withBlank(IncomingExpected)},
             {keys, QStringLiteral("LocalMID"), withBlank(IncomingLocalID)},
             {keys, QStringLiteral("IncomingLine"), withBlank(IncomingCount)}}))
        throw MessengerError(75, QStringLiteral("Path/File access error (settings)"));
    m_receptionSaved = true;
}

void MailTransport::endReception(bool keepPartial) {
    const QString path = m_partial.path();
    const bool open = m_partial.isOpen();
    m_partial.close();
    MailReceiving = false;
    m_tmrSendTimeout.stop();
    // A mail that no key names yet has nothing to resume from.
    if (open && (!keepPartial || !m_receptionSaved))
        QFile::remove(path);
}

void MailTransport::StartMailDump(const QString& Sender, const QString& Subject,
                                  const QString& SentTime, qint16 Lines, qint32 MailID) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("StartMailDump"));
    // A new mail ends the one that was arriving or pending, and its partial file with it: the
    // bot offers that one again from its first line, since only a confirmed mail leaves it.
    trap.step([&] {
        endReception(false);
        const qint32 pending = storedNumber(Incompleted, "LocalMID");
        if (pending != 0)
            removeFile(mailPath(MailFiles::receivedName(pending, false)));
    });
    if (!trap.step([&] {
            // The number is taken (saved) with the first line: mail begun and begun again
            // without a line in between use one number and one file.
            const qint32 next = storedNumber("Information", "MailID");
            if (next == std::numeric_limits<qint32>::max())
                throw MessengerError(6, QStringLiteral("Overflow (MailID)"));
            IncomingLocalID = next + 1;
        }))
        return;
    if (!trap.step([&] {
            const QLocale locale = QLocale::system();
            const QDateTime now = QDateTime::currentDateTime();
            const MailFiles::Subject subject = MailFiles::subjectOf(Subject);
            QStringList header{MailFiles::signature(), QStringLiteral("From: ") + Sender,
                               QStringLiteral("Received Date: ") +
                                   locale.toString(now.date(), QLocale::ShortFormat) +
                                   QLatin1Char(' ') +
                                   locale.toString(now.time(), QLocale::LongFormat),
                               QStringLiteral("Sent Date: ") + SentTime,
                               QStringLiteral("Subject: ") + subject.text};
            if (subject.urgent)
                header << QStringLiteral("Priority: High");
            header << QString();
            const QString path = mailPath(MailFiles::receivedName(IncomingLocalID, false));
            if (!m_partial.create(path, header))
                throw MessengerError(75, QStringLiteral("Path/File access error (%1)").arg(path));
        }))
        return;
    trap.step([&] {
        m_incomingId = MailID;
        m_receptionSaved = false;
        m_awaitingFirstLine = true;
        IncomingCount = 0;
        IncomingExpected = Lines;
    });
    if (!trap.step([&] { send(QStringLiteral("MAIL OK")); }))
        return;
    trap.step([&] {
        MailProgress = 1;
        MailRCVUpdate();
    });
    trap.step([&] {
        MailReceiving = true;
        restartTimeout();
    });
}

void MailTransport::MailDump(const QString& Line) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("MailDump"));
    // A line for no open reception (after a time-out, before RESUME) is not ours to keep.
    if (!m_partial.isOpen())
        return;
    if (!trap.step([&] {
            if (IncomingCount == std::numeric_limits<qint16>::max())
                throw MessengerError(6, QStringLiteral("Overflow (body lines)"));
        }))
        return;
    if (!trap.step([&] { saveReception(); }))
        return;
    if (!trap.step([&] {
            if (!m_partial.append(MailFiles::storedBodyLine(Line)))
                throw MessengerError(61, QStringLiteral("Disk full (%1)").arg(m_partial.path()));
            m_awaitingFirstLine = false;
            IncomingCount = qint16(IncomingCount + 1);
        }))
        return;
    trap.step([&] {
        MailProgress =
            IncomingExpected > 0 ? float(IncomingCount) * 100.0f / IncomingExpected : 100.0f;
    });
    if (!trap.step([&] { send(QStringLiteral("MAIL OK")); }))
        return;
    trap.step([&] { MailRCVUpdate(); });
    trap.step([&] {
        MailReceiving = true;
        restartTimeout();
    });
}

void MailTransport::FinishMailDump() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("FinishMailDump"));
    // The end of a mail no reception holds open: nothing to complete and nothing to confirm.
    if (!m_partial.isOpen())
        return;
    trap.step([&] {
        MailProgress = 100;
        MailRCVDone();
        setStatus(QStringLiteral("Waitting for next message..."));
    });
    // Its number is saved before a complete mail bears it, and the mail stays pending until
    // the complete file is on disk.
    if (!trap.step([&] { saveReception(); }))
        return;
    if (!trap.step([&] {
            QByteArray content = m_partial.content();
            content += "\r\n" + TextCodec::encode(MailFiles::endMark()) + "\r\n";
            // The complete mail appears under its final name whole or not at all.
            const QString complete = mailPath(MailFiles::receivedName(IncomingLocalID, true));
            QSaveFile out(complete);
            if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() ||
                !out.commit())
                throw MessengerError(75,
                                     QStringLiteral("Path/File access error (%1)").arg(complete));
        }))
        return;
    const QString partial = m_partial.path();
    trap.step([&] { m_partial.close(); });
    trap.step([&] { removeFile(partial); });
    trap.step([&] { clearIncompleted(); });
    trap.step([&] {
        send(QStringLiteral("MAIL OK"));
        send(QStringLiteral("MAIL 0 0"));
    });
    trap.step([&] {
        MailReceiving = false;
        m_tmrSendTimeout.stop();
    });
    trap.step([&] { MessengerServices::run(m_context.services().RefreshMailList); });
}

void MailTransport::ResumeMail() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ResumeMail"));
    // Only an answer to the poll of a pending mail: with a reception open or nothing pending
    // there is nothing to resume.
    if (m_partial.isOpen())
        return;
    qint32 id = 0;
    qint32 local = 0;
    if (!trap.step([&] {
            id = storedNumber(Incompleted, "IncomingID");
            local = storedNumber(Incompleted, "LocalMID");
        }))
        return;
    if (id == 0 && local == 0)
        return;
    trap.step([&] { setStatus(QStringLiteral("Resuming from last received position...")); });
    bool resumed = false;
    if (!trap.step([&] {
            const qint16 lines =
                wholeNumber<qint16>(setting(Incompleted, "IncomingLine", "0"), "IncomingLine");
            const qint16 total =
                wholeNumber<qint16>(setting(Incompleted, "IncomingTotal", "0"), "IncomingTotal");
            // Back to the count the poll named: a line written after it comes again.
            resumed = pendingMailUsable(id, local) &&
                      m_partial.resume(mailPath(MailFiles::receivedName(local, false)), lines);
            if (resumed) {
                IncomingLocalID = local;
                m_incomingId = id;
                m_receptionSaved = true;
                m_awaitingFirstLine = false;
                IncomingCount = lines;
                IncomingExpected = total;
            }
        }))
        return;
    if (!resumed) {
        // Fewer lines than the count named (a power cut took the last ones since): the poll
        // names what is there. Nothing to go on with (gone, damaged, or the mail complete
        // already): the mail is asked for afresh.
        trap.step([&] {
            if (pendingMailUsable(id, local)) {
                poll();
                return;
            }
            dropPendingMail(local);
            send(QStringLiteral("MAIL 0 0"));
        });
        return;
    }
    if (!trap.step([&] { send(QStringLiteral("MAIL OK")); }))
        return;
    trap.step([&] {
        MailReceiving = true;
        restartTimeout();
    });
}

void MailTransport::MailError() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("MailError"));
    trap.step([&] { endReception(true); });
    trap.step([&] { MailRCVDone(); });
}

void MailTransport::MailRCVUpdate() {
    setStatus(QStringLiteral("Receiving message"));
    m_progressShown = true;
    emit statusChanged();
}

void MailTransport::MailRCVDone() {
    m_progressShown = false;
    setStatus(QStringLiteral("Idle"));
}

// --- sending -------------------------------------------------------------------------------

void MailTransport::SendMail(const QString& FileName) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("SendMail"));
    if (!trap.step([&] {
            QString text;
            if (!TextCodec::readFile(mailPath(FileName), &text) || text.isEmpty())
                throw MessengerError(53, QStringLiteral("File not found (%1)").arg(FileName));
        }))
        return;
    trap.step([&] { MailQueue += FileName + QLatin1Char('|'); });
    // One request at a time: a running transfer asks again when it is through.
    trap.step([&] {
        if (!MailSending)
            send(QStringLiteral("MAIL SENDREQUEST"));
    });
    trap.step([&] { writeSetting(Incompleted, "SendQueue", MailQueue); });
    trap.step([&] { setStatus(QStringLiteral("Outgoing message enqueued")); });
    trap.step([&] { checkPeriod(CheckSoon); });
}

void MailTransport::CheckMailSend() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("CheckMailSend"));
    trap.step([&] { send(QStringLiteral("MAIL SENDREQUEST")); });
}

void MailTransport::RefreshMailQueue() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RefreshMailQueue"));
    trap.step([&] {
        QString kept;
        for (const QString& entry : MailQueue.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (QFile::exists(mailPath(entry)))
                kept += entry + QLatin1Char('|');
        }
        MailQueue = kept;
    });
}

void MailTransport::StartMailSend() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("StartMailSend"));
    // A transfer that runs is not started twice by a second grant.
    if (MailQueue.isEmpty() || MailSending)
        return;
    QString header;
    QStringList body;
    if (!trap.step([&] {
            m_outgoingName = MailQueue.left(MailQueue.indexOf(QLatin1Char('|')));
            QString text;
            if (!TextCodec::readFile(mailPath(m_outgoingName), &text))
                throw MessengerError(53, QStringLiteral("File not found (%1)").arg(m_outgoingName));
            QStringList lines = TextCodec::splitLines(text);
            header = lines.value(0);
            body = lines.mid(1);
        }))
        return;
    const MailFiles::Header parts = MailFiles::splitHeader(header);
    qint16 total = 0;
    if (!trap.step([&] { total = wholeNumber<qint16>(parts.count, "line count"); }))
        return;
    // A file that announces no line, or holds fewer than it announces, could only be cancelled
    // and offered again for ever: it leaves the queue, and the member is told.
    if (total <= 0 || body.size() < total) {
        trap.step([&] { dropFromQueue(m_outgoingName); });
        trap.step([&] {
            setStatus(QStringLiteral("Error transfering message!"));
            m_context.globals().ShowPopup(
                QStringLiteral("New message"),
                QStringLiteral("one of your messages could not be sent: %1 is damaged")
                    .arg(m_outgoingName),
                MessengerIcons::mailErr(), 1, false, QString(), false, 3, 0);
        });
        return;
    }
    if (!trap.step([&] { send(QStringLiteral("MAIL SEND ") + header); }))
        return;
    trap.step([&] {
        OutgoingTarget = parts.recipient;
        OutgoingTotal = total;
        OutgoingCount = 0;
        m_outgoingLines = body.mid(0, total);
        m_outgoingOpen = true;
        m_allSent = false;
    });
    trap.step([&] {
        restartTimeout();
        m_tmrSendFlood.start();
    });
    trap.step([&] {
        MailSending = true;
        checkPeriod(CheckSoon);
        setStatus(QStringLiteral("Starting message transfer"));
    });
}

void MailTransport::SendMailDump() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("SendMailDump"));
    // After the last line only SENTDONE is awaited: a late "OK" sends nothing more.
    if (!MailSending || !m_outgoingOpen || m_allSent)
        return;
    trap.step([&] { restartTimeout(); });
    QString line;
    trap.step([&] {
        line = m_outgoingLines.value(OutgoingCount);
        OutgoingCount = qint16(OutgoingCount + 1);
    });
    if (OutgoingCount >= OutgoingTotal) {
        trap.step([&] { m_tmrSendFlood.stop(); });
        trap.step([&] { restartTimeout(); });
        trap.step([&] {
            m_allSent = true;
            send(QStringLiteral("MAIL SENT ") + OutgoingTarget + QLatin1Char(' ') + line);
        });
        trap.step([&] { MailRCVDone(); });
        trap.step([&] { setStatus(QStringLiteral("Finalizing message transmittion")); });
    } else {
        trap.step([&] {
            m_tmrSendFlood.stop();
            m_tmrSendFlood.start();
        });
        trap.step(
            [&] { send(QStringLiteral("MAIL DUMP ") + OutgoingTarget + QLatin1Char(' ') + line); });
        trap.step([&] { MailProgress = float(OutgoingCount) * 100.0f / OutgoingTotal; });
        trap.step([&] { MailRCVUpdate(); });
        trap.step([&] { setStatus(QStringLiteral("Sending message...")); });
    }
}

void MailTransport::tmrSendFlood_Timer() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("tmrSendFlood_Timer"));
    trap.step([&] { SendMailDump(); });
    trap.step([&] { m_tmrSendFlood.stop(); });
}

void MailTransport::CancelMailSend() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("CancelMailSend"));
    if (MailSending) {
        trap.step([&] {
            m_outgoingOpen = false;
            m_outgoingLines.clear();
        });
        trap.step([&] { m_tmrSendFlood.stop(); });
        trap.step([&] { send(QStringLiteral("MAIL SENDCANCEL ") + OutgoingTarget); });
        trap.step([&] {
            MailSending = false;
            m_allSent = false;
        });
        trap.step([&] { MailRCVDone(); });
    }
    if (MailReceiving)
        trap.step([&] { MailError(); });
    trap.step([&] { checkPeriod(CheckIdle); });
    trap.step([&] { m_tmrSendTimeout.stop(); });
}

void MailTransport::EraseFirstMail() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("EraseFirstMail"));
    // Only the mail whose last line went out is confirmed; a stray SENTDONE deletes nothing.
    if (!MailSending || !m_allSent)
        return;
    const QString sent = m_outgoingName;
    trap.step([&] {
        m_outgoingOpen = false;
        m_outgoingLines.clear();
    });
    trap.step([&] {
        const QString path = mailPath(sent);
        if (QFile::exists(path) && !QFile::remove(path))
            throw MessengerError(75, QStringLiteral("Path/File access error (%1)").arg(path));
    });
    trap.step([&] {
        MailRCVDone();
        setStatus(QStringLiteral("Message sent. Idle"));
        MailSending = false;
        m_allSent = false;
    });
    trap.step([&] { dropFromQueue(sent); });
    trap.step([&] { MessengerServices::run(m_context.services().showReceivedMail); });
    trap.step([&] { MessengerServices::run(m_context.services().RefreshMailList); });
    trap.step([&] {
        m_context.globals().ShowPopup(QStringLiteral("New message"),
                                      QStringLiteral("one of your messages has been sent"),
                                      MessengerIcons::mailOk(), 1, false, QString(), false, 3, 0);
    });
}

void MailTransport::tmrSendTimeout_Timer() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("tmrSendTimeout_Timer"));
    trap.step([&] { CancelMailSend(); });
    trap.step([&] { m_tmrSendTimeout.stop(); });
}

} // namespace telvora
