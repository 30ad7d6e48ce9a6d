#include "platform/net/TcpTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include <QFile>

namespace platform::net {

namespace {

// One line of the kernel's table before it becomes a row; the addresses as bytes in network
// order, so sorting compares them as the addresses read.
struct RawRow {
    std::array<quint8, 16> local{};
    quint16 localPort = 0;
    std::array<quint8, 16> remote{};
    quint16 remotePort = 0;
    int state = TcpStateUnknown;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// `count` hex digits at p as a number; false when one is not a hex digit.
bool hexValue(const char* p, int count, quint32* value) {
    quint32 v = 0;
    for (int i = 0; i < count; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return false;
        v = (v << 4) | quint32(d);
    }
    *value = v;
    return true;
}

// "ADDR:PORT" where the kernel printed each 32-bit word of the address as a number in this
// machine's byte order: the word's bytes in memory are the address bytes on the wire.
bool parseEndpoint(const char* p, int len, bool ipv6, std::array<quint8, 16>* addr, quint16* port) {
    const int words = ipv6 ? 4 : 1;
    if (len != words * 8 + 1 + 4 || p[words * 8] != ':')
        return false;
    addr->fill(0);
    for (int w = 0; w < words; ++w) {
        quint32 v = 0;
        if (!hexValue(p + w * 8, 8, &v))
            return false;
        std::memcpy(addr->data() + w * 4, &v, 4);
    }
    quint32 portValue = 0;
    if (!hexValue(p + words * 8 + 1, 4, &portValue))
        return false;
    *port = quint16(portValue);
    return true;
}

QHostAddress toAddress(const std::array<quint8, 16>& bytes, bool ipv6) {
    if (ipv6)
        return QHostAddress(bytes.data());
    return QHostAddress(quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 |
                        quint32(bytes[3]));
}

QByteArray readAll(const QString& path, bool* ok) {
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    // Files under /proc report no size: read until the end.
    return *ok ? f.readAll() : QByteArray();
}

} // namespace

int TcpTable::stateFromKernel(int code) {
    switch (code) {
    case 0x01:
        return TcpStateEstablished;
    case 0x02:
        return TcpStateSynSent;
    case 0x03:
        return TcpStateSynReceived;
    case 0x04:
        return TcpStateFinWait1;
    case 0x05:
        return TcpStateFinWait2;
    case 0x06:
        return TcpStateTimeWait;
    case 0x07:
        return TcpStateClosed;
    case 0x08:
        return TcpStateCloseWait;
    case 0x09:
        return TcpStateLastAck;
    case 0x0A:
        return TcpStateListen;
    case 0x0B:
        return TcpStateClosing;
    case 0x0C:
        return TcpStateSynReceived; // a request still waiting in the listener's queue
    default:
        return TcpStateUnknown;
    }
}

QList<TcpRow> TcpTable::parse(const QByteArray& text, bool ipv6) {
    std::vector<RawRow> raw;
    raw.reserve(size_t(text.count('\n')));
    const char* p = text.constData();
    const char* const end = p + text.size();
    bool header = true;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        if (header) {
            header = false;
            p = eol + 1;
            continue;
        }
        // Fields: "sl:" local remote state ...
        const char* fields[4] = {};
        int lengths[4] = {};
        int n = 0;
        const char* q = p;
        while (q < eol && n < 4) {
            while (q < eol && (*q == ' ' || *q == '\t' || *q == '\r'))
                ++q;
            if (q >= eol)
                break;
            const char* s = q;
            while (q < eol && *q != ' ' && *q != '\t' && *q != '\r')
                ++q;
            fields[n] = s;
            lengths[n] = int(q - s);
            ++n;
        }
        p = eol + 1;
        RawRow r;
        quint32 st = 0;
        if (n < 4 || lengths[0] < 2 || fields[0][lengths[0] - 1] != ':' ||
            !parseEndpoint(fields[1], lengths[1], ipv6, &r.local, &r.localPort) ||
            !parseEndpoint(fields[2], lengths[2], ipv6, &r.remote, &r.remotePort) ||
            lengths[3] != 2 || !hexValue(fields[3], 2, &st))
            continue;
        r.state = stateFromKernel(int(st));
        raw.push_back(r);
    }
    std::stable_sort(raw.begin(), raw.end(), [](const RawRow& a, const RawRow& b) {
        return std::tie(a.local, a.localPort, a.remote, a.remotePort) <
               std::tie(b.local, b.localPort, b.remote, b.remotePort);
    });
    QList<TcpRow> rows;
    rows.reserve(qsizetype(raw.size()));
    for (const RawRow& r : raw) {
        TcpRow row;
        row.state = r.state;
        row.localAddress = toAddress(r.local, ipv6);
        row.localPort = r.localPort;
        row.remoteAddress = toAddress(r.remote, ipv6);
        row.remotePort = r.remotePort;
        rows.append(row);
    }
    return rows;
}

bool TcpTable::read(QList<TcpRow>* rows, const QString& ipv4Path, const QString& ipv6Path) {
    rows->clear();
    bool ok = false;
    const QByteArray v4 = readAll(ipv4Path, &ok);
    if (!ok)
        return false;
    *rows = parse(v4, false);
    bool ok6 = false;
    const QByteArray v6 = readAll(ipv6Path, &ok6);
    if (ok6)
        rows->append(parse(v6, true));
    return true;
}

} // namespace platform::net
