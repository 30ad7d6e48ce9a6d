/*
 * Sends a list of files to one host and answers the receiver's frames. SendList or Retry
 * (Command2_Click) checks sizes and connects; on connect the offer goes out, W starts the first
 * file, each G asks for one block by its 1-based position, F moves on to the next file, and A, O,
 * X or a failure end the attempt. The files, the index into them and m_ended are shared by every
 * handler, and m_ended makes any later end-of-attempt event do nothing more. Boxes are always
 * shown after the current handler returns.
 */
#include "messenger/mail/FileSender.h"

#include <cerrno>
#include <cstring>

#include <QFileInfo>
#include <QLocale>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/modBasicIO.h"
#include "messenger/mail/TransferNotice.h"

namespace telvora {

namespace P = FileTransferProtocol;
using platform::ui::PromptIcon;

FileSender::FileSender(MessengerContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_link(context, *this) {
    m_timer3.setInterval(m_link.scaled(AbortCloseMs));
    m_timer3.setSingleShot(true);
    connect(&m_timer3, &QTimer::timeout, this, &FileSender::Timer3_Timer);
    // Unlike the abort close, the redial delay is not passed through the context's timer scale.
    m_redial.setInterval(RedialMs);
    m_redial.setSingleShot(true);
    connect(&m_redial, &QTimer::timeout, this, &FileSender::connectToPeer);
}

FileSender::~FileSender() {
    unload();
}

bool FileSender::isConnected() const {
    return m_link.isConnected();
}

// The messenger-wide flag is set for every attempt that connects and cleared at each of its ends.
void FileSender::setInProgress(bool on) {
    m_context.globals().TransferInProgress = on;
}

QString FileSender::refusal(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Only the first file over the limit is named; a path that does not exist has size 0 here
        // and passes, so SendFile reports it instead.
        if (info.size() > P::MaxFileSize)
            return QStringLiteral("The file %1 is too big to send: a transfer carries at most "
                                  "%2 bytes a file.")
                .arg(info.fileName(), QLocale().toString(qint64(P::MaxFileSize)));
    }
    return {};
}

void FileSender::SendList(const QStringList& files, const QString& host) {
    m_display.visible = true;
    // Reads the block size now, so a setting that changed since the last transfer takes effect
    // from its first block.
    blockSize();
    m_files.clear();
    for (const QString& file : files) {
        if (!file.isEmpty())
            m_files << file;
    }
    m_fileIndex = 0;
    // Surrounding blanks in the host are dropped before connecting.
    m_host = host.trimmed();
    m_display.filesMax = int(m_files.size());
    m_display.filesValue = 0;
    m_display.abortEnabled = true;
    m_display.retryEnabled = false;
    changed();
    // Cleared before the checks so that an early Abort or an event of the old attempt is not taken
    // for this one's end.
    m_ended = false;
    const QString refused = refusal(m_files);
    if (!refused.isEmpty() || m_files.isEmpty()) {
        m_display.abortEnabled = false;
        m_display.action = QStringLiteral("Canceled");
        changed();
        report(refused.isEmpty() ? QStringLiteral("There is no file to send.") : refused,
               QStringLiteral("Send file"), PromptIcon::Information);
        return;
    }
    setInProgress(true);
    m_redials = 0;
    connectToPeer();
}

void FileSender::connectToPeer() {
    // Each connection answers only its own first W: a repeated W would restart the list from its
    // start.
    m_offered = false;
    m_link.connectTo(m_host);
}

void FileSender::Winsock1_Connect() {
    m_display.action = QStringLiteral("Connected. Waitting user accept...");
    changed();
    m_link.send(P::offer(m_context.globals().MyNick, qint32(m_files.size())));
}

void FileSender::garbageArrived() {
    failAttempt(QStringLiteral("The receiver sent data that is not a transfer frame."));
}

void FileSender::handleFrame(const FileTransferFrame& frame) {
    switch (frame.letter) {
    case 'G':
        if (!m_file.isOpen())
            break;
        // Positions run from 1 to size + 1; the last one asks for an empty block, which closes the
        // file on the receiver's side (size 0 gives just that one request).
        if (const auto position = P::parseNumber(frame.argument, 1, m_fileSize + 1))
            SendPart(*position);
        else
            failAttempt(QStringLiteral("The receiver asked for a position outside the file."));
        break;
    case 'F':
        if (m_file.isOpen())
            Finish();
        break;
    case 'W':
        if (!m_offered && !m_ended) {
            m_offered = true;
            StartSend(false);
        }
        break;
    case 'A':
        m_ended = true;
        m_link.stopWatchdog();
        // A is the receiver's word that every file arrived, so the window may close at once.
        m_link.close();
        m_file.close();
        setInProgress(false);
        emit closeRequested();
        break;
    case 'X':
        if (m_ended)
            break;
        m_file.close();
        m_ended = true;
        m_display.retryEnabled = true;
        setInProgress(false);
        m_link.stopWatchdog();
        m_display.filesValue = 0;
        m_display.bytesValue = 0;
        m_display.fileName = QStringLiteral("-");
        m_display.action = QStringLiteral("Canceled");
        m_fileIndex = 0;
        // Frames still queued from the cancelled attempt are thrown away so none of them is
        // handled after the end.
        m_link.dropArrived();
        changed();
        report(QStringLiteral("File transfering canceled by remote user!"),
               QStringLiteral("File transfer"), PromptIcon::Warning);
        break;
    // O is the receiver's answer to our X: the connection can close now rather than when the abort
    // timer runs out.
    case 'O':
        m_file.close();
        m_ended = true;
        m_link.close();
        m_display.action = QStringLiteral("Finished");
        m_display.bytesValue = 0;
        changed();
        break;
    default:
        break;
    }
}

void FileSender::StartSend(bool advance) {
    if (advance)
        ++m_fileIndex;
    // Past the last file nothing is sent; the receiver answers the last F with A.
    if (m_fileIndex < m_files.size())
        SendFile(m_files.at(m_fileIndex));
}

void FileSender::SendFile(const QString& path) {
    blockSize();
    m_file.close();
    m_file.setFileName(path);
    // Every block is read at its own position: no read-ahead buffer to throw away.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        failAttempt(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") +
                    m_file.errorString());
        return;
    }
    // Opening a file counts as progress, so the time spent so far does not count against the new
    // file.
    m_link.restartWatchdog();
    m_fileSize = m_file.size();
    // The size is checked again: the file may have grown since the refusal check, or never been
    // checked at all if it was missing then.
    if (m_fileSize > P::MaxFileSize) {
        m_file.close();
        failAttempt(refusal({path}));
        return;
    }
    const QString name = modBasicIO::SplitFile(path, 0);
    m_link.send(P::fileStart(m_fileSize, name));
    m_display.fileName = name;
    m_display.action = QStringLiteral("Waitting for remote respond...");
    m_display.filesValue = m_fileIndex;
    // One more than the size, because the positions asked for run up to size + 1.
    m_display.bytesMax = int(m_fileSize + 1);
    m_display.bytesValue = 0;
    changed();
}

