#pragma once

#include <QDateTime>

#include <functional>

namespace servicebot {

// The bot's idea of "now", in UTC. Tests replace the source or move it forward to age what
// the bot keeps without waiting.
class BotClock {
public:
    QDateTime now() const {
        return (m_source ? m_source() : QDateTime::currentDateTimeUtc()).addSecs(m_offsetSecs);
    }
    void setSource(std::function<QDateTime()> source) { m_source = std::move(source); }
    void advance(qint64 seconds) { m_offsetSecs += seconds; }

private:
    std::function<QDateTime()> m_source;
    qint64 m_offsetSecs = 0;
};

} // namespace servicebot
