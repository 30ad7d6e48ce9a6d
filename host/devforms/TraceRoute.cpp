/*
 * Works out the settings and state of one route trace: the payload size, the time shown for a hop,
 * which echo outcomes count as answers, the targets offered and the hop-by-hop progress. A caller
 * runs start, then for each hop calls nextTtl before sending the echo and hop with its reply,
 * until hop sets done.
 */
#include "host/devforms/TraceRoute.h"

#include "host/devforms/Module2.h"
#include "platform/registry/HostRegistry.h"

#include <cmath>

#include <QFileInfo>
#include <QSettings>

namespace ardovan {

int TraceRoute::payloadSize(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || std::isnan(value))
        return MinPayload;
    if (value < MinPayload)
        return MinPayload;
    if (value > MaxPayload)
        return MaxPayload;
    // Values in range are rounded to the nearest whole number, with halves going away from zero:
    // "40.5" gives 41.
    return int(std::lround(value));
}

QString TraceRoute::hopTime(quint32 ms) {
    if (ms == 0)
        return QStringLiteral("<1 ms");
    if (ms <= 1200)
        return QString::number(ms) + QStringLiteral(" ms");
    return QStringLiteral("*");
}

bool TraceRoute::isReply(const platform::net::EchoReply& reply) {
    using namespace platform::net;
    switch (reply.status) {
    case EchoSuccess:
    case EchoTtlExpired:
    case EchoDestNetUnreachable:
    case EchoDestHostUnreachable:
    case EchoDestProtUnreachable:
    case EchoDestPortUnreachable:
        return true;
    default:
        return false;
    }
}

QStringList TraceRoute::targets(const QString& backbone, platform::HostRegistry& registry,
                                const QString& programFolder) {
    QStringList list{backbone};
    const QString file = programFolder + QStringLiteral("/defaults.ini");
    for (int n = 1; n <= 2; ++n) {
        QString value =
            registry.get(QStringLiteral("\\Ardovan"), QStringLiteral("Trace Host %1").arg(n), 1)
                .toString()
                .trimmed();
        // The defaults file is read only when the stored value is empty after trimming.
        if (value.isEmpty() && QFileInfo::exists(file)) {
            QSettings defaults(file, QSettings::IniFormat);
            value =
                defaults.value(QStringLiteral("Ardovan/TraceHost%1").arg(n)).toString().trimmed();
        }
        list << (value.isEmpty() ? QStringLiteral("127.0.0.1") : value);
    }
    return list;
}

void TraceRoute::start(const QString& target) {
    m_target = target;
    m_lastHop.clear();
    m_ttl = 0;
}

QString TraceRoute::hop(const platform::net::EchoReply& reply, bool* done) {
    QString line;
    QString address = m_lastHop;
    if (isReply(reply)) {
        address = Module2::AddressText(reply);
        line = QStringLiteral("Hop #\t") + QString::number(m_ttl) + QLatin1Char('\t') +
               hopTime(reply.roundTripMs) + QLatin1Char('\t') + address + QLatin1Char('\n');
    }
    *done = address == m_target || address == m_lastHop || m_ttl >= MaxTtl;
    m_lastHop = address;
    return line;
}

} // namespace ardovan
