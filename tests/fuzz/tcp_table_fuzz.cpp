// The TCP table reader (/proc/net/tcp and tcp6, or whatever file the tools are pointed at):
// any text is read without harm; the rows come sorted as the tools expect, in the family asked
// for; and the rows written back in the kernel's own form read back the same.
#include "FuzzCheck.h"
#include "platform/net/TcpTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>

using platform::net::TcpRow;
using platform::net::TcpTable;

namespace {

// The kernel code that stands for each state number (the first one that gives it).
int kernelCode(int state) {
    // Tries the one-byte codes in rising order, so where several codes give one state the lowest
    // is written; a state that no code gives falls back to 0.
    for (int code = 0; code < 256; ++code)
        if (TcpTable::stateFromKernel(code) == state)
            return code;
    return 0;
}

QByteArray endpoint(const QHostAddress& address, quint16 port, bool ipv6) {
    quint8 bytes[16] = {};
    if (ipv6) {
        const Q_IPV6ADDR a = address.toIPv6Address();
        std::memcpy(bytes, a.c, 16);
    } else {
        const quint32 v = address.toIPv4Address();
        bytes[0] = quint8(v >> 24);
        bytes[1] = quint8(v >> 16);
        bytes[2] = quint8(v >> 8);
        bytes[3] = quint8(v);
    }
    QByteArray out;
    for (int w = 0; w < (ipv6 ? 4 : 1); ++w) {
        quint32 word = 0;
        std::memcpy(&word, bytes + w * 4, 4);
        out += QByteArray::number(word, 16).toUpper().rightJustified(8, '0');
    }
    return out + ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

QByteArray kernelText(const QList<TcpRow>& rows, bool ipv6) {
    // A header row comes first, as in the kernel's own file.
    QByteArray text = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when\n";
    int n = 0;
    for (const TcpRow& r : rows) {
        // Each row holds its number right-justified to four places, both endpoints, and the state
        // as two uppercase hex digits, then fixed zero counters that are never compared.
        text += QByteArray::number(n++).rightJustified(4, ' ') + ": " +
                endpoint(r.localAddress, r.localPort, ipv6) + ' ' +
                endpoint(r.remoteAddress, r.remotePort, ipv6) + ' ' +
                QByteArray::number(kernelCode(r.state), 16).toUpper().rightJustified(2, '0') +
                " 00000000:00000000 00:00000000 00000000 0 0 1 1 0\n";
    }
    return text;
}

auto keyOf(const TcpRow& r) {
    return std::make_tuple(r.localAddress.toIPv6Address(), r.localPort,
                           r.remoteAddress.toIPv6Address(), r.remotePort);
}

// Orders by local address bytes, local port, remote address bytes, then remote port; the state is
// not compared, so rows with equal endpoints are neither before the other.
bool before(const TcpRow& a, const TcpRow& b) {
    const auto ka = keyOf(a);
    const auto kb = keyOf(b);
    const int local = std::memcmp(std::get<0>(ka).c, std::get<0>(kb).c, 16);
    if (local != 0)
        return local < 0;
    if (std::get<1>(ka) != std::get<1>(kb))
        return std::get<1>(ka) < std::get<1>(kb);
    const int remote = std::memcmp(std::get<2>(ka).c, std::get<2>(kb).c, 16);
    if (remote != 0)
        return remote < 0;
    return std::get<3>(ka) < std::get<3>(kb);
}

bool sameRow(const TcpRow& a, const TcpRow& b) {
    return a.state == b.state && a.localAddress == b.localAddress && a.localPort == b.localPort &&
           a.remoteAddress == b.remoteAddress && a.remotePort == b.remotePort;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The low bit of the first byte picks the family; the remaining bytes are the table text.
    const bool ipv6 = data[0] & 1;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QList<TcpRow> rows = TcpTable::parse(text, ipv6);
    // Each row needs a line, and text without a final newline still has one more line than it has
    // newlines.
    FUZZ_CHECK(rows.size() <= text.count('\n') + 1, "more rows than lines");
    const auto family = ipv6 ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TcpRow& r = rows.at(i);
        FUZZ_CHECK(r.localAddress.protocol() == family && r.remoteAddress.protocol() == family,
                   "a row of the other family");
        FUZZ_CHECK(r.state >= platform::net::TcpStateUnknown &&
                       r.state <= platform::net::TcpStateDeleteTcb,
                   "a state beyond the known ones");
        // Rows may repeat a key, but none may come before the one preceding it.
        if (i > 0)
            FUZZ_CHECK(!before(r, rows.at(i - 1)), "the rows are not sorted");
    }
    // Rows written back in the kernel's form must read again to the same count, and in order to
    // the same states and endpoints.
    const QList<TcpRow> again = TcpTable::parse(kernelText(rows, ipv6), ipv6);
    FUZZ_CHECK(again.size() == rows.size(), "rows written back were lost");
    for (qsizetype i = 0; i < again.size(); ++i)
        FUZZ_CHECK(sameRow(again.at(i), rows.at(i)), "a row written back reads otherwise");
    return 0;
}
