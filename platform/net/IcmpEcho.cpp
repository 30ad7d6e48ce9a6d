/*
 * Sends one ICMP echo request to a dotted IPv4 address and reports the matching echo reply or ICMP
 * error. send does this blocking, polling the socket until the timeout. start does it on the event
 * loop: a socket notifier calls readReady, a single-shot timer covers the timeout, and finish
 * frees the state and emits finished. Both paths share openSocket, sendRequest and drain, and
 * drain relies on matchReply to pick our packet out of whatever arrives. The identifier, the
 * sequence counter and the count of sent requests are process-wide and shared by every instance.
 */
#include "platform/net/IcmpEcho.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

namespace platform::net {

namespace {

constexpr quint8 IcmpEchoReply = 0;
constexpr quint8 IcmpDestUnreachable = 3;
constexpr quint8 IcmpEchoRequest = 8;
constexpr quint8 IcmpTimeExceeded = 11;
constexpr int IcmpHeader = 8;

// Counts requests fully handed to the system, over all instances and both paths.
int& sentCounter() {
    static int n = 0;
    return n;
}

quint16 nextSequence() {
    static quint16 seq = 0;
    // The first value is 1; after 65535 it wraps to 0.
    return ++seq;
}

quint16 processIdentifier() {
    // Computed once from the process id and reused for every request of the process.
    static const quint16 id = quint16((getpid() * 2654435761u) >> 16);
    return id;
}

quint16 read16(const QByteArray& b, int at) {
    // Big-endian, as ICMP fields travel on the wire.
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

quint32 readAddress(const QByteArray& b, int at) {
    quint32 a = 0;
    // A raw memory copy, so the result compares directly with network-order addresses.
    memcpy(&a, b.constData() + at, 4);
    return a;
}

quint16 checksum(const QByteArray& data) {
    quint32 sum = 0;
    const int n = int(data.size());
    for (int i = 0; i + 1 < n; i += 2)
        sum += quint32((quint8(data.at(i)) << 8) | quint8(data.at(i + 1)));
    if (n % 2)
        sum += quint32(quint8(data.at(n - 1)) << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

// The address as the echo service reports it: the four bytes in wire order, read little-endian.
quint32 reportedAddress(quint32 networkOrder) {
    const auto* b = reinterpret_cast<const quint8*>(&networkOrder);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

qint32 unreachableStatus(quint8 code) {
    switch (code) {
    case 0:
        return EchoDestNetUnreachable;
    case 2:
        return EchoDestProtUnreachable;
    case 3:
        return EchoDestPortUnreachable;
    default:
        // Codes other than network, protocol and port unreachable all count as host unreachable.
        return EchoDestHostUnreachable;
    }
}

struct Socket {
    int fd = -1;
    bool raw = false;
};

Socket openSocket(int ttl = 0) {
    Socket s;
    // Tries an unprivileged ICMP datagram socket first and falls back to a raw socket when the
    // system refuses it. The raw flag tells later code that received packets carry the IP header.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        s = {fd, false};
    } else {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0)
            return {};
        s = {fd, true};
    }
    // A ttl of 0 or less keeps the system default. When a given ttl cannot be set, the socket is
    // closed instead of sending with another one.
    if (ttl > 0 && ::setsockopt(s.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof(ttl)) != 0) {
        ::close(s.fd);
        return {};
    }
    return s;
}

bool sendRequest(const Socket& s, quint32 target, quint16 id, quint16 seq,
                 const QByteArray& payload) {
    const QByteArray packet = IcmpEcho::buildRequest(id, seq, payload);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = target;
    const ssize_t n = ::sendto(s.fd, packet.constData(), size_t(packet.size()), 0,
                               reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    // A partial send counts as failure and is not counted.
    if (n != packet.size())
        return false;
    ++sentCounter();
    return true;
}

// Reads every waiting packet; the status of ours, or NotOurs when none was.
qint32 drain(const Socket& s, quint32 target, quint16 id, quint16 seq, EchoReply* reply) {
    char buffer[2048];
    // The socket is non-blocking, so the loop ends once recvfrom reports nothing left, or any
    // other error. Packets that are not ours are read and dropped on the way.
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof(from);
        const ssize_t n = ::recvfrom(s.fd, buffer, sizeof(buffer), 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return IcmpEcho::NotOurs;
        }
        const qint32 status = IcmpEcho::matchReply(
            QByteArray(buffer, int(n)), s.raw, from.sin_addr.s_addr, target, id, s.raw, seq, reply);
        if (status != IcmpEcho::NotOurs)
            return status;
    }
}

} // namespace

// State of the one asynchronous request in flight, held in m_pending from start until finish.
struct IcmpEcho::Pending {
    Socket socket;
    quint32 target = 0;
    quint16 id = 0;
    quint16 seq = 0;
    QElapsedTimer clock;
    EchoReply reply;
};

IcmpEcho::IcmpEcho(QObject* parent) : QObject(parent) {
    // Registered so that EchoReply can be carried through queued connections of finished.
    qRegisterMetaType<platform::net::EchoReply>();
}

IcmpEcho::~IcmpEcho() {
    // The notifier and timer are children of this object and are destroyed with it.
    if (m_pending && m_pending->socket.fd >= 0)
        ::close(m_pending->socket.fd);
}

int IcmpEcho::echoesSent() {
    return sentCounter();
}

bool IcmpEcho::parseAddress(const QString& text, quint32* networkOrder) {
    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = dotted.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    quint32 value = 0;
    quint8 bytes[4];
    for (int i = 0; i < 4; ++i) {
        const int part = m.captured(i + 1).toInt();
        if (part > 255)
            return false;
        bytes[i] = quint8(part);
    }
    memcpy(&value, bytes, 4);
    // The broadcast address is the "no address" answer of the classic parser.
    if (value == 0xFFFFFFFFu)
        return false;
    if (networkOrder)
        *networkOrder = value;
    return true;
}

QByteArray IcmpEcho::buildRequest(quint16 id, quint16 seq, const QByteArray& payload) {
    // Type 8 and code 0, with identifier and sequence big-endian in bytes 4 to 7. The checksum is
    // computed while its own bytes are still zero, then written into bytes 2 and 3.
    QByteArray p(IcmpHeader, '\0');
    p[0] = char(IcmpEchoRequest);
    p[4] = char(id >> 8);
    p[5] = char(id & 0xFF);
    p[6] = char(seq >> 8);
    p[7] = char(seq & 0xFF);
    p += payload;
    const quint16 sum = checksum(p);
    p[2] = char(sum >> 8);
    p[3] = char(sum & 0xFF);
    return p;
}

qint32 IcmpEcho::matchReply(const QByteArray& packet, bool withIpHeader, quint32 from,
                            quint32 target, quint16 id, bool checkId, quint16 seq,
                            EchoReply* reply) {
    QByteArray icmp = packet;
    if (withIpHeader) {
        if (packet.size() < 20)
            return NotOurs;
        // IHL counts 32-bit words. A header under 20 bytes, or a packet too short for the header
        // plus the ICMP header, is not ours.
        const int ihl = (quint8(packet.at(0)) & 0x0F) * 4;
        if (ihl < 20 || packet.size() < ihl + IcmpHeader)
            return NotOurs;
        icmp = packet.mid(ihl);
    }
    if (icmp.size() < IcmpHeader)
        return NotOurs;
    const quint8 type = quint8(icmp.at(0));
    const quint8 code = quint8(icmp.at(1));

    if (type == IcmpEchoReply) {
        // A reply must come from the target and carry our sequence; the identifier is checked only
        // when checkId is set.
        if (from != target || read16(icmp, 6) != seq || (checkId && read16(icmp, 4) != id))
            return NotOurs;
        if (reply) {
            reply->address = reportedAddress(from);
            reply->status = EchoSuccess;
            reply->data = icmp.mid(IcmpHeader);
            reply->dataSize = quint16(reply->data.size());
        }
        return EchoSuccess;
    }

    if (type == IcmpDestUnreachable || type == IcmpTimeExceeded) {
        // The error quotes our request: its IP header, then the first 8 bytes of our ICMP.
        const QByteArray quoted = icmp.mid(IcmpHeader);
        if (quoted.size() < 20)
            return NotOurs;
        const int ihl = (quint8(quoted.at(0)) & 0x0F) * 4;
        if (ihl < 20 || quoted.size() < ihl + IcmpHeader)
            return NotOurs;
        const QByteArray original = quoted.mid(ihl, IcmpHeader);
        // Offset 16 of the quoted IP header is its destination, which must be our target, and the
        // quoted ICMP must be our echo request.
        if (readAddress(quoted, 16) != target || quint8(original.at(0)) != IcmpEchoRequest ||
            read16(original, 6) != seq || (checkId && read16(original, 4) != id))
            return NotOurs;
        const qint32 status =
            type == IcmpTimeExceeded ? qint32(EchoTtlExpired) : unreachableStatus(code);
        if (reply) {
            // The reported address is the sender of the error, such as a router on the way, not
            // the target.
            reply->address = reportedAddress(from);
            reply->status = status;
            reply->data.clear();
            reply->dataSize = 0;
        }
        return status;
    }
    return NotOurs;
}

bool IcmpEcho::canOpen() {
    // Opens and closes a socket the way send would, without a ttl, to learn whether echoes can be
    // sent at all.
    const Socket s = openSocket();
    if (s.fd < 0)
        return false;
    ::close(s.fd);
    return true;
}

qint32 IcmpEcho::send(const QString& address, const QByteArray& payload, int timeoutMs,
                      EchoReply* out, int ttl) {
    EchoReply scratch;
    // Without out, a local reply takes the details and only the status comes back.
    EchoReply& reply = out ? *out : scratch;
    reply = EchoReply{};
    quint32 target = 0;
    if (!parseAddress(address, &target)) {
        reply.status = EchoBadAddress;
        return EchoBadAddress;
    }
    const Socket s = openSocket(ttl);
    if (s.fd < 0) {
        reply.status = EchoGeneralFailure;
        return EchoGeneralFailure;
    }
    const quint16 id = processIdentifier();
    const quint16 seq = nextSequence();
    QElapsedTimer clock;
    clock.start();
    qint32 status = EchoTimedOut;
    if (!sendRequest(s, target, id, seq, payload)) {
        status = EchoGeneralFailure;
    } else {
        for (;;) {
            // The time left is recomputed on each pass, so packets that are not ours do not extend
            // the overall timeout.
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0)
                break;
            pollfd p{s.fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            // A poll error other than an interruption ends the wait like the timeout, leaving the
            // status EchoTimedOut.
            if (ready <= 0)
                break;
            const qint32 got = drain(s, target, id, seq, &reply);
            if (got != NotOurs) {
                status = got;
                break;
            }
        }
    }
    ::close(s.fd);
    reply.status = status;
    // Measured from just before the send, so it includes the wait; a bad address returns earlier,
    // with roundTripMs left at 0.
    reply.roundTripMs = quint32(clock.elapsed());
    if (status == EchoTimedOut || status == EchoGeneralFailure)
        reply.address = 0;
    return status;
}

bool IcmpEcho::start(const QString& address, const QByteArray& payload, int timeoutMs, int ttl) {
    // Only one asynchronous request per object can run at a time.
    if (m_running)
        return false;
    m_running = true;
    m_pending = std::make_unique<Pending>();
    m_pending->clock.start();
    quint32 target = 0;
    if (!parseAddress(address, &target)) {
        // Failures are reported through a zero-delay timer, so finished always arrives from the
        // event loop after start has returned true.
        QTimer::singleShot(0, this, [this] { finish(EchoBadAddress); });
        return true;
    }
    m_pending->target = target;
    m_pending->socket = openSocket(ttl);
    m_pending->id = processIdentifier();
    m_pending->seq = nextSequence();
    if (m_pending->socket.fd < 0 ||
        !sendRequest(m_pending->socket, target, m_pending->id, m_pending->seq, payload)) {
        QTimer::singleShot(0, this, [this] { finish(EchoGeneralFailure); });
        return true;
    }
    m_notifier = new QSocketNotifier(m_pending->socket.fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &IcmpEcho::readReady);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { finish(EchoTimedOut); });
    // A negative timeout is taken as 0, so it expires on the next pass of the event loop.
    m_timer->start(std::max(0, timeoutMs));
    return true;
}

void IcmpEcho::readReady() {
    // A notifier activation queued before finish finds no state and does nothing.
    if (!m_pending)
        return;
    const qint32 got = drain(m_pending->socket, m_pending->target, m_pending->id, m_pending->seq,
                             &m_pending->reply);
    if (got != NotOurs)
        finish(got);
}

void IcmpEcho::finish(qint32 status) {
    if (!m_pending)
        return;
    // In the failure paths of start neither object was created, and deleting null does nothing.
    delete m_notifier.data();
    delete m_timer.data();
    if (m_pending->socket.fd >= 0)
        ::close(m_pending->socket.fd);
    EchoReply reply = m_pending->reply;
    reply.status = status;
    reply.roundTripMs = quint32(m_pending->clock.elapsed());
    if (status == EchoTimedOut || status == EchoGeneralFailure || status == EchoBadAddress)
        reply.address = 0;
    // The state is cleared and m_running reset before the signal, so a slot on finished may call
    // start again at once.
    m_pending.reset();
    m_running = false;
    Q_EMIT finished(status, reply);
}

} // namespace platform::net
