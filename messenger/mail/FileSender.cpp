#include "messenger/mail/FileSender.h"

#include <cerrno>
#include <cstring>

#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/modBasicIO.h"
#include "messenger/mail/TransferNotice.h"
#include "platform/net/TcpStream.h"

namespace telvora {

namespace P = FileTransferProtocol;
using platform::net::TcpStream;
using platform::ui::PromptIcon;

FileSender::FileSender(MessengerContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    const struct {
        QTimer* timer;
        int ms;
        bool single;
        void (FileSender::*handler)();
    } timers[] = {
        {&m_timer1, WatchdogMs, false, &FileSender::Timer1_Timer},
        {&m_timer2, SpeedMs, false, &FileSender::Timer2_Timer},
        {&m_timer3, AbortCloseMs, true, &FileSender::Timer3_Timer},
    };
    for (const auto& t : timers) {
        t.timer->setInterval(scaled(t.ms));
        t.timer->setSingleShot(t.single);
        connect(t.timer, &QTimer::timeout, this, t.handler);
    }
    m_redial.setInterval(RedialMs);
    m_redial.setSingleShot(true);
    connect(&m_redial, &QTimer::timeout, this, &FileSender::connectToPeer);
}

FileSender::~FileSender() {
    unload();
}

int FileSender::scaled(int ms) const {
    return qMax(1, qRound(ms * m_context.timerScale()));
}

bool FileSender::isConnected() const {
    return m_socket && m_socket->isConnected();
}

void FileSender::setInProgress(bool on) {
    m_context.globals().TransferInProgress = on;
}

QString FileSender::refusal(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.size() > P::MaxFileSize)
            return QStringLiteral("The file %1 is too big to send: a transfer carries at most "
                                  "%2 bytes a file.")
                .arg(info.fileName(), QLocale().toString(qint64(P::MaxFileSize)));
    }
    return {};
}

void FileSender::SendList(const QStringList& files, const QString& host) {
    m_display.visible = true;
    blockSize();
    m_files.clear();
    for (const QString& file : files) {
        if (!file.isEmpty())
            m_files << file;
    }
    m_fileIndex = 0;
    m_host = host.trimmed();
    m_display.filesMax = int(m_files.size());
    m_display.filesValue = 0;
    m_display.abortEnabled = true;
    m_display.retryEnabled = false;
    changed();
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
    closeConnection();
    auto* socket = new TcpStream(this);
    m_socket = socket;
    connect(socket, &TcpStream::connected, this, &FileSender::Winsock1_Connect);
    connect(socket, &TcpStream::readyRead, this, &FileSender::Winsock1_DataArrival);
    connect(socket, &TcpStream::disconnected, this, &FileSender::Winsock1_Close);
    connect(socket, &TcpStream::errorOccurred, this, &FileSender::Winsock1_Error);
    m_reader.clear();
    m_offered = false;
    const QString local = P::bindAddress(m_context.settings());
    socket->connectToHost(m_host, P::port(m_context.settings()),
                          local.isEmpty() ? QHostAddress() : QHostAddress(local));
}

void FileSender::closeConnection() {
    if (!m_socket)
        return;
    TcpStream* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->close(); // a last X still goes
    socket->deleteLater();
    m_timer2.stop();
}

void FileSender::Winsock1_Connect() {
    m_reader.clear();
    m_speedCounter = 0;
    m_timer2.start();
    m_display.action = QStringLiteral("Connected. Waitting user accept...");
    changed();
    SendData(P::offer(m_context.globals().MyNick, qint32(m_files.size())));
}

void FileSender::Winsock1_DataArrival() {
    TcpStream* socket = m_socket;
    if (!socket)
        return;
    // Straight from the system into the reader.
    if (!m_reader.commit(socket->read(m_reader.room(P::ReadSize), P::ReadSize))) {
        failAttempt(QStringLiteral("The receiver sent data that is not a transfer frame."));
        return;
    }
    if (!m_reader.hasFrame())
        return;
    restartWatchdog();
    FileTransferFrame frame;
    while (m_socket == socket && m_reader.next(frame))
        handleFrame(frame);
}

