/*
 * Drives one side of a file-transfer connection over a single socket that the peer owns, whether
 * it dialled out or accepted the connection. Incoming bytes go through readMore into the frame
 * reader, and each complete frame is queued. take, waitFor and serveFile pop from that queue while
 * waitUntil runs the event loop, so frames arrive only while some wait is running. m_closed
 * records a disconnect or a reset, so waitForClose ends even after the socket's state has moved
 * on.
 */
#include "tests/support/TransferPeer.h"

#include <sys/socket.h>

#include "tests/support/Wait.h"

namespace testsupport {

namespace P = telvora::FileTransferProtocol;

TransferPeer::TransferPeer(QObject* parent) : QObject(parent) {}

bool TransferPeer::connectTo(const QString& host, quint16 port) {
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &TransferPeer::readMore);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { m_closed = true; });
    m_socket->connectToHost(host, port);
    // False after five seconds without a connection; the socket is kept, so a late connection
    // still feeds readMore.
    return waitUntil([this] { return m_socket->state() == QAbstractSocket::ConnectedState; }, 5000);
}

bool TransferPeer::listen() {
    return m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
}

bool TransferPeer::waitForConnection(int timeoutMs) {
    if (!waitUntil([this] { return m_server.hasPendingConnections(); }, timeoutMs))
        return false;
    m_socket = m_server.nextPendingConnection();
    // Reparented from the server to the peer, so it lives and dies with the peer.
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &TransferPeer::readMore);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { m_closed = true; });
    // Bytes may have come in before readyRead was connected; reading now keeps their frames from
    // being missed.
    readMore();
    return true;
}

void TransferPeer::send(const QByteArray& bytes) {
    if (m_socket) {
        m_socket->write(bytes);
        m_socket->flush();
    }
}

void TransferPeer::readMore() {
    if (!m_socket)
        return;
    m_reader.append(m_socket->readAll());
    telvora::FileTransferFrame f;
    while (m_reader.next(f))
        m_frames << f;
}

telvora::FileTransferFrame TransferPeer::take(int timeoutMs) {
    if (!waitUntil([this] { return !m_frames.isEmpty(); }, timeoutMs))
        return {};
    return m_frames.takeFirst();
}

bool TransferPeer::waitFor(char letter, int timeoutMs) {
    for (;;) {
        // Frames with other letters are dropped. Each take gets the full timeout, so the whole
        // wait can run longer than timeoutMs.
        const telvora::FileTransferFrame f = take(timeoutMs);
        if (f.letter == 0)
            return false;
        if (f.letter == letter)
            return true;
    }
}

bool TransferPeer::waitForClose(int timeoutMs) {
    return waitUntil(
        [this] {
            return m_closed || !m_socket || m_socket->state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
}

bool TransferPeer::isConnected() const {
    return m_socket && !m_closed && m_socket->state() == QAbstractSocket::ConnectedState;
}

void TransferPeer::close() {
    if (m_socket)
        m_socket->disconnectFromHost();
}

void TransferPeer::reset() {
    if (!m_socket)
        return;
    m_socket->flush();
    // A linger time of zero makes the close a reset: the other end's next write fails at once.
    const linger now{1, 0};
    ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    m_socket->abort();
    m_closed = true;
}

bool TransferPeer::serveFile(const QByteArray& content, int blockSize, int timeoutMs) {
    for (;;) {
        const telvora::FileTransferFrame f = take(timeoutMs);
        if (f.letter == 'F')
            return true;
        if (f.letter != 'G')
            return false;
        const qint64 position = f.argument.toLongLong();
        // Positions count from 1: "G 1" serves from byte 0. The clamp keeps the offset inside the
        // content; with 10 bytes, "G 11" gives offset 10 and an empty block, and "G 0" gives
        // offset 0.
        const qint64 at = qBound<qint64>(0, position - 1, content.size());
        // With 10 bytes, a blockSize of 4 and "G 9", the offset is 8 and the block is at most 2
        // bytes, shorter still if safeBlockLength cuts it.
        const qsizetype length = P::safeBlockLength(content.constData() + at,
                                                    qMin<qint64>(blockSize, content.size() - at));
        sendFrame('D', content.mid(at, length));
    }
}

} // namespace testsupport
