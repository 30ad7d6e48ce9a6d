/*
 * Collects the answer times of one link check. start() sets the number of echoes and resets the
 * statistics, then record() runs once per echo until it returns Completed or Failed. The static
 * helpers turn the average into text and a gradient position.
 */
#include "host/tools/LinkCheck.h"

#include "platform/net/IcmpEcho.h"

#include <algorithm>
#include <cmath>

namespace ardovan {

void LinkCheck::start(int pings) {
    m_pings = pings;
    m_remaining = pings;
    // Minimum starts at the time-out and maximum at 0, so the first recorded time sets both unless
    // it exceeds 500.
    m_minimum = TimeoutMs;
    m_maximum = 0;
    m_total = 0;
    m_average = 0;
}

LinkCheck::Step LinkCheck::record(qint32 status, quint32 roundTripMs) {
    // A time-out counts as 500 ms. Any other failure returns before the statistics change.
    float time = 0;
    if (status == platform::net::EchoTimedOut)
        time = TimeoutMs;
    else if (status != platform::net::EchoSuccess)
        return Step::Failed;
    else
        time = float(roundTripMs);
    m_minimum = std::min(m_minimum, time);
    m_maximum = std::max(m_maximum, time);
    m_total += time;
    // Divides by the echoes recorded so far, this one included: with 4 pings the first call
    // divides by 1 and the last by 4.
    m_average = m_total / float(m_pings - m_remaining + 1);
    --m_remaining;
    return m_remaining <= 0 ? Step::Completed : Step::Continue;
}

QString LinkCheck::rating(float a) {
    if (a < 50.0f)
        return QStringLiteral("Perfect");
    if (a < 100.0f)
        return QStringLiteral("Good");
    if (a < 500.0f / 3.0f)
        return QStringLiteral("Moderate");
    if (a < 250.0f)
        return QStringLiteral("Poor");
    return QStringLiteral("Bad");
}

QString LinkCheck::msecText(float ms) {
    return QString::number(double(ms), 'g', 7) + QStringLiteral(" msec");
}

int LinkCheck::coverLeft(int width, float averageMs) {
    // Linear in the average: width 200 at 125 ms gives 150. Averages above 500 clamp to 0, and
    // negative ones clamp to the full width.
    const float left = float(width) * (500.0f - averageMs) / 500.0f;
    return int(std::lround(std::clamp(left, 0.0f, float(width))));
}

} // namespace ardovan
