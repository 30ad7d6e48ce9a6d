#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

// The lines one side of an IRC test connection has received, for tests to wait on.
// Bytes are cut at CR LF (or a bare LF) and decoded as UTF-8. Lines are consumed by the
// waits: a line matched once is not matched again, so a test can walk an exchange in order.
class IrcLineLog {
public:
    // Appends raw bytes; complete lines become visible at once.
    void append(const QByteArray& bytes);
    void clear();

    // Every complete line so far, consumed or not.
    QStringList all() const;
    // Unconsumed lines, oldest first.
    QStringList pending() const;

    // Waits (running the event loop) until an unconsumed line matches `pattern` (a regular
    // expression searched anywhere in the line), consumes and returns it; a null string when
    // none arrived within `timeoutMs`. Lines before the match stay unconsumed.
    QString waitFor(const QRegularExpression& pattern, int timeoutMs = 5000);
    QString waitFor(const QString& pattern, int timeoutMs = 5000);
    // The oldest unconsumed line, waiting for one; a null string on time-out.
    QString take(int timeoutMs = 5000);
    // Consumes the oldest unconsumed line that matches, without waiting.
    QString takeIfPresent(const QRegularExpression& pattern);
    // True when some unconsumed line matches, without consuming it.
    bool has(const QString& pattern) const;

private:
    struct Line {
        QString text;
        bool consumed = false;
    };
    int findPending(const QRegularExpression& pattern) const;

    QByteArray m_partial;
    std::vector<Line> m_lines;
};

} // namespace testsupport
