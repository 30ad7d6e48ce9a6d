#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include "messenger/mail/FileTransferProtocol.h"

namespace testsupport {

// The other end of a file transfer, scripted by the test: it connects to a receiver (or takes
// one connection from a sender), sends whatever bytes the test gives it, well-formed or not, and
// keeps every frame it gets. Waits are bounded and run the event loop.
class TransferPeer : public QObject {
    Q_OBJECT
public:
    explicit TransferPeer(QObject* parent = nullptr);

    // As a sender: connects to a receiver.
    bool connectTo(const QString& host, quint16 port);
    // As a receiver: listens on 127.0.0.1 (a free port) for one sender.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    bool waitForConnection(int timeoutMs = 5000);

    void send(const QByteArray& bytes);
    void sendFrame(char letter, const QByteArray& argument = {}) {
        send(telvora::FileTransferProtocol::frame(letter, argument));
    }
    // Waits for the next frame not yet taken and takes it; letter 0 when none came in time.
    telvora::FileTransferFrame take(int timeoutMs = 5000);
    // Takes frames until one with `letter` came (true) or none came in time.
    bool waitFor(char letter, int timeoutMs = 5000);
    bool waitForClose(int timeoutMs = 5000);
    bool isConnected() const;
    void close();
    // Goes at once, as a sender that crashed: what was sent stays readable for the other end,
    // whose next write finds the connection reset.
    void reset();

    // Sends `content` as a well-behaved sender does: answers every G with the block at that
    // position (blocks of `blockSize`, cut before terminator bytes) until F comes. False when
    // the conversation went elsewhere.
    bool serveFile(const QByteArray& content, int blockSize, int timeoutMs = 10000);

private:
    void readMore();

    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    telvora::FileTransferFrameReader m_reader;
    QList<telvora::FileTransferFrame> m_frames;
    bool m_closed = false;
};

} // namespace testsupport
