#include "host/core/EchoService.h"

namespace ardovan {

bool EchoService::PingHost(const QString& address) {
    if (!StartSockets())
        return false;
    platform::net::EchoReply reply;
    const QString text = PingStatusText(PingAddress(address, QByteArrayLiteral("Ardovan"), reply));
    StopSockets();
    return text.toInt() == 0;
}

qint32 IcmpEchoService::PingAddress(const QString& address, const QByteArray& payload,
                                    platform::net::EchoReply& reply, int timeoutMs) {
    return platform::net::IcmpEcho::send(address, payload, timeoutMs, &reply);
}

void IcmpEchoService::startEcho(const QString& address, const QByteArray& payload, int timeoutMs,
                                std::function<void(qint32)> done) {
    auto* echo = new platform::net::IcmpEcho;
    QObject::connect(echo, &platform::net::IcmpEcho::finished, echo,
                     [echo, done](qint32 status, const platform::net::EchoReply&) {
                         echo->deleteLater();
                         if (done)
                             done(status);
                     });
    echo->start(address, payload, timeoutMs);
}

} // namespace ardovan
