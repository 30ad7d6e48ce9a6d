/*
 * Wraps one TcpStream for either end of a transfer. take() wires the stream's signals to the Owner
 * and resets the frame reader and watchdog. dataArrived() moves bytes straight into the reader and
 * hands whole frames to the Owner, while two timers run the silence watchdog and the speed line.
 * close() cuts the stream off from this object before closing it, and runs before each outgoing
 * attempt and in the destructor.
 */
#include "messenger/mail/TransferConnection.h"

#include "messenger/core/MessengerContext.h"
#include "messenger/core/modBasicIO.h"
#include "platform/net/TcpStream.h"

namespace telvora {

namespace P = FileTransferProtocol;
using platform::net::TcpStream;

TransferConnection::TransferConnection(MessengerContext& context, Owner& owner)
    : m_context(context), m_owner(owner) {
    m_watchdog.setInterval(scaled(WatchdogMs));
    connect(&m_watchdog, &QTimer::timeout, this, &TransferConnection::watchdogFired);
    m_speed.setInterval(scaled(SpeedMs));
    connect(&m_speed, &QTimer::timeout, this, &TransferConnection::measureSpeed);
}

TransferConnection::~TransferConnection() {
    close();
}

// qMax keeps a tiny scale from giving a 0 ms interval: 60000 at scale 0.000001 rounds to 0, so 1
// is used.
int TransferConnection::scaled(int ms) const {
    return qMax(1, qRound(ms * m_context.timerScale()));
}

bool TransferConnection::isConnected() const {
    return m_socket && m_socket->isConnected();
}

QHostAddress TransferConnection::peerAddress() const {
    return m_socket ? m_socket->peerAddress() : QHostAddress();
}

QString TransferConnection::errorString() const {
    return m_socket ? m_socket->errorString() : QString();
}

int TransferConnection::systemError() const {
    return m_socket ? m_socket->systemError() : 0;
}

bool TransferConnection::adopt(qintptr descriptor) {
    auto* socket = new TcpStream(this);
    // The new stream is tried first; on either failure only it is deleted, and a held m_socket is
    // left as it was.
    if (!socket->adopt(descriptor) || m_socket) {
        delete socket;
        return false;
    }
    take(socket);
    m_speedCounter = 0;
    m_speed.start();
    return true;
}

void TransferConnection::connectTo(const QString& host) {
    close();
    auto* socket = new TcpStream(this);
    // Only outgoing attempts wait for connected; an adopted stream starts its measurement at once.
    connect(socket, &TcpStream::connected, this, &TransferConnection::connectionMade);
    take(socket);
    const QString local = P::bindAddress(m_context.settings());
    // An empty bind setting passes a null QHostAddress instead of a parsed one.
    socket->connectToHost(host, P::port(m_context.settings()),
                          local.isEmpty() ? QHostAddress() : QHostAddress(local));
}

void TransferConnection::take(TcpStream* socket) {
    m_socket = socket;
    connect(socket, &TcpStream::readyRead, this, &TransferConnection::dataArrived);
    connect(socket, &TcpStream::disconnected, this, [this] { m_owner.Winsock1_Close(); });
    connect(socket, &TcpStream::errorOccurred, this, [this] { m_owner.Winsock1_Error(); });
    m_reader.clear();
    forgetWatchdog();
}

void TransferConnection::close() {
    m_speed.stop();
    forgetWatchdog();
    if (!m_socket)
        return;
    TcpStream* socket = m_socket;
    m_socket = nullptr;
    // Cut off before close(), so its disconnected signal never reaches the Owner; deleteLater
    // because close() may run inside one of this stream's own signals.
    socket->disconnect(this);
    socket->close(); // a last X still goes
    socket->deleteLater();
}

void TransferConnection::connectionMade() {
    m_reader.clear();
    m_speedCounter = 0;
    m_speed.start();
    m_owner.Winsock1_Connect();
}

void TransferConnection::dataArrived() {
    TcpStream* socket = m_socket;
    if (!socket)
        return;
    // Straight from the system into the reader.
    if (!m_reader.commit(socket->read(m_reader.room(P::ReadSize), P::ReadSize))) {
        // Bytes the reader refuses are reported, and nothing is handed on from this arrival.
        m_owner.garbageArrived();
        return;
    }
    if (!m_reader.hasFrame())
        return;
    // The watchdog is restarted once per arrival that completed a frame, not once per frame.
    if (m_owner.framesRestartWatchdog())
        restartWatchdog();
    FileTransferFrame frame;
    // A handler may end the connection; what is left then belongs to nobody.
    while (m_socket == socket && m_reader.next(frame))
        m_owner.handleFrame(frame);
}

bool TransferConnection::send(QByteArrayView frame) {
    if (!isConnected()) {
        // A send on an ended connection is reported as a close, so the Owner hears of it whichever
        // way it ends.
        m_owner.Winsock1_Close();
        return false;
    }
    m_socket->write(frame);
    return true;
}

void TransferConnection::sendIfConnected(QByteArrayView frame) {
    if (isConnected())
        m_socket->write(frame);
}

void TransferConnection::restartWatchdog() {
    // Restarting a timer at every block costs more than the block: the time of the last frame
    // is kept instead, and a watchdog that fires early waits for the rest.
    m_lastFrame.start();
    if (!m_watchdog.isActive())
        m_watchdog.start(scaled(WatchdogMs));
}

void TransferConnection::forgetWatchdog() {
    // The silence the watchdog measures is that of one connection: a time of the last one must
    // never count for (or end) the next.
    m_watchdog.stop();
    m_lastFrame.invalidate();
}

void TransferConnection::watchdogFired() {
    if (m_lastFrame.isValid()) {
        // Example: watchdog started at 0 s, last frame at 50 s, fires at 60 s: elapsed is 10 s, so
        // it restarts for the 50 s left and fires at 110 s unless a frame came.
        const qint64 left = scaled(WatchdogMs) - m_lastFrame.elapsed();
        if (left > 0) {
            m_watchdog.start(int(left));
            return;
        }
    }
    // Stopped so the repeating timer stays quiet until the next restartWatchdog().
    m_watchdog.stop();
    m_owner.Timer1_Timer();
}

void TransferConnection::measureSpeed() {
    const QString speed = QStringLiteral("Transfer speed: ") +
                          modBasicIO::FormatBit(qint32(qMin<qint64>(m_speedCounter, 0x7fffffff))) +
                          QStringLiteral("ytes / sec");
    // Reset at each reading, so every line shows only the bytes of one interval.
    m_speedCounter = 0;
    m_owner.speedMeasured(speed);
}

} // namespace telvora
