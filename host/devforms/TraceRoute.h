#pragma once

#include "platform/net/IcmpEcho.h"

#include <QString>
#include <QStringList>

namespace platform {
class HostRegistry;
}

namespace ardovan {

// One route trace: echoes to the target with a growing TTL until the target answers, or a hop
// answers from the same address as the hop before it (which also ends a trace whose hop gave
// no answer at all).
class TraceRoute {
public:
    static constexpr int MinPayload = 32;
    static constexpr int MaxPayload = 128;
    static constexpr int EchoTimeoutMs = 2400;
    static constexpr int MaxTtl = 255;

    // The payload size typed: below 32 gives 32, above 128 gives 128, no number gives 32.
    static int payloadSize(const QString& text);
    // The answer time: "<1 ms" for 0, "n ms" up to 1200, "*" above.
    static QString hopTime(quint32 ms);
    // True when the echo's outcome came from some router or the target (an answer, a time
    // exceeded, an unreachable); false for a time-out or a failure to send.
    static bool isReply(const platform::net::EchoReply& reply);

    // The targets offered: the backbone address, then the stored "Trace Host 1" and
    // "Trace Host 2", each else the installation default (defaults.ini in the program folder),
    // else the loopback address.
    static QStringList targets(const QString& backbone, platform::HostRegistry& registry,
                               const QString& programFolder);

    void start(const QString& target);
    const QString& target() const { return m_target; }
    int ttl() const { return m_ttl; }
    // The TTL of the next hop.
    int nextTtl() { return ++m_ttl; }
    // Takes one hop's outcome; the line for the output ("" when it gave no answer) and whether
    // the trace is over.
    QString hop(const platform::net::EchoReply& reply, bool* done);

private:
    QString m_target;
    QString m_lastHop;
    int m_ttl = 0;
};

} // namespace ardovan
