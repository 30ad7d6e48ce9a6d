#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QHostInfo;
class QSocketNotifier;

namespace platform::net {

// One TCP connection on a non-blocking descriptor that the Qt event loop watches through a
// QSocketNotifier, for conversations of small frames with one request or answer under way at a
// time. QTcpSocket reads into a buffer of its own, asks how much has arrived first and posts
// events that wake the loop again at every frame; in a stop-and-wait exchange on loopback that
// costs as much as the exchange itself. Here each arrival is one read straight into the owner's
// memory and each frame one write straight to the system, with Nagle's delay off; what the system
// does not take at once waits here and goes, in order, when it can.
//
// Signals come from the event loop, never from inside one of these calls, so a handler may call
// any of them. An owner answers readyRead() with a read(): what is left unread raises it again;
// an owner that reads nothing hears no more until it reads. After disconnected() or
// errorOccurred() the stream is unconnected and stays so until the next connectToHost() or
// adopt().
class TcpStream : public QObject {
    Q_OBJECT
public:
    enum class State { Unconnected, Connecting, Connected };

    explicit TcpStream(QObject* parent = nullptr);
    ~TcpStream() override;

    // Takes over a connected socket's descriptor (QTcpServer::incomingConnection hands one out);
    // false, with the descriptor closed, when it is none.
    bool adopt(qintptr descriptor);
    // Connects to `host` (an address, or a name that is looked up first; each address in turn)
    // on `port`, from the address `local` unless it is null. connected() or errorOccurred()
    // follows.
    void connectToHost(const QString& host, quint16 port, const QHostAddress& local = {});
    // Ends the connection at once: what is still waiting to go gets one last try, then the
    // descriptor closes. No signal follows.
    void close();

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    QHostAddress peerAddress() const;
    // What ended the last connection or attempt, and the system's error number for it (0 when
    // the peer closed the connection or a name was not found).
    QString errorString() const { return m_error; }
    int systemError() const { return m_errno; }
    // Bytes written but not yet taken by the system.
    qsizetype bytesToWrite() const { return m_out.size() - m_outStart; }

    // Reads at most `size` of the bytes that have arrived into `data`: how many, 0 when none are
    // there (or the connection has ended, which a signal then tells).
    qsizetype read(char* data, qsizetype size);
    // Sends `bytes` after what still waits; false when not connected (or the connection has just
    // ended, which a signal then tells).
    bool write(QByteArrayView bytes);

signals:
    void connected();
    void readyRead();
    // The peer closed the connection (or reset it).
    void disconnected();
    // Connecting failed, or the connection broke otherwise; errorString() says why.
    void errorOccurred();

private:
    enum class End { None, PeerClosed, Failed };

    void lookedUp(const QHostInfo& info);
    void tryNextAddress();
    void connectDone();
    void startConnected(int fd);
    void readable();
    void writable();
    qsizetype sendSome(const char* data, qsizetype size);
    void end(End how, int error);
    void announceEnd();
    void fail(const QString& why, int error);
    void dropNotifiers();
    void closeDescriptor();

    int m_fd = -1;
    State m_state = State::Unconnected;
    QPointer<QSocketNotifier> m_readNotifier;
    QPointer<QSocketNotifier> m_writeNotifier;
    QByteArray m_out;                // bytes the system did not take yet, from m_outStart on
    qsizetype m_outStart = 0;        //
    QList<QHostAddress> m_addresses; // still to try while connecting
    QHostAddress m_local;
    quint16 m_port = 0;
    int m_lookupId = -1;
    quint64 m_attempt = 0; // a late answer for an attempt that was given up counts for nothing
    int m_lastErrno = 0;   // of the last address tried
    QString m_error;
    int m_errno = 0;
    End m_ending = End::None; // an end still to be told
    int m_handling = 0;       // readyRead handlers running (an end is told after them)
    bool* m_alive = nullptr;  // set false when the stream goes inside a readyRead handler
    bool m_readAsked = false; // read() was called since the last readyRead
};

} // namespace platform::net
