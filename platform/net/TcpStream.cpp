/*
 * Drives one non-blocking TCP socket through its life. connectToHost resolves the host or queues a
 * literal address, tryNextAddress walks the address list with one socket per address, and
 * connectDone picks up an asynchronous connect before startConnected installs the read notifier.
 * read and write use the descriptor directly; write keeps what send did not take in m_out, and
 * writable drains it. Ends found during I/O are recorded by end() and announced later, queued or
 * after the outermost readyRead handler. m_attempt numbers each attempt, so lookups and queued
 * calls of an abandoned one do nothing.
 */
#include "platform/net/TcpStream.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostInfo>
#include <QSocketNotifier>

namespace platform::net {

namespace {

// False for an address that is neither IPv4 nor IPv6, such as a null one; callers skip it.
// QHostAddress gives IPv4 in host order, hence htonl. A scope that is not a number becomes 0
// through toUInt.
bool toSockaddr(const QHostAddress& address, quint16 port, sockaddr_storage& out,
                socklen_t& length) {
    std::memset(&out, 0, sizeof out);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&out);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
        return true;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

void noDelay(int fd) {
    // One small frame is under way at a time: Nagle's delay would hold each one back until the
    // peer's delayed acknowledgement.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// An interrupted call counts as "nothing done yet", the same as a full or empty buffer.
bool retryLater(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

TcpStream::TcpStream(QObject* parent) : QObject(parent) {}

// Clearing the flag tells a readable() still on the stack that the stream died inside its
// readyRead handler, so it touches no member afterwards.
TcpStream::~TcpStream() {
    if (m_alive)
        *m_alive = false;
    close();
}

// Accepts only an open stream socket, which it makes non-blocking. Any other descriptor is closed,
// and the error falls back to ENOTSOCK when errno is 0. An adopted socket is connected at once and
// gets no connected() signal.
bool TcpStream::adopt(qintptr descriptor) {
    close();
    const int fd = int(descriptor);
    int type = 0;
    socklen_t length = sizeof type;
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
        type != SOCK_STREAM || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        m_error = qt_error_string(errno ? errno : ENOTSOCK);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    noDelay(fd);
    startConnected(fd);
    return true;
}

// close() bumps m_attempt before the new number is captured. Callbacks from an earlier attempt
// therefore see a different number and return.
void TcpStream::connectToHost(const QString& host, quint16 port, const QHostAddress& local) {
    close();
    m_state = State::Connecting;
    m_port = port;
    m_local = local;
    m_error.clear();
    m_errno = 0;
    m_lastErrno = 0;
    const quint64 attempt = m_attempt;
    QHostAddress address;
    if (address.setAddress(host)) {
        m_addresses = {address};
        // From the event loop, as a looked-up name would be.
        QMetaObject::invokeMethod(
            this,
            [this, attempt] {
                if (attempt == m_attempt)
                    tryNextAddress();
            },
            Qt::QueuedConnection);
        return;
    }
    // The lookup id is kept so that close() can abort the lookup.
    m_lookupId = QHostInfo::lookupHost(host, this, [this, attempt](const QHostInfo& info) {
        if (attempt == m_attempt) {
            m_lookupId = -1;
            lookedUp(info);
        }
    });
}

void TcpStream::lookedUp(const QHostInfo& info) {
    // A failed name lookup reports system error 0.
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        fail(info.errorString(), 0);
        return;
    }
    m_addresses = info.addresses();
    tryNextAddress();
}

// Runs only from the event loop (queued call, lookup answer, connectDone), so it may emit signals
// directly. Each address leaves the list when tried, and a skipped one leaves its reason in
// m_lastErrno. The loop returns on an immediate connect or on one in progress.
void TcpStream::tryNextAddress() {
    m_state = State::Connecting;
    while (!m_addresses.isEmpty()) {
        const QHostAddress address = m_addresses.takeFirst();
        sockaddr_storage target{};
        socklen_t targetLength = 0;
        if (!toSockaddr(address, m_port, target, targetLength))
            continue;
        // A local address of the other family cannot be bound: that target is skipped with
        // EAFNOSUPPORT.
        if (!m_local.isNull() && m_local.protocol() != address.protocol()) {
            m_lastErrno = EAFNOSUPPORT;
            continue;
        }
        const int fd =
            ::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) {
            m_lastErrno = errno;
            continue;
        }
        if (!m_local.isNull()) {
            sockaddr_storage from{};
            socklen_t fromLength = 0;
            if (!toSockaddr(m_local, 0, from, fromLength) ||
                ::bind(fd, reinterpret_cast<sockaddr*>(&from), fromLength) != 0) {
                // Every other address would fail the same way.
                m_lastErrno = errno;
                ::close(fd);
                break;
            }
        }
        noDelay(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&target), targetLength) == 0) {
            startConnected(fd);
            emit connected();
            return;
        }
        // The write notifier fires once the connect has an outcome, which connectDone then reads.
        if (errno == EINPROGRESS) {
            m_fd = fd;
            m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
            connect(m_writeNotifier, &QSocketNotifier::activated, this, &TcpStream::connectDone);
            return;
        }
        m_lastErrno = errno;
        ::close(fd);
    }
    // EHOSTUNREACH covers a list that yielded no error number, for example one holding only
    // addresses toSockaddr rejects.
    const int error = m_lastErrno ? m_lastErrno : EHOSTUNREACH;
    fail(qt_error_string(error), error);
}

