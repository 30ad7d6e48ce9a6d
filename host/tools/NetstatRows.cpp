/*
 * Turns the kernel's TCP table into display rows. build walks the table in order and skips rows
 * that isLocal accepts when asked. For each remaining row it fills the seven texts, picks the icon
 * from stateIcon and looks up the known service by remote port. copyText joins a row's texts for
 * the clipboard.
 */
#include "host/tools/NetstatRows.h"

namespace ardovan {

namespace {

// Faster than QHostAddress::toString for the common case, which matters for large tables.
QString addressText(const QHostAddress& a) {
    // A plain IPv4 address is formatted by hand. The protocol check sends IPv4-mapped IPv6
    // addresses, which toIPv4Address also accepts, to toString.
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    if (ok && a.protocol() == QAbstractSocket::IPv4Protocol) {
        // Holds the longest dotted quad, 15 characters, plus the terminator.
        char buf[16];
        const int n = std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", v4 >> 24, (v4 >> 16) & 0xFF,
                                    (v4 >> 8) & 0xFF, v4 & 0xFF);
        return QString::fromLatin1(buf, n);
    }
    return a.toString();
}

} // namespace

QString NetstatRow::copyText() const {
    QString s;
    // Tabs go only between columns: seven texts, six tabs, none trailing.
    for (int i = 0; i < ColumnCount; ++i) {
        if (i)
            s += QLatin1Char('\t');
        s += text[size_t(i)];
    }
    return s;
}

QString NetstatRows::stateText(int state) {
    switch (state) {
    case 1:
        return QStringLiteral("closed");
    case 2:
        return QStringLiteral("listening");
    case 3:
        return QStringLiteral("sent");
    case 4:
        return QStringLiteral("received");
    case 5:
        return QStringLiteral("established");
    case 6:
        return QStringLiteral("fin wait 1");
    case 7:
        return QStringLiteral("fin wait 2");
    case 8:
        return QStringLiteral("close wait");
    case 9:
        return QStringLiteral("closing");
    case 10:
        return QStringLiteral("last ack");
    case 11:
        return QStringLiteral("time wait");
    case 12:
        return QStringLiteral("TCB deleted");
    default:
        return QString();
    }
}

// 3 for listening (state 2), 1 for established (5) and 4 for TCB deleted (12); every other state,
// unknown ones included, gets 2.
int NetstatRows::stateIcon(int state) {
    switch (state) {
    case 2:
        return 3;
    case 5:
        return 1;
    case 12:
        return 4;
    default:
        return 2;
    }
}

bool NetstatRows::isLocal(const QHostAddress& address) {
    // The IPv6 forms hide the same sockets on a computer that listens on both families.
    static const QHostAddress any4(QHostAddress::AnyIPv4), lo4(QHostAddress::LocalHost),
        any6(QHostAddress::AnyIPv6), lo6(QHostAddress::LocalHostIPv6);
    if (address == any4 || address == lo4 || address == any6 || address == lo6)
        return true;
    // An IPv6 address mapping the same IPv4 values as any4 or lo4 also counts as local.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped && (v4 == 0 || v4 == 0x7F000001);
}

QList<NetstatRow> NetstatRows::build(const QList<platform::net::TcpRow>& table, bool hideLocal,
                                     const KnownPorts& ports) {
    QList<NetstatRow> rows;
    rows.reserve(table.size());
    for (const platform::net::TcpRow& t : table) {
        if (hideLocal && isLocal(t.localAddress))
            continue;
        NetstatRow r;
        r.icon = stateIcon(t.state);
        r.text[NetstatRow::LocalAddress] = addressText(t.localAddress);
        r.text[NetstatRow::LocalPort] = QString::number(t.localPort);
        r.text[NetstatRow::RemoteAddress] = addressText(t.remoteAddress);
        r.text[NetstatRow::RemotePort] = QString::number(t.remotePort);
        r.text[NetstatRow::StateNumber] = QString::number(t.state);
        r.text[NetstatRow::StateText] = stateText(t.state);
        r.text[NetstatRow::KnownService] = ports.description(t.remotePort);
        rows.append(std::move(r));
    }
    return rows;
}

} // namespace ardovan
