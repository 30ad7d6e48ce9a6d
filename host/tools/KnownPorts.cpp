/*
 * Builds a port-to-description table from list entries of the form number, Tab, description. The
 * constructor splits each entry at its first Tab and reads the port with leadingNumber, keeping
 * only the text up to any second Tab, so "80\tHTTP\tx" stores "HTTP" under 80.
 */
#include "host/tools/KnownPorts.h"

namespace ardovan {

KnownPorts::KnownPorts(const QStringList& entries) {
    for (const QString& entry : entries) {
        const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        const qint64 port = leadingNumber(entry.left(tab));
        // Counted before the range check, so "99999\tx" raises count() without storing a port.
        ++m_count;
        // Ports outside 0..65535 can never match a connection.
        if (port >= 0 && port <= 65535)
            m_byPort.insert(int(port), entry.mid(tab + 1).section(QLatin1Char('\t'), 0, 0));
    }
}

qint64 KnownPorts::leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // Only ASCII digits count, because isDigit alone also accepts other scripts' digits, whose
    // code minus '0' is not 0..9.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > 0xFFFFFFFFLL) // far past any port; stop before overflowing
            break;
    }
    return negative ? -value : value;
}

} // namespace ardovan
