#pragma once

#include <QString>

namespace ardovan {

// One link-quality check: a number of echoes to one address, their answer times collected
// (a time-out counts as 500 ms) and the average rated. Times are single precision, as the
// window shows them.
class LinkCheck {
public:
    static constexpr float TimeoutMs = 500;

    enum class Step { Continue, Completed, Failed };

    void start(int pings);
    // The outcome of one echo: status 0 with its answer time, the time-out status, or another
    // failure, which ends the check and leaves the values of the echoes before it.
    Step record(qint32 status, quint32 roundTripMs);

    int pings() const { return m_pings; }
    int remaining() const { return m_remaining; }
    float minimum() const { return m_minimum; }
    float maximum() const { return m_maximum; }
    float average() const { return m_average; }
    QString rating() const { return rating(m_average); }

    static QString rating(float averageMs);
    // "56.66667 msec": up to seven significant digits.
    static QString msecText(float ms);
    // Where the black cover starts over a gradient `width` wide: all of it shows at 0 ms,
    // nothing of it at 500 ms.
    static int coverLeft(int width, float averageMs);

private:
    int m_pings = 0;
    int m_remaining = 0;
    float m_minimum = TimeoutMs;
    float m_maximum = 0;
    float m_total = 0;
    float m_average = 0;
};

} // namespace ardovan
