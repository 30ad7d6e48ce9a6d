#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace ardovan {

// The known services of the connection table: port numbers and their descriptions from the
// entries of portid.lst ("port", a Tab, "description", as the port list reads them).
class KnownPorts {
public:
    KnownPorts() = default;
    // Entries without a Tab (lines without " = ") are left out; the port is the number the
    // text before the Tab starts with (0 when none). A port listed twice keeps the later entry.
    explicit KnownPorts(const QStringList& entries);

    // The description of `port`, "" when none is known.
    QString description(int port) const { return m_byPort.value(port); }
    int count() const { return m_count; }

    // The number a text starts with, after leading blanks ("80abc" 80, "abc" 0).
    static qint64 leadingNumber(const QString& text);

private:
    QHash<int, QString> m_byPort;
    int m_count = 0;
};

} // namespace ardovan