int FileSender::blockSize() {
    // A change of the setting takes effect with the next block; reading it again at every block
    // while nothing changed would cost as much as the block's own way to the peer.
    const quint64 revision = m_context.settings().revision();
    if (revision != m_blockSizeRevision) {
        m_blockSize = P::blockSize(m_context.settings());
        m_blockSizeRevision = revision;
    }
    return m_blockSize;
}

void FileSender::SendPart(qint64 position) {
    // For example, with a size of 10000 and blocks of 4096, the positions 1, 4097 and 8193 take
    // 4096, 4096 and 1808 bytes, and 10001 takes 0.
    const qint64 want = qMin<qint64>(blockSize(), m_fileSize - position + 1);
    // The frame is built in one piece: the letter, the file's bytes read straight behind it, the
    // terminator.
    m_block.resize(1 + want + P::TerminatorSize);
    m_block[0] = 'D';
    qint64 got = 0;
    if (want > 0) {
        // When the receiver asks for blocks in order the file is already there, so no seek is
        // made.
        if (m_file.pos() != position - 1 && !m_file.seek(position - 1))
            return; // the receiver's watchdog ends it
        got = m_file.read(m_block.data() + 1, want);
        if (got < 0)
            return;
        if (got == 0) {
            // The file became shorter than announced: nothing sensible can follow.
            failAttempt(QStringLiteral("The file ") + m_display.fileName +
                        QStringLiteral(" changed while it was being sent."));
            return;
        }
    }
    // The frame carries and counts the length safeBlockLength returns from the bytes read, with
    // the terminator placed straight after it.
    const qsizetype length = P::safeBlockLength(m_block.constData() + 1, got);
    std::memcpy(m_block.data() + 1 + length, P::Terminator, P::TerminatorSize);
    if (!m_link.send(QByteArrayView(m_block.constData(), 1 + length + P::TerminatorSize)))
        return;
    // The bar shows where the block starts, not where it ends.
    m_display.bytesValue = int(position);
    m_display.action = QStringLiteral("Sending file...");
    m_link.countBytes(length);
    changed();
}

