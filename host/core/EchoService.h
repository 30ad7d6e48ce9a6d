#pragma once

#include "platform/net/IcmpEcho.h"

#include <functional>

#include <QByteArray>
#include <QObject>
#include <QString>

namespace ardovan {

// The host's ICMP helpers: one echo with the answer at once (the hub's ping, the access-point
// checker, the tools) or later (the wireless probe, so the user interface keeps running).
class EchoService {
public:
    static constexpr int EchoTimeoutMs = 500;

    virtual ~EchoService() = default;

    // One echo; -1 when the text is no dotted address, else the reply's status (0 an answer).
    virtual qint32 PingAddress(const QString& address, const QByteArray& payload,
                               platform::net::EchoReply& reply, int timeoutMs = EchoTimeoutMs) = 0;
    // One echo whose status is handed to `done` from the event loop.
    virtual void startEcho(const QString& address, const QByteArray& payload, int timeoutMs,
                           std::function<void(qint32 status)> done) = 0;
    // One echo whose whole reply (status, round trip) is handed to `done` from the event loop.
    // By default PingAddress is asked at once and only its answer waits for the event loop, so
    // a stand-in that answers PingAddress serves here too; the network's echo never waits.
    virtual void startEchoReply(const QString& address, const QByteArray& payload, int timeoutMs,
                                std::function<void(const platform::net::EchoReply& reply)> done);

    // True when one echo with the payload "Ardovan" is answered.
    bool PingHost(const QString& address);
    static QString PingStatusText(qint32 status) { return QString::number(status); }
    // The socket library needs no starting here; kept for the callers' shape.
    static bool StartSockets() { return true; }
    static bool StopSockets() { return true; }
};

// Echoes on the network through platform::net::IcmpEcho.
class IcmpEchoService : public EchoService {
public:
    qint32 PingAddress(const QString& address, const QByteArray& payload,
                       platform::net::EchoReply& reply, int timeoutMs) override;
    void startEcho(const QString& address, const QByteArray& payload, int timeoutMs,
                   std::function<void(qint32 status)> done) override;
    void startEchoReply(const QString& address, const QByteArray& payload, int timeoutMs,
                        std::function<void(const platform::net::EchoReply& reply)> done) override;

private:
    // Owns the echoes still out: they go with the service, and their answers with them.
    QObject m_pending;
};

} // namespace ardovan
