/*
 * Implements the echo helpers. The base class pings synchronously and delivers the answer later
 * from the event loop; the network service starts echoes that finish on their own. Each network
 * echo is parented to m_pending and deletes itself when it finishes.
 */
#include "host/core/EchoService.h"

#include <QTimer>

namespace ardovan {

// The status goes through its text form and back, so the result is just status == 0; the sockets
// are stopped either way.
bool EchoService::PingHost(const QString& address) {
    if (!StartSockets())
        return false;
    platform::net::EchoReply reply;
    const QString text = PingStatusText(PingAddress(address, QByteArrayLiteral("Ardovan"), reply));
    StopSockets();
    return text.toInt() == 0;
}

// The echo itself blocks here, and only the callback is deferred by a zero timer, so done never
// runs before this returns.
void EchoService::startEchoReply(const QString& address, const QByteArray& payload, int timeoutMs,
                                 std::function<void(const platform::net::EchoReply&)> done) {
    platform::net::EchoReply reply;
    reply.status = PingAddress(address, payload, reply, timeoutMs);
    QTimer::singleShot(0, [done, reply] {
        if (done)
            done(reply);
    });
}

qint32 IcmpEchoService::PingAddress(const QString& address, const QByteArray& payload,
                                    platform::net::EchoReply& reply, int timeoutMs) {
    return platform::net::IcmpEcho::send(address, payload, timeoutMs, &reply);
}

void IcmpEchoService::startEcho(const QString& address, const QByteArray& payload, int timeoutMs,
                                std::function<void(qint32)> done) {
    // With the echo as context object, the connection ends with the echo; deleteLater runs before
    // done is called.
    auto* echo = new platform::net::IcmpEcho(&m_pending);
    QObject::connect(echo, &platform::net::IcmpEcho::finished, echo,
                     [echo, done](qint32 status, const platform::net::EchoReply&) {
                         echo->deleteLater();
                         if (done)
                             done(status);
                     });
    echo->start(address, payload, timeoutMs);
}

void IcmpEchoService::startEchoReply(const QString& address, const QByteArray& payload,
                                     int timeoutMs,
                                     std::function<void(const platform::net::EchoReply&)> done) {
    auto* echo = new platform::net::IcmpEcho(&m_pending);
    QObject::connect(echo, &platform::net::IcmpEcho::finished, echo,
                     [echo, done](qint32, const platform::net::EchoReply& reply) {
                         echo->deleteLater();
                         if (done)
                             done(reply);
                     });
    echo->start(address, payload, timeoutMs);
}

} // namespace ardovan
