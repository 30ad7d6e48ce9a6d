/*
 * Splits incoming bytes into lines at each LF, dropping a trailing CR. Each line is stored with a
 * consumed flag. The waits search the unconsumed lines oldest first, mark the first match consumed
 * and return it.
 */
#include "tests/support/IrcLineLog.h"

#include "tests/support/Wait.h"

namespace testsupport {

void IrcLineLog::append(const QByteArray& bytes) {
    // Bytes after the last LF stay in m_partial until a later append completes the line.
    m_partial += bytes;
    for (;;) {
        const qsizetype end = m_partial.indexOf('\n');
        if (end < 0)
            break;
        QByteArray line = m_partial.left(end);
        m_partial.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        QString text = QString::fromUtf8(line);
        if (text.isNull())
            text = QStringLiteral(""); // an empty line is not a time-out
        m_lines.push_back({text, false});
    }
}

void IrcLineLog::clear() {
    m_partial.clear();
    m_lines.clear();
}

QStringList IrcLineLog::all() const {
    QStringList out;
    for (const Line& l : m_lines)
        out << l.text;
    return out;
}

QStringList IrcLineLog::pending() const {
    QStringList out;
    for (const Line& l : m_lines)
        if (!l.consumed)
            out << l.text;
    return out;
}

// A linear scan from the oldest line, so the earliest matching unconsumed line wins.
int IrcLineLog::findPending(const QRegularExpression& pattern) const {
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (!m_lines[i].consumed && pattern.match(m_lines[i].text).hasMatch())
            return int(i);
    return -1;
}

QString IrcLineLog::waitFor(const QRegularExpression& pattern, int timeoutMs) {
    // The result of the wait is not used. takeIfPresent searches again and returns a null string
    // when nothing matched.
    waitUntil([&] { return findPending(pattern) >= 0; }, timeoutMs);
    return takeIfPresent(pattern);
}

QString IrcLineLog::waitFor(const QString& pattern, int timeoutMs) {
    return waitFor(QRegularExpression(pattern), timeoutMs);
}

QString IrcLineLog::take(int timeoutMs) {
    // A default-constructed expression has an empty pattern, which matches every line, so take()
    // consumes the oldest pending line.
    static const QRegularExpression any;
    return waitFor(any, timeoutMs);
}

QString IrcLineLog::takeIfPresent(const QRegularExpression& pattern) {
    const int i = findPending(pattern);
    if (i < 0)
        return QString();
    m_lines[size_t(i)].consumed = true;
    return m_lines[size_t(i)].text;
}

bool IrcLineLog::has(const QString& pattern) const {
    return findPending(QRegularExpression(pattern)) >= 0;
}

} // namespace testsupport