void FileSender::Finish() {
    m_file.close();
    m_display.action = QStringLiteral("Finished");
    m_display.bytesValue = 0;
    changed();
    StartSend(true);
}

void FileSender::Command1_Click() {
    m_redial.stop();
    m_display.abortEnabled = false;
    m_display.retryEnabled = false;
    changed();
    // If the receiver does not answer the X with O, the timer closes the connection and the window
    // after AbortCloseMs (scaled).
    m_timer3.start();
    m_link.stopWatchdog();
    m_link.sendIfConnected(P::frame('X'));
}

void FileSender::Timer3_Timer() {
    m_link.close();
    m_file.close();
    setInProgress(false);
    emit closeRequested();
}

void FileSender::Command2_Click() {
    if (m_files.isEmpty())
        return;
    // A new attempt: the close still due after an abort of the last one would end it.
    m_timer3.stop();
    m_fileIndex = 0;
    m_ended = false;
    m_display.retryEnabled = false;
    m_display.abortEnabled = true;
    m_display.action = QStringLiteral("-");
    changed();
    const QString refused = refusal(m_files);
    if (!refused.isEmpty()) {
        failAttempt(refused);
        return;
    }
    setInProgress(true);
    m_redials = 0;
    connectToPeer();
}

void FileSender::Winsock1_Close() {
    m_link.stopWatchdog();
    // An end already handled (A, O, X or a failure) needs only the socket closed, with no second
    // box.
    if (m_ended) {
        m_link.close();
        return;
    }
    m_link.close();
    m_file.close();
    m_ended = true;
    m_display.retryEnabled = true;
    m_display.action = QStringLiteral("Disconnected");
    setInProgress(false);
    changed();
    report(QStringLiteral("Disconnected from remote machine!"), QStringLiteral("Error"),
           PromptIcon::Critical);
}

void FileSender::Winsock1_Error() {
    if (!m_link.isOpen())
        return;
    // A receiver listens again only once it has seen the last connection end, so a Retry
    // pressed at once may knock a moment too early.
    if (m_link.systemError() == ECONNREFUSED && m_redials < Redials) {
        ++m_redials;
        m_redial.start();
        return;
    }
    failAttempt(m_link.errorString());
}

void FileSender::failAttempt(const QString& description) {
    m_link.stopWatchdog();
    m_redial.stop();
    // The X goes out before the close so a receiver still connected deletes its partial file
    // straight away.
    m_link.sendIfConnected(P::frame('X'));
    m_link.close();
    m_file.close();
    m_ended = true;
    m_display.filesValue = 0;
    m_display.bytesValue = 0;
    m_display.fileName = QStringLiteral("-");
    m_display.action = description;
    m_display.retryEnabled = true;
    setInProgress(false);
    changed();
    report(QStringLiteral("Error transfering file!\r\n") + description, QStringLiteral("Error"),
           PromptIcon::Critical);
}

// The watchdog ran out: no frame came from the receiver in time.
void FileSender::Timer1_Timer() {
    m_file.close();
    m_display.action = QStringLiteral("Finished");
    m_display.bytesValue = 0;
    m_link.close();
    m_ended = true;
    m_display.retryEnabled = true;
    setInProgress(false);
    changed();
    report(QStringLiteral("Remote computer did not respond on messages! It might be unavailable, "
                          "or your connection is too slow to send data!"),
           QStringLiteral("Error"), PromptIcon::Critical);
}

void FileSender::speedMeasured(const QString& speed) {
    m_display.speed = speed;
    changed();
}

void FileSender::unload() {
    m_redial.stop();
    m_link.stopWatchdog();
    m_timer3.stop();
    m_file.close();
    m_link.close();
    // Only a sender that was given a list (which makes it visible) clears the shared flag, so
    // unloading one that never sent leaves another transfer's flag alone.
    if (m_display.visible)
        setInProgress(false);
}

void FileSender::report(const QString& text, const QString& title, PromptIcon icon) {
    // A zero-delay shot shows the box after the current handler has returned, so no socket event
    // runs nested inside it.
    QTimer::singleShot(0, this, [text, title, icon] { TransferNotice::box(text, title, icon); });
}

} // namespace telvora