// SO_ERROR holds the connect result. On failure the descriptor is closed and the next address is
// tried, so one refused address does not end the attempt.
void TcpStream::connectDone() {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    const int fd = m_fd;
    dropNotifiers();
    if (error != 0) {
        m_lastErrno = error;
        closeDescriptor();
        tryNextAddress();
        return;
    }
    m_fd = -1;
    startConnected(fd);
    emit connected();
}

void TcpStream::startConnected(int fd) {
    m_fd = fd;
    m_state = State::Connected;
    m_error.clear();
    m_errno = 0;
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TcpStream::readable);
}

QHostAddress TcpStream::peerAddress() const {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (m_fd < 0 || ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr*>(&peer));
}

// m_readAsked is set even when nothing can be read, so readable() does not silence the notifier of
// an owner that did try. A notifier silenced earlier is enabled again here.
qsizetype TcpStream::read(char* data, qsizetype size) {
    m_readAsked = true;
    if (m_state != State::Connected || size <= 0)
        return 0;
    if (m_readNotifier && !m_readNotifier->isEnabled())
        m_readNotifier->setEnabled(true);
    const ssize_t got = ::recv(m_fd, data, size_t(size), 0);
    if (got > 0)
        return got;
    // recv returning 0 means the peer closed; a reset counts as a close too.
    if (got == 0)
        end(End::PeerClosed, 0);
    else if (!retryLater(errno))
        end(errno == ECONNRESET ? End::PeerClosed : End::Failed, errno);
    return 0;
}

// Sends directly only when nothing is queued, which keeps the byte order. For example, if send
// takes 4 of 10 bytes, the other 6 go to m_out and a write notifier is created to send them later.
bool TcpStream::write(QByteArrayView bytes) {
    if (m_state != State::Connected)
        return false;
    if (bytesToWrite() == 0) {
        const qsizetype sent = sendSome(bytes.data(), bytes.size());
        if (sent < 0)
            return false;
        bytes = bytes.sliced(sent);
        if (bytes.isEmpty())
            return true;
    }
    m_out.append(bytes.data(), bytes.size());
    if (!m_writeNotifier) {
        m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &TcpStream::writable);
    }
    return true;
}

