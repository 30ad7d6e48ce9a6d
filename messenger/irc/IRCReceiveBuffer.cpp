#include "messenger/irc/IRCReceiveBuffer.h"

#include "messenger/core/TextCodec.h"
#include "messenger/irc/IRCLine.h"

#include <algorithm>

namespace telvora {

void IRCReceiveBuffer::append(const QByteArray& bytes) {
    QByteArray in = bytes;
    in.replace('\n', QByteArray());
    if (m_discarding) {
        const qsizetype end = in.indexOf('\r');
        if (end < 0)
            return;
        in.remove(0, end + 1);
        m_discarding = false;
    }

    // Only the open last line and the new bytes can hold a line over the limit.
    const qsizetype lastEnd = m_bytes.lastIndexOf('\r');
    qsizetype start = lastEnd < m_pos ? m_pos : lastEnd + 1;
    m_bytes += in;
    while (start < m_bytes.size()) {
        const qsizetype end = m_bytes.indexOf('\r', start);
        const qsizetype length = (end < 0 ? m_bytes.size() : end) - start;
        if (length > MaxLineBytes) {
            if (end < 0) {
                m_bytes.truncate(start);
                m_discarding = true;
                break;
            }
            m_bytes.remove(start, end + 1 - start);
            continue;
        }
        if (end < 0)
            break;
        start = end + 1;
    }
}

bool IRCReceiveBuffer::hasLine() const {
    return m_bytes.indexOf('\r', m_pos) >= 0;
}

QString IRCReceiveBuffer::takeLine() {
    const qsizetype end = m_bytes.indexOf('\r', m_pos);
    m_takenAnswered = false;
    if (end < 0)
        return QString();
    const qint64 at = m_base + m_pos;
    if (!m_answered.empty() && *m_answered.begin() <= at) {
        m_takenAnswered = *m_answered.begin() == at;
        m_answered.erase(m_answered.begin());
    }
    while (!m_unanswered.empty() && m_unanswered.front().at <= at)
        m_unanswered.pop_front();
    QString text = decode(QByteArrayView(m_bytes).sliced(m_pos, end - m_pos).toByteArray());
    m_pos = end + 1;
    if (m_scanned < m_pos)
        m_scanned = m_pos;
    else
        --m_waiting;
    // Taken lines are dropped in one go once they make up most of the buffer.
    if (m_pos == m_bytes.size()) {
        m_base += m_bytes.size();
        m_bytes.clear();
        m_pos = 0;
        m_scanned = 0;
    } else if (m_pos > 4096 && m_pos > m_bytes.size() / 2) {
        m_base += m_pos;
        m_bytes.remove(0, m_pos);
        m_scanned -= m_pos;
        m_pos = 0;
    }
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

void IRCReceiveBuffer::clear() {
    m_base += m_bytes.size();
    m_bytes.clear();
    m_pos = 0;
    m_discarding = false;
    m_scanned = 0;
    m_waiting = 0;
    m_unanswered.clear();
    m_answered.clear();
    m_takenAnswered = false;
}

QStringList IRCReceiveBuffer::pingsToAnswer(qsizetype backlog) {
    QStringList now;
    qsizetype start = std::max(m_scanned, m_pos);
    for (;;) {
        const qsizetype end = m_bytes.indexOf('\r', start);
        if (end < 0)
            break;
        // The command word: after the prefix, up to the next blank. Only a word that could be
        // PING once trimmed and upper-cased is decoded and parsed; numeric replies (the bulk of
        // any flood) never are.
        const QByteArrayView line = QByteArrayView(m_bytes).sliced(start, end - start);
        qsizetype at = 0;
        if (line.startsWith(':')) {
            const qsizetype blank = line.indexOf(' ');
            at = blank < 0 ? line.size() : blank + 1;
        }
        const qsizetype blank = line.indexOf(' ', at);
        const qsizetype length = (blank < 0 ? line.size() : blank) - at;
        if (length >= 4 && length <= 16 && !(line.at(at) >= '0' && line.at(at) <= '9')) {
            const QString text = decode(line.toByteArray());
            if (IRCLine::parse(text).Command == QLatin1String("PING")) {
                if (m_waiting >= backlog) {
                    m_answered.insert(m_base + start);
                    now << text;
                } else {
                    m_unanswered.push_back(Ping{m_base + start, text});
                }
            }
        }
        ++m_waiting;
        start = end + 1;
    }
    m_scanned = start;
    return now;
}

QStringList IRCReceiveBuffer::waitingPings() {
    QStringList pings;
    for (const Ping& p : m_unanswered) {
        m_answered.insert(p.at);
        pings << p.text;
    }
    m_unanswered.clear();
    return pings;
}

QString IRCReceiveBuffer::decode(const QByteArray& line) {
    // ngircd cuts a relayed line that grew past 512 bytes and puts this mark after the cut,
    // which may fall inside a character: the cut character is then no longer the line's end.
    static const QByteArray CutMark = QByteArrayLiteral("[CUT]");
    if (line.endsWith(CutMark))
        return TextCodec::decodeIrcLine(line.chopped(CutMark.size()), true) +
               QLatin1String(CutMark);
    return TextCodec::decodeIrcLine(line);
}

} // namespace telvora
