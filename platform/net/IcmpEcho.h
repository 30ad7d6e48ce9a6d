#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QSocketNotifier;
class QTimer;

namespace platform::net {

// The outcome of one echo, as the echo service reports it.
struct EchoReply {
    quint32 address = 0; // replying address, bytes in network order read as little-endian
    qint32 status = 0;   // one of EchoStatus
    quint32 roundTripMs = 0;
    quint16 dataSize = 0;
    QByteArray data;
};

// The echo service's status codes.
enum EchoStatus : qint32 {
    EchoBadAddress = -1, // the text is not a dotted IPv4 address; nothing was sent
    EchoSuccess = 0,
    EchoDestNetUnreachable = 11002,
    EchoDestHostUnreachable = 11003,
    EchoDestProtUnreachable = 11004,
    EchoDestPortUnreachable = 11005,
    EchoTimedOut = 11010,
    EchoTtlExpired = 11013,
    EchoGeneralFailure = 11050, // no ICMP socket could be opened, or sending failed
};

// ICMP echo to an IPv4 address: an ICMP datagram socket where the system allows one, else a raw
// socket. Replies count only when their identifier, sequence number and source are ours, so
// another program's echo never passes for our answer.
class IcmpEcho : public QObject {
    Q_OBJECT
public:
    explicit IcmpEcho(QObject* parent = nullptr);
    ~IcmpEcho() override;

    // A strict dotted-quad IPv4 address other than 255.255.255.255; the address in network
    // byte order.
    static bool parseAddress(const QString& text, quint32* networkOrder = nullptr);

    // One echo, waiting up to timeoutMs for the answer. Returns the status (also in reply).
    // A `ttl` above 0 limits the hops the request may take; 0 keeps the system's default. A
    // router where it runs out answers EchoTtlExpired on a raw socket; a datagram socket is not
    // told (the kernel keeps such errors to itself), so there the hop times out.
    static qint32 send(const QString& address, const QByteArray& payload, int timeoutMs,
                       EchoReply* reply = nullptr, int ttl = 0);

    // One echo without waiting: finished() comes from the event loop. False (and no signal)
    // while an echo of this object is still out.
    bool start(const QString& address, const QByteArray& payload, int timeoutMs, int ttl = 0);

    // True when an ICMP socket (datagram or raw) can be opened here.
    static bool canOpen();
    bool isRunning() const { return m_running; }

    // Echo requests sent by this process (diagnostics and tests).
    static int echoesSent();

    // What a received packet means for the echo we wait for: NotOurs, or the status with reply
    // filled. `packet` is what the socket delivered (with the IP header when `withIpHeader`),
    // `from` its sender and `target` the address we sent to, both in network order. A datagram
    // socket's kernel has matched the identifier already (`checkId` false).
    static qint32 matchReply(const QByteArray& packet, bool withIpHeader, quint32 from,
                             quint32 target, quint16 id, bool checkId, quint16 seq,
                             EchoReply* reply);
    static constexpr qint32 NotOurs = -2;

    // An echo request as sent on the wire (for tests of the matcher).
    static QByteArray buildRequest(quint16 id, quint16 seq, const QByteArray& payload);

Q_SIGNALS:
    void finished(qint32 status, const platform::net::EchoReply& reply);

private:
    struct Pending;
    void readReady();
    void finish(qint32 status);

    std::unique_ptr<Pending> m_pending;
    QPointer<QSocketNotifier> m_notifier;
    QPointer<QTimer> m_timer;
    bool m_running = false;
};

} // namespace platform::net

Q_DECLARE_METATYPE(platform::net::EchoReply)
