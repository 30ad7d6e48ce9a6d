#include "messenger/mail/MailTransport.h"

#include <cmath>
#include <limits>

#include <QDateTime>
#include <QFile>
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
#include "messenger/mail/MailListing.h"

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
    const MailListing::Status line = MailListing::plain(text);
    MessengerServices::run(m_context.services().mailStatus, line.text, line.color, line.bold);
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
    for (const char* key : {"IncomingID", "LocalMID", "IncomingLine", "IncomingTotal"})
        writeSetting(Incompleted, key, QStringLiteral("0"));
}

void MailTransport::poll() {
    const auto bare = [this](const char* key) {
        return setting(Incompleted, key, "0").remove(QLatin1Char(' '));
    };
    send(QStringLiteral("MAIL ") + bare("IncomingID") + QLatin1Char(' ') + bare("IncomingLine"));
}

void MailTransport::appendIncoming(const QString& line) {
    QFile file(m_incomingFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw MessengerError(75, QStringLiteral("Path/File access error (%1)").arg(m_incomingFile));
    const QByteArray bytes = TextCodec::encode(line) + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw MessengerError(61, QStringLiteral("Disk full (%1)").arg(m_incomingFile));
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
        trap.step([&] {
            const QString file =
                mailPath(MailFiles::receivedName(storedNumber(Incompleted, "LocalMID"), false));
            // A partial file that is gone already still ends the pending mail.
            if (QFile::exists(file) && !QFile::remove(file))
                throw MessengerError(75, QStringLiteral("Path/File access error (%1)").arg(file));
        });
        trap.step([&] { clearIncompleted(); });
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
        trap.step([&] { StartMailDump(f[0], f[4], f[1], lines, id); });
    } else if (word == QLatin1String("DUMP")) {
        trap.step([&] { MailDump(hasRest ? rest : QString()); });
    } else if (word == QLatin1String("DONE")) {
        trap.step([&] { FinishMailDump(); });
    } else if (word == QLatin1String("RESUME")) {
        trap.step([&] { setStatus(QStringLiteral("Resuming from last received position...")); });
        trap.step([&] { ResumeMail(); });
    } else if (word == QLatin1String("NOMAIL")) {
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

void MailTransport::StartMailDump(const QString& Sender, const QString& Subject,
                                  const QString& SentTime, qint16 Lines, qint32 MailID) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("StartMailDump"));
    // A new mail while another arrives: the older one stays as it is on disk, unless it is this
    // very mail begun again from its first line (two polls crossed), whose partial file would
    // otherwise be left behind for good.
    m_incomingFile.clear();
    trap.step([&] {
        if (storedNumber(Incompleted, "IncomingID") == MailID && MailID != 0) {
            const QString older =
                mailPath(MailFiles::receivedName(storedNumber(Incompleted, "LocalMID"), false));
            QFile::remove(older);
        }
    });
    if (!trap.step([&] {
            const qint32 next = storedNumber("Information", "MailID");
            if (next == std::numeric_limits<qint32>::max())
                throw MessengerError(6, QStringLiteral("Overflow (MailID)"));
            IncomingLocalID = next + 1;
            writeSetting("Information", "MailID", QString::number(IncomingLocalID));
        }))
        return;
    if (!trap.step([&] {
            const QString path = mailPath(MailFiles::receivedName(IncomingLocalID, false));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw MessengerError(75, QStringLiteral("Path/File access error (%1)").arg(path));
            m_incomingFile = path;
        }))
        return;
    trap.step([&] {
        const QLocale locale = QLocale::system();
        const QDateTime now = QDateTime::currentDateTime();
        const MailFiles::Subject subject = MailFiles::subjectOf(Subject);
        QStringList header{
            MailFiles::signature(), QStringLiteral("From: ") + Sender,
            QStringLiteral("Received Date: ") + locale.toString(now.date(), QLocale::ShortFormat) +
                QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat),
            QStringLiteral("Sent Date: ") + SentTime, QStringLiteral("Subject: ") + subject.text};
        if (subject.urgent)
            header << QStringLiteral("Priority: High");
        header << QString();
        for (const QString& line : header)
            appendIncoming(line);
    });
    trap.step([&] {
        IncomingCount = 0;
        IncomingExpected = Lines;
    });
    trap.step([&] {
        writeSetting(Incompleted, "IncomingID", withBlank(MailID));
        writeSetting(Incompleted, "IncomingTotal", withBlank(Lines));
        writeSetting(Incompleted, "LocalMID", withBlank(IncomingLocalID));
        writeSetting(Incompleted, "IncomingLine", QStringLiteral("0"));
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
    if (m_incomingFile.isEmpty())
        return;
    if (!trap.step([&] {
            if (IncomingCount == std::numeric_limits<qint16>::max())
                throw MessengerError(6, QStringLiteral("Overflow (body lines)"));
            IncomingCount = qint16(IncomingCount + 1);
        }))
        return;
    if (!trap.step([&] { appendIncoming(MailFiles::storedBodyLine(Line)); }))
        return;
    trap.step([&] {
        MailProgress =
            IncomingExpected > 0 ? float(IncomingCount) * 100.0f / IncomingExpected : 100.0f;
    });
    if (!trap.step([&] { writeSetting(Incompleted, "IncomingLine", withBlank(IncomingCount)); }))
        return;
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
    if (m_incomingFile.isEmpty())
        return;
    trap.step([&] {
        MailProgress = 100;
        MailRCVDone();
        setStatus(QStringLiteral("Waitting for next message..."));
    });
    if (!trap.step([&] {
            QFile partial(m_incomingFile);
            if (!partial.open(QIODevice::ReadOnly))
                throw MessengerError(53, QStringLiteral("File not found (%1)").arg(m_incomingFile));
            QByteArray content = partial.readAll();
            partial.close();
            content += "\r\n" + TextCodec::encode(MailFiles::endMark()) + "\r\n";
            // The complete mail appears under its final name whole or not at all.
            QString complete = m_incomingFile;
            complete.chop(3);
            complete += QStringLiteral(".tqm");
            QSaveFile out(complete);
            if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() ||
                !out.commit())
                throw MessengerError(75,
                                     QStringLiteral("Path/File access error (%1)").arg(complete));
            QFile::remove(m_incomingFile);
            m_incomingFile.clear();
        }))
        return;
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
    if (!trap.step([&] {
            IncomingLocalID = storedNumber(Incompleted, "LocalMID");
            const QString path = mailPath(MailFiles::receivedName(IncomingLocalID, false));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
                throw MessengerError(75, QStringLiteral("Path/File access error (%1)").arg(path));
            m_incomingFile = path;
        }))
        return;
    trap.step([&] {
        IncomingCount = qint16(storedNumber(Incompleted, "IncomingLine"));
        IncomingExpected = qint16(storedNumber(Incompleted, "IncomingTotal"));
    });
    if (!trap.step([&] { send(QStringLiteral("MAIL OK")); }))
        return;
    trap.step([&] {
        MailReceiving = true;
        restartTimeout();
    });
}

void MailTransport::MailError() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("MailError"));
    trap.step([&] { m_incomingFile.clear(); });
    trap.step([&] { MailRCVDone(); });
    trap.step([&] {
        MailReceiving = false;
        m_tmrSendTimeout.stop();
    });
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