// MSG_NOSIGNAL turns a closed peer into EPIPE rather than SIGPIPE. Returns 0 when the buffer is
// full, and -1 once end() has run.
qsizetype TcpStream::sendSome(const char* data, qsizetype size) {
    const ssize_t sent = ::send(m_fd, data, size_t(size), MSG_NOSIGNAL);
    if (sent >= 0)
        return sent;
    if (retryLater(errno))
        return 0;
    end(errno == EPIPE || errno == ECONNRESET ? End::PeerClosed : End::Failed, errno);
    return -1;
}

// A -1 from sendSome means end() has already cleared the buffer. Otherwise m_outStart advances
// past the sent bytes instead of moving the rest. An empty queue resets the buffer and drops the
// notifier so that an idle socket causes no wakeups.
void TcpStream::writable() {
    const qsizetype sent = sendSome(m_out.constData() + m_outStart, bytesToWrite());
    if (sent < 0)
        return;
    m_outStart += sent;
    if (bytesToWrite() > 0)
        return;
    m_out.clear();
    m_outStart = 0;
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(false);
        m_writeNotifier->deleteLater();
        m_writeNotifier = nullptr;
    }
}

// Nested runs chain their flags through m_alive. A handler that destroys the stream clears every
// frame's flag, and each frame then returns without touching members.
void TcpStream::readable() {
    // A flag on the stack rather than a QPointer: this runs for every frame.
    bool alive = true;
    bool* const outer = std::exchange(m_alive, &alive);
    ++m_handling;
    m_readAsked = false;
    emit readyRead();
    if (!alive) {
        if (outer)
            *outer = false;
        return;
    }
    m_alive = outer;
    // Nobody read: the notifier would only raise the same news again and again.
    if (!m_readAsked && m_readNotifier)
        m_readNotifier->setEnabled(false);
    // Only the outermost handler announces an end that was found during the handlers.
    if (--m_handling == 0)
        announceEnd();
}

// Without a running handler the end is announced through a queued call, never from inside read or
// write.
void TcpStream::end(End how, int error) {
    closeDescriptor();
    m_error = how == End::PeerClosed ? QStringLiteral("The remote host closed the connection")
                                     : qt_error_string(error);
    m_errno = how == End::PeerClosed ? 0 : error;
    m_ending = how;
    // Told once the call that found it has returned.
    if (m_handling == 0)
        QMetaObject::invokeMethod(this, &TcpStream::announceEnd, Qt::QueuedConnection);
}

// exchange makes each end announced at most once. A queued call finds None after close() has
// cleared the end, and so emits nothing.
void TcpStream::announceEnd() {
    const End how = std::exchange(m_ending, End::None);
    if (how == End::PeerClosed)
        emit disconnected();
    else if (how == End::Failed)
        emit errorOccurred();
}

// Callers run from the event loop, so errorOccurred is emitted directly.
void TcpStream::fail(const QString& why, int error) {
    closeDescriptor();
    m_addresses.clear();
    m_error = why;
    m_errno = error;
    emit errorOccurred();
}

// Bumping m_attempt disables pending queued calls and lookup answers. The queued bytes get one
// send without waiting, with the result ignored. Clearing m_ending keeps a queued announcement
// silent.
void TcpStream::close() {
    ++m_attempt;
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_state == State::Connected && bytesToWrite() > 0)
        ::send(m_fd, m_out.constData() + m_outStart, size_t(bytesToWrite()),
               MSG_NOSIGNAL | MSG_DONTWAIT);
    closeDescriptor();
    m_addresses.clear();
    m_ending = End::None;
}

// Leaves m_error and m_errno as they are, so errorString() still tells why after the close.
void TcpStream::closeDescriptor() {
    dropNotifiers();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_state = State::Unconnected;
    m_out.clear();
    m_outStart = 0;
}

void TcpStream::dropNotifiers() {
    // They may be the ones whose signal runs now: they go once it is over.
    for (QPointer<QSocketNotifier>* notifier : {&m_readNotifier, &m_writeNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
        }
        *notifier = nullptr;
    }
}

} // namespace platform::net
