#pragma once

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "messenger/mail/FileTransferProtocol.h"

namespace platform::net {
class TcpStream;
}

namespace telvora {

class MessengerContext;

// The connection of one end of a file transfer, the same for the receiver and the sender (the
// Winsock1 control of both windows): the socket, the frames cut from what arrives, the watchdog
// that ends a conversation the peer leaves silent, and the speed measured once a second. The end
// it serves, its Owner, decides what the frames mean and hears of everything here through the
// Owner's calls, always from the event loop; any of them may close the connection.
//
// What arrives is read straight into the frame reader and each frame goes out in one write;
// the Owner hears of an arrival once and of each frame once.
class TransferConnection : public QObject {
    Q_OBJECT
public:
    // Times of the protocol (before the context's timer scale).
    static constexpr int WatchdogMs = 60000;
    static constexpr int SpeedMs = 1000;

    class Owner {
    public:
        // A frame arrived. The frames after it are dropped when the handler closed the
        // connection (or dropArrived()).
        virtual void handleFrame(const FileTransferFrame& frame) = 0;
        // The peer sent bytes that are no transfer frame.
        virtual void garbageArrived() = 0;
        // connectTo() reached the peer.
        virtual void Winsock1_Connect() {}
        // The peer closed the connection, or a frame could not go because it had ended.
        virtual void Winsock1_Close() = 0;
        // The connection or the attempt failed: errorString() and systemError() say why.
        virtual void Winsock1_Error() = 0;
        // The watchdog (Timer1): no frame came for WatchdogMs. It has stopped.
        virtual void Timer1_Timer() = 0;
        // The speed of the last second, as the windows show it.
        virtual void speedMeasured(const QString& speed) = 0;
        // Whether frames that arrive now count as a sign of life for the watchdog.
        virtual bool framesRestartWatchdog() const { return true; }

    protected:
        ~Owner() = default;
    };

    TransferConnection(MessengerContext& context, Owner& owner);
    ~TransferConnection() override;

    // Takes over a connection a listener accepted and starts measuring; false, with the
    // descriptor closed, when it is none or a connection is held already.
    bool adopt(qintptr descriptor);
    // Connects to `host` on the transfer port, from the configured local address (a connection
    // held closes first); Winsock1_Connect or Winsock1_Error follows.
    void connectTo(const QString& host);
    // Ends the connection at once (what waits to go gets a last try), its watchdog and the speed
    // measurement; no Owner call follows.
    void close();

    // Whether a connection (or an attempt) is held.
    bool isOpen() const { return !m_socket.isNull(); }
    bool isConnected() const;
    QHostAddress peerAddress() const;
    QString errorString() const;
    int systemError() const;

    // Sends `frame`; when the connection has ended, the Owner hears Winsock1_Close instead and
    // this is false.
    bool send(QByteArrayView frame);
    // Sends `frame` only when connected (a last word before closing).
    void sendIfConnected(QByteArrayView frame);
    // Forgets what arrived and was not handled yet.
    void dropArrived() { m_reader.clear(); }

    void restartWatchdog();
    void stopWatchdog() { m_watchdog.stop(); }
    // File bytes that went or came, for the next speed reading.
    void countBytes(qint64 bytes) { m_speedCounter += bytes; }

    // `ms` after the context's timer scale (at least 1).
    int scaled(int ms) const;

private:
    void take(platform::net::TcpStream* socket);
    void forgetWatchdog();
    void connectionMade();
    void dataArrived();
    void watchdogFired();
    void measureSpeed();

    MessengerContext& m_context;
    Owner& m_owner;
    QPointer<platform::net::TcpStream> m_socket;
    FileTransferFrameReader m_reader;
    QElapsedTimer m_lastFrame;
    QTimer m_watchdog; // Timer1
    QTimer m_speed;    // Timer2
    qint64 m_speedCounter = 0;
};

} // namespace telvora
