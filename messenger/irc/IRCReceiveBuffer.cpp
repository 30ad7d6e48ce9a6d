#include "messenger/irc/IRCReceiveBuffer.h"

#include "messenger/core/TextCodec.h"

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
    if (end < 0)
        return QString();
    QString text = decode(QByteArrayView(m_bytes).sliced(m_pos, end - m_pos).toByteArray());
    m_pos = end + 1;
    // Taken lines are dropped in one go once they make up most of the buffer.
    if (m_pos == m_bytes.size()) {
        m_bytes.clear();
        m_pos = 0;
    } else if (m_pos > 4096 && m_pos > m_bytes.size() / 2) {
        m_bytes.remove(0, m_pos);
        m_pos = 0;
    }
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

void IRCReceiveBuffer::clear() {
    m_bytes.clear();
    m_pos = 0;
    m_discarding = false;
}

QString IRCReceiveBuffer::decode(const QByteArray& line) {
    return TextCodec::decode(line);
}

} // namespace telvora