void FileSender::handleFrame(const FileTransferFrame& frame) {
    switch (frame.letter) {
    case 'G':
        if (!m_file.isOpen())
            break;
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
        m_timer1.stop();
        m_timer2.stop();
        closeConnection();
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
        m_timer1.stop();
        m_display.filesValue = 0;
        m_display.bytesValue = 0;
        m_display.fileName = QStringLiteral("-");
        m_display.action = QStringLiteral("Canceled");
        m_fileIndex = 0;
        m_reader.clear();
        changed();
        report(QStringLiteral("File transfering canceled by remote user!"),
               QStringLiteral("File transfer"), PromptIcon::Warning);
        break;
    case 'O':
        m_file.close();
        m_ended = true;
        closeConnection();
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
    restartWatchdog();
    m_fileSize = m_file.size();
    if (m_fileSize > P::MaxFileSize) {
        m_file.close();
        failAttempt(refusal({path}));
        return;
    }
    const QString name = modBasicIO::SplitFile(path, 0);
    SendData(P::fileStart(m_fileSize, name));
    m_display.fileName = name;
    m_display.action = QStringLiteral("Waitting for remote respond...");
    m_display.filesValue = m_fileIndex;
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
    const qint64 want = qMin<qint64>(blockSize(), m_fileSize - position + 1);
    // The frame is built in one piece: the letter, the file's bytes read straight behind it, the
    // terminator.
    m_block.resize(1 + want + P::TerminatorSize);
    m_block[0] = 'D';
    qint64 got = 0;
    if (want > 0) {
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
    const qsizetype length = P::safeBlockLength(m_block.constData() + 1, got);
    std::memcpy(m_block.data() + 1 + length, P::Terminator, P::TerminatorSize);
    if (!SendData(QByteArrayView(m_block.constData(), 1 + length + P::TerminatorSize)))
        return;
    m_display.bytesValue = int(position);
    m_display.action = QStringLiteral("Sending file...");
    m_speedCounter += length;
    changed();
}

void FileSender::Finish() {
    m_file.close();
    m_display.action = QStringLiteral("Finished");
    m_display.bytesValue = 0;
    changed();
    StartSend(true);
}

bool FileSender::SendData(QByteArrayView frame) {
    if (!isConnected()) {
        Winsock1_Close();
        return false;
    }
    m_socket->write(frame);
    return true;
}

void FileSender::Command1_Click() {
    m_redial.stop();
    m_display.abortEnabled = false;
    m_display.retryEnabled = false;
    changed();
    m_timer3.start();
    m_timer1.stop();
    if (isConnected())
        m_socket->write(P::frame('X'));
}

void FileSender::Timer3_Timer() {
    closeConnection();
    m_file.close();
    setInProgress(false);
    emit closeRequested();
}

void FileSender::Command2_Click() {
    if (m_files.isEmpty())
        return;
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
    m_timer1.stop();
    if (m_ended) {
        closeConnection();
        return;
    }
    closeConnection();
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
    if (!m_socket)
        return;
    // A receiver listens again only once it has seen the last connection end, so a Retry
    // pressed at once may knock a moment too early.
    if (m_socket->systemError() == ECONNREFUSED && m_redials < Redials) {
        ++m_redials;
        m_redial.start();
        return;
    }
    failAttempt(m_socket->errorString());
}

void FileSender::failAttempt(const QString& description) {
    m_timer1.stop();
    m_redial.stop();
    if (isConnected())
        m_socket->write(P::frame('X'));
    closeConnection();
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

void FileSender::restartWatchdog() {
    // Restarting a timer at every block costs more than the block: the time of the last frame
    // is kept instead, and a watchdog that fires early waits for the rest.
    m_lastFrame.start();
    if (!m_timer1.isActive())
        m_timer1.start(scaled(WatchdogMs));
}

void FileSender::Timer1_Timer() {
    if (m_lastFrame.isValid()) {
        const qint64 left = scaled(WatchdogMs) - m_lastFrame.elapsed();
        if (left > 0) {
            m_timer1.start(int(left));
            return;
        }
    }
    m_file.close();
    m_display.action = QStringLiteral("Finished");
    m_display.bytesValue = 0;
    m_timer1.stop();
    closeConnection();
    m_ended = true;
    m_display.retryEnabled = true;
    setInProgress(false);
    changed();
    report(QStringLiteral("Remote computer did not respond on messages! It might be unavailable, "
                          "or your connection is too slow to send data!"),
           QStringLiteral("Error"), PromptIcon::Critical);
}

void FileSender::Timer2_Timer() {
    m_display.speed = QStringLiteral("Transfer speed: ") +
                      modBasicIO::FormatBit(qint32(qMin<qint64>(m_speedCounter, 0x7fffffff))) +
                      QStringLiteral("ytes / sec");
    m_speedCounter = 0;
    changed();
}

void FileSender::unload() {
    m_redial.stop();
    m_timer1.stop();
    m_timer2.stop();
    m_timer3.stop();
    m_file.close();
    closeConnection();
    if (m_display.visible)
        setInProgress(false);
}

void FileSender::report(const QString& text, const QString& title, PromptIcon icon) {
    QTimer::singleShot(0, this, [text, title, icon] { TransferNotice::box(text, title, icon); });
}

} // namespace telvora
