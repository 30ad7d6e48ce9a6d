#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace platform::net {

// The TCP connection states by the numbers the tools show (1 closed ... 12 TCB deleted).
enum TcpState : int {
    TcpStateUnknown = 0,
    TcpStateClosed = 1,
    TcpStateListen = 2,
    TcpStateSynSent = 3,
    TcpStateSynReceived = 4,
    TcpStateEstablished = 5,
    TcpStateFinWait1 = 6,
    TcpStateFinWait2 = 7,
    TcpStateCloseWait = 8,
    TcpStateClosing = 9,
    TcpStateLastAck = 10,
    TcpStateTimeWait = 11,
    TcpStateDeleteTcb = 12,
};

struct TcpRow {
    int state = TcpStateUnknown;
    QHostAddress localAddress;
    quint16 localPort = 0; // host order
    QHostAddress remoteAddress;
    quint16 remotePort = 0;
};

// The computer's TCP connections, read from the kernel's tables under /proc (paths replaceable
// for tests), IPv4 rows first, each family sorted by local address and port, then remote
// address and port, as the tools expect a sorted table.
class TcpTable {
public:
    static QString defaultIpv4Path() { return QStringLiteral("/proc/net/tcp"); }
    static QString defaultIpv6Path() { return QStringLiteral("/proc/net/tcp6"); }

    // False (and no rows) when the IPv4 table cannot be read; a missing IPv6 table is a
    // computer without IPv6 and gives just no IPv6 rows.
    static bool read(QList<TcpRow>* rows, const QString& ipv4Path = defaultIpv4Path(),
                     const QString& ipv6Path = defaultIpv6Path());

    // The rows of one table's text (header line first); malformed lines are left out.
    static QList<TcpRow> parse(const QByteArray& text, bool ipv6);

    // The state number of a kernel state code ("01" established ... "0C" new SYN received).
    static int stateFromKernel(int code);
};

} // namespace platform::net
