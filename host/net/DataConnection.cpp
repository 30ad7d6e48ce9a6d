/*
 * Downloads one HTTP resource per transfer over a TCP socket, either directly or through a SOCKS4,
 * SOCKS5 or HTTP proxy, into a file, a memory buffer or a stream of signals. FetchURL connects,
 * blocking up to the connect time-out, then routes socket notifications through ProcessMessage. A
 * writable socket sends the proxy handshake or the GET request, and a readable one feeds the
 * handshake reader or the body reader. Status codes 200, 206 and 301/302 decide how the body is
 * stored or whether a new leg starts. After each signal, m_transfer, the socket and a QPointer to
 * this object are checked, since a handler may delete this object or start another transfer.
 */
#include "host/net/DataConnection.h"

#include "host/net/mdlDataConnection.h"

#include <sys/socket.h>

#include <cstring>
#include <limits>

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>

namespace ardovan {

namespace {

// A reply header longer than this is not a header; stop before it eats the memory.
constexpr qsizetype MaxHeaderBytes = 256 * 1024;

// The leading number of a text, read as far as it forms one (blanks before it skipped).
qint64 leadingNumber(const QByteArray& text) {
    // Trimmed first, so " -12ab" gives -12; the sign is taken once, digits run until the first
    // non-digit, and "abc" or "" give 0.
    const QByteArray t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        negative = t[i] == '-';
        ++i;
    }
    qint64 value = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        // Stops before value * 10 + 9 could pass the qint64 maximum, keeping the digits read so
        // far.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        value = value * 10 + (t[i] - '0');
    }
    return negative ? -value : value;
}

// CR, LF or any other control character would let a value end the request line or add headers.
bool hasControlCharacter(const QString& text) {
    // Codes below 0x20, such as tab, CR and LF, count, as does DEL; everything above, non-ASCII
    // included, does not.
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// "scheme://..." as opposed to a path, which may carry "://" in its query ("/go?to=http://x").
bool hasScheme(const QString& location) {
    const qsizetype sep = location.indexOf(QLatin1String("://"));
    if (sep < 1 || !location.at(0).isLetter())
        return false;
    for (qsizetype i = 1; i < sep; ++i) {
        const QChar c = location.at(i);
        if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
              c == QLatin1Char('.')))
            return false;
    }
    return true;
}

struct HostPort {
    QString host;
    int port = 0;
    bool ok = false;
};

// Host and port of an absolute http URL ("http://host[:port]/..."), host in lower case.
HostPort splitHttpUrl(const QString& url) {
    HostPort out;
    const QString s = url.toLower() + QLatin1Char('/');
    const qsizetype scheme = s.indexOf(QLatin1String("://"));
    // Only plain http is accepted; any other scheme gives ok false.
    if (scheme < 0 || s.left(scheme) != QLatin1String("http"))
        return out;
    const qsizetype start = scheme + 3;
    const qsizetype slash = s.indexOf(QLatin1Char('/'), start);
    QString host = s.mid(start, slash - start);
    int port = 80;
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const qint64 value = leadingNumber(host.mid(colon + 1).toLatin1());
        if (value <= 0 || value > 65535)
            return out;
        port = int(value);
        host = host.left(colon);
    }
    // The control character check covers the whole URL, because the URL itself later goes into the
    // request line.
    if (host.isEmpty() || hasControlCharacter(url))
        return out;
    out.host = host;
    out.port = port;
    out.ok = true;
    return out;
}

// A dotted address as it stands, else the first address a name lookup gives (IPv4 first,
// which is all a SOCKS4 request can carry).
QHostAddress resolveHost(const QString& host) {
    QHostAddress address;
    // setAddress succeeds only for a literal address, which then needs no lookup.
    if (address.setAddress(host))
        return address;
    if (host.isEmpty())
        return {};
    // Blocking lookup: the caller waits until the system resolver answers.
    const QList<QHostAddress> found = QHostInfo::fromName(host).addresses();
    for (const QHostAddress& a : found) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    }
    return found.isEmpty() ? QHostAddress() : found.first();
}

bool ipv4Bytes(const QString& host, QByteArray& out) {
    const QHostAddress address = resolveHost(host);
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok)
        return false;
    out.append(char(v4 >> 24)).append(char(v4 >> 16)).append(char(v4 >> 8)).append(char(v4));
    return true;
}

} // namespace

DataConnection::DataConnection(QObject* parent) : QObject(parent) {
    // The buffer starts as one zero byte with nothing used.
    ClearBuffer();
}

DataConnection::~DataConnection() {
    // The file is closed first, which also writes any bytes still kept back, before the socket
    // goes.
    closeFile();
    dropSocket();
}

void DataConnection::setPacketSize(int v) {
    // Zero or negative sizes are ignored, so readBody always advances by at least one byte per
    // piece.
    if (v > 0)
        m_packetSize = v;
}

qint64 DataConnection::RealReceivedBytes() const {
    // With resume, counting starts at the resume offset: after resuming at 5000 with 8000 counted,
    // 3000 bytes came in this transfer.
    return m_useResume ? m_receivedBytes - m_resumeFrom : m_receivedBytes;
}

void DataConnection::FetchURLString(const QString& url) {
    const HostPort target = splitHttpUrl(url);
    // A bad URL fails before any state changes, so the previous URL, host and port stay as they
    // were.
    if (!target.ok) {
        Q_EMIT DownloadFailed(BadUrl, m_id);
        return;
    }
    m_url = url;
    m_hostname = target.host;
    m_port = target.port;
    FetchURL();
}

void DataConnection::resetTransfer() {
    // The bump invalidates the transfer number that any loop still on the stack captured, so its
    // stillRunning check ends it.
    ++m_transfer;
    m_closed = false;
    m_inHeader = true;
    m_header.clear();
    m_handshakeDone = false;
    m_handshakeReply.clear();
    m_receivedBytes = 0;
    m_downloadLength = -1;
    m_socksStep = 0;
    m_httpReply = 0;
    m_aborted = false;
    ClearBuffer();
}

void DataConnection::FetchURL() {
    // Only the call that follows a redirect sees the flag: a leg that fails must not make the
    // caller's next transfer pass for a redirect (no file opened, no Connected).
    const bool redirect = m_redirecting;
    m_redirecting = false;
    resetTransfer();
    // A resume offset of 0 turns resume off, so the file is truncated and no Range header is sent.
    if (m_resumeFrom == 0)
        m_useResume = false;
    // A fresh fetch resets the redirect count and ties the HTTP credentials to this host and port;
    // a redirect leg keeps both.
    if (!redirect) {
        m_redirects = 0;
        m_authHost = m_hostname;
        m_authPort = m_port;
    }
    // On a redirect leg, the file opened by the first leg stays open and keeps being written.
    if (m_downloadType == ToFile && !redirect && !openTarget()) {
        fail(FileFailed);
        return;
    }
    // Any earlier socket is dropped first, so its notifications can no longer reach this object.
    dropSocket();
    m_isConnected = false;

    const bool viaProxy = m_proxyType != Direct;
    QTcpSocket* socket =
        viaProxy ? connectSocket(m_proxyHostname, m_proxyPort) : connectSocket(m_hostname, m_port);
    if (!socket) {
        fail(viaProxy ? ProxyUnreachable : HostUnreachable);
        return;
    }
    attachSocket(socket);
    m_isConnected = true;
    // The socket is writable now; like any other notification, that arrives from the event
    // loop, after the caller has seen Connected.
    QTimer::singleShot(0, this, [this, s = QPointer<QTcpSocket>(socket)] {
        if (s && s == m_socket)
            ProcessMessage(2);
    });
    // Connected is emitted once per fetch, not again for each redirect leg.
    if (!redirect)
        Q_EMIT Connected(m_id);
}

bool DataConnection::openTarget() {
    closeFile();
    if (m_useTempFile) {
        // Created exclusively under a random name, so nothing can be waiting there for us.
        auto temp =
            std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/XXXXXXXX.tmp"));
        // Kept after closing, so the downloaded file outlives this object, and m_filename tells
        // the caller where it is.
        temp->setAutoRemove(false);
        if (!temp->open())
            return false;
        m_filename = temp->fileName();
        m_file = std::move(temp);
        return true;
    }
    if (m_filename.isEmpty())
        return false;
    auto file = std::make_unique<QFile>(m_filename);
    const QIODevice::OpenMode mode =
        m_useResume ? QIODevice::ReadWrite : (QIODevice::WriteOnly | QIODevice::Truncate);
    if (!file->open(mode))
        return false;
    m_file = std::move(file);
    return true;
}

QTcpSocket* DataConnection::connectSocket(const QString& host, int port) {
    // Out-of-range ports and unresolvable hosts give null without creating a socket; the caller
    // then reports which end was unreachable.
    if (port < 1 || port > 65535)
        return nullptr;
    const QHostAddress address = resolveHost(host);
    if (address.isNull())
        return nullptr;
    auto* socket = new QTcpSocket(this);
    socket->connectToHost(address, quint16(port));
    // Blocks the caller for up to m_connectTimeoutMs.
    if (!socket->waitForConnected(m_connectTimeoutMs)) {
        socket->abort();
        delete socket;
        return nullptr;
    }
    // Closing resets the connection instead of lingering over unsent data.
    const linger off{1, 0};
    linger check{};
    socklen_t size = sizeof(check);
    const int fd = int(socket->socketDescriptor());
    // If setting SO_LINGER or reading it back fails, the socket is given up and the connect counts
    // as failed.
    if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof(off)) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_LINGER, &check, &size) != 0) {
        socket->abort();
        delete socket;
        return nullptr;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A peer faster than the reader must wait in the system's buffers, not grow ours without
    // end (every new stretch of an ever larger buffer is fresh memory, page by page).
    socket->setReadBufferSize(ReadBufferBytes);
    return socket;
}

void DataConnection::attachSocket(QTcpSocket* socket) {
    m_socket = socket;
    m_socketHandle = socket->socketDescriptor();
    // Each handler compares its own socket with m_socket, so events from a socket that was dropped
    // or replaced are ignored; code 1 means readable and 32 means closed by the peer.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == m_socket)
            ProcessMessage(1);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket == m_socket)
            ProcessMessage(32);
    });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
                // An orderly close (or a reset, which Qt reports the same way) ends the
                // transfer through the close notification; anything else is a lost connection.
                if (socket == m_socket && error != QAbstractSocket::RemoteHostClosedError)
                    closeTransfer(true, true);
            });
}

void DataConnection::dropSocket() {
    if (!m_socket)
        return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    // Disconnecting every signal first stops late notifications from reaching this object.
    disconnect(socket, nullptr, this, nullptr);
    // We may be inside one of its signals: delete it only from the event loop.
    socket->setParent(nullptr);
    socket->abort();
    socket->deleteLater();
}

void DataConnection::closeFile() {
    // Flushed before closing, so bytes already counted in BytesReceived reach the file.
    flushPending();
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

void DataConnection::ProcessMessage(int event) {
    // Event codes as attachSocket and FetchURL send them: 2 writable, 1 readable, 32 closed by the
    // peer.
    switch (event) {
    case 2:
        if (m_isConnected)
            onWritable();
        break;
    case 1:
        if (m_isConnected)
            onReadable();
        break;
    case 32:
        // A peer close first reads whatever the socket still holds, then ends the transfer.
        closeTransfer(true, false);
        break;
    default:
        break;
    }
}

DataConnection::Step DataConnection::onWritable() {
    // Until a SOCKS handshake completes, both directions belong to it; an HTTP proxy or a direct
    // connection goes straight to the request.
    if ((m_proxyType == Socks4 || m_proxyType == Socks5) && !m_handshakeDone)
        return sendHandshake();
    return sendRequest();
}

DataConnection::Step DataConnection::onReadable() {
    if ((m_proxyType == Socks4 || m_proxyType == Socks5) && !m_handshakeDone)
        return readHandshake();
    return readBody();
}

bool DataConnection::sendBytes(const QByteArray& bytes) {
    // A partial write counts as a failure.
    if (!m_socket || m_socket->write(bytes) != bytes.size())
        return false;
    m_socket->flush();
    return true;
}

DataConnection::Step DataConnection::sendHandshake() {
    QByteArray message;
    const auto portPair = [this] {
        QByteArray p;
        // Port in network order: 8080 gives 31 and 144.
        p.append(char((m_port / 256) & 0xff)).append(char(m_port % 256));
        return p;
    };
    if (m_proxyType == Socks4) {
        // SOCKS4 CONNECT: version 4, command 1, the port, then four IPv4 address bytes.
        message.append(char(4)).append(char(1)).append(portPair());
        if (m_proxyUseRemoteDns) {
            message.append(char(0)).append(char(0)).append(char(0)).append(char(1));
        } else if (!ipv4Bytes(m_hostname, message)) {
            return fail(ProxyUnreachable);
        }
        message.append(m_proxyUsername.toUtf8()).append(char(0));
        if (m_proxyUseRemoteDns)
            message.append(m_hostname.toUtf8()).append(char(0));
    } else {
        const bool withLogin = m_proxyAuthentication == 2;
        // Step 0 is the greeting: with authentication 0 only method 0 is offered; otherwise the
        // configured method and method 0 are offered.
        if (m_socksStep == 0) {
            if (m_proxyAuthentication == 0)
                message.append(char(5)).append(char(1)).append(char(0));
            else
                message.append(char(5))
                    .append(char(2))
                    .append(char(m_proxyAuthentication))
                    .append(char(0));
        } else if (m_socksStep == 1 && withLogin) {
            // Step 1 with method 2 is the username/password exchange: version 1, then each field
            // with a one-byte length, hence the 255-byte limit.
            const QByteArray user = m_proxyUsername.toUtf8();
            const QByteArray pass = m_proxyPassword.toUtf8();
            if (user.size() > 255 || pass.size() > 255)
                return fail(ProxyUnreachable);
            message.append(char(1)).append(char(user.size())).append(user);
            message.append(char(pass.size())).append(pass);
        } else {
            // Otherwise this is the CONNECT request: version 5, command 1, reserved 0, then
            // address type 3 with a length-prefixed name, or type 1 with four IPv4 bytes, then the
            // port.
            message.append(char(5)).append(char(1)).append(char(0));
            if (m_proxyUseRemoteDns) {
                const QByteArray host = m_hostname.toUtf8();
                if (host.size() > 255)
                    return fail(ProxyUnreachable);
                message.append(char(3)).append(char(host.size())).append(host);
            } else {
                message.append(char(1));
                if (!ipv4Bytes(m_hostname, message))
                    return fail(ProxyUnreachable);
            }
            message.append(portPair());
        }
    }
    if (!sendBytes(message))
        return fail(ProxyUnreachable);
    return Step::Continue;
}

DataConnection::Step DataConnection::readHandshake() {
    // Each reply is taken whole and no further, so nothing of it is mistaken for the HTTP reply.
    const bool connectReply = m_proxyType == Socks4 ||
                              (m_socksStep == 1 && m_proxyAuthentication == 0) ||
                              (m_socksStep == 2 && m_proxyAuthentication == 2);
    // Reads at most two bytes first; a reply arriving in parts is kept in m_handshakeReply and
    // completed on later readable events.
    if (m_handshakeReply.size() < 2)
        m_handshakeReply += m_socket->read(2 - m_handshakeReply.size());
    if (m_handshakeReply.size() < 2)
        return Step::Continue;
    const auto code = quint8(m_handshakeReply[1]);

    // SOCKS4 grants the request with code 90; any other code is a rejection.
    if (m_proxyType == Socks4) {
        if (code != 90)
            return fail(ProxyRejected);
    } else if (m_socksStep == 0) {
        // In SOCKS5, 255 means the proxy accepted none of the offered methods.
        if (code == 255)
            return fail(ProxyMethodRefused);
        // Only the two methods we know how to speak can go on.
        if (code != 0 && code != 2)
            return fail(ProxyMethodRefused);
        // The chosen method sets the next step: 0 goes straight to CONNECT, 2 goes to the login
        // first.
        m_proxyAuthentication = code;
    } else if (!connectReply) {
        if (code != 0)
            return fail(ProxyLoginRefused);
    } else if (code != 0) {
        return fail(ProxyRejected);
    }

    qsizetype whole = 2;
    if (m_proxyType == Socks4) {
        whole = 8;
    } else if (connectReply) {
        if (m_handshakeReply.size() < 5)
            m_handshakeReply += m_socket->read(5 - m_handshakeReply.size());
        if (m_handshakeReply.size() < 5)
            return Step::Continue;
        // Byte 3 is the bound address type: IPv4 makes a 10-byte reply, IPv6 22 bytes, and a name
        // of length 11 makes 4 + 1 + 11 + 2 = 18.
        switch (quint8(m_handshakeReply[3])) {
        case 1:
            whole = 4 + 4 + 2;
            break;
        case 4:
            whole = 4 + 16 + 2;
            break;
        case 3:
            whole = 4 + 1 + quint8(m_handshakeReply[4]) + 2;
            break;
        default:
            return fail(ProxyRejected);
        }
    }
    if (m_handshakeReply.size() < whole)
        m_handshakeReply += m_socket->read(whole - m_handshakeReply.size());
    if (m_handshakeReply.size() < whole)
        return Step::Continue;

    // Cleared so the next SOCKS5 reply starts again at its first byte.
    m_handshakeReply.clear();
    if (m_proxyType == Socks4 || connectReply)
        m_handshakeDone = true;
    if (m_proxyType == Socks5)
        ++m_socksStep;
    // Sends the next handshake message, or the HTTP request once the handshake is done.
    const Step next = onWritable();
    // A proxy that answered quickly may already have sent the next reply.
    if (next == Step::Continue && m_socket && m_socket->bytesAvailable() > 0)
        return onReadable();
    return next;
}

QByteArray DataConnection::buildRequest() const {
    QByteArray r;
    // The request line carries m_url as stored: the full URL from FetchURLString, or the Location
    // value after a redirect.
    r += "GET " + m_url.toUtf8() + " HTTP/1.0\r\n";
    r += "Accept: */*\r\n";
    r += "User-Agent: Brixel Download Class\r\n";
    r += "Host: " + m_hostname.toUtf8() + "\r\n";
    if (m_useResume)
        r += "Range: bytes=" + QByteArray::number(m_resumeFrom) + "-\r\n";
    if (m_proxyType == HttpProxy)
        r += "Proxy-Connection: Keep-Alive\r\n";
    if (!m_allowCache)
        r += "Pragma: no-cache\r\nCache-Control: no-cache\r\n";
    // Credentials go only to the host and port the fetch started with, so a redirect to another
    // host does not receive them.
    const bool credentialsHere =
        m_hostname.compare(m_authHost, Qt::CaseInsensitive) == 0 && m_port == m_authPort;
    if (m_useHttpAuthorization && (!m_httpUser.isEmpty() || !m_httpPass.isEmpty()) &&
        credentialsHere)
        r += "Authorization: Basic " +
             ToBase64(m_httpUser + QLatin1Char(':') + m_httpPass).toLatin1() + "\r\n";
    r += "\r\n";
    return r;
}

DataConnection::Step DataConnection::sendRequest() {
    // Control characters in the URL or host could end the request line or add headers, so such a
    // request is never sent.
    if (hasControlCharacter(m_url) || hasControlCharacter(m_hostname) || !sendBytes(buildRequest()))
        return fail(SendFailed);
    const QPointer<DataConnection> self(this);
    const quint64 transfer = m_transfer;
    Q_EMIT QuerySent(m_id);
    // A QuerySent handler may have deleted this object or started another fetch; the pointer and
    // transfer number captured before the signal show this.
    return stillRunning(self, transfer) ? Step::Continue : Step::Stop;
}

bool DataConnection::stillRunning(const QPointer<DataConnection>& self, quint64 transfer) {
    // Deletion, a newer transfer, a closed connection or a dropped socket each count as no longer
    // running.
    return self && self->m_transfer == transfer && self->m_isConnected && self->m_socket;
}

DataConnection::Step DataConnection::readBody() {
    const QPointer<DataConnection> self(this);
    const quint64 transfer = m_transfer;
    // A handler may change PacketSize; the pieces of this read keep the size they started with.
    const qint64 packet = m_packetSize;
    for (;;) {
        // All the socket holds, at most ReadBufferBytes: taken whole, it is the socket's own
        // block, handed over without a copy. It stays alive while its pieces are handed on,
        // even if a handler starts another read on this object.
        const QByteArray hold = m_socket->read(m_socket->bytesAvailable());
        const qint64 got = hold.size();
        // Nothing left in the socket: the next readable event resumes the reading.
        if (got <= 0)
            return Step::Continue;
        // Pieces are handed on one by one, each a PacketSize read as the socket would have given
        // it.
        for (qint64 at = 0; at < got; at += packet) {
            if (takePiece(hold.constData() + at, qMin(packet, got - at)) == Step::Stop ||
                !stillRunning(self, transfer))
                return Step::Stop;
        }
        // Gives one file write per socket read: the pieces storeData kept back all lie in `hold`,
        // which is still alive here.
        if (!flushPending())
            return fail(FileFailed);
    }
}

DataConnection::Step DataConnection::takePiece(const char* data, qint64 count) {
    if (!m_inHeader)
        return storeData(data, count);
    // Searching from three bytes before the old end finds a blank line split across pieces, such
    // as "\r\n\r" followed by "\n".
    const qsizetype from = qMax<qsizetype>(0, m_header.size() - 3);
    m_header.append(data, count);
    const qsizetype blank = m_header.indexOf("\r\n\r\n", from);
    if (blank < 0)
        return m_header.size() > MaxHeaderBytes ? fail(BadReply) : Step::Continue;
    // Whatever follows the blank line in this piece is body, stored once the header has been
    // parsed.
    const QByteArray body = m_header.mid(blank + 4);
    m_header.truncate(blank + 4);
    m_inHeader = false;
    // Parsing may fail, start a redirect or have a handler end the transfer; in each case the body
    // of this piece is dropped.
    if (parseReplyHeader(m_header) == Step::Stop)
        return Step::Stop;
    if (body.isEmpty())
        return Step::Continue;
    const Step step = storeData(body.constData(), body.size());
    // What was kept back points into `body`, which goes with this call: write it now. (After a
    // stop the transfer has closed its file, and with it written what was kept back.)
    if (step == Step::Continue && !flushPending())
        return fail(FileFailed);
    return step;
}

bool DataConnection::flushPending() {
    if (m_pendingCount == 0)
        return true;
    const char* data = m_pendingData;
    const qint64 count = m_pendingCount;
    // Cleared before writing, so a failed write leaves nothing kept back to write again.
    m_pendingData = nullptr;
    m_pendingCount = 0;
    // Without a file, the kept-back bytes are discarded and false is returned.
    return m_file && m_file->write(data, count) == count;
}

DataConnection::Step DataConnection::parseReplyHeader(const QByteArray& header) {
    // Redirect state from any earlier reply is cleared before this header is read.
    m_redirecting = false;
    m_location.clear();
    QByteArray text = header;
    // The first line is the status line; the rest are taken one at a time, and lines without a
    // colon are skipped.
    const QByteArray status = mdlDataConnection::TakeLine(text);
    bool lengthRead = false;
    qint64 contentLength = -1;
    while (!text.isEmpty()) {
        const QByteArray line = mdlDataConnection::TakeLine(text);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        // Header names compare case-insensitively; values keep their leading blank, which
        // leadingNumber and trimmed() remove.
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1);
        if (name == "content-length") {
            contentLength = leadingNumber(value);
            lengthRead = true;
            // A negative Content-Length counts as unknown (-1).
            m_downloadLength = contentLength < 0 ? -1 : contentLength;
        } else if (name == "location") {
            m_location = QString::fromUtf8(value).trimmed();
        }
    }

    // "HTTP/1.0 200 OK", and also "HTTP/1.0 200" without a reason phrase.
    const qsizetype first = status.indexOf(' ');
    // For "HTTP/1.0 200 OK", first is 8, second is 12 and the code text is "200"; a line with no
    // space, or with two spaces together, gives 999 and BadReply.
    qsizetype second = first < 0 ? -1 : status.indexOf(' ', first + 1);
    if (first >= 0 && second < 0)
        second = status.size();
    if (first < 0 || second - first - 1 < 1) {
        m_httpReply = 999;
        return fail(BadReply);
    }
    // The code is clamped to 0..999, so an over-long number cannot leave that range.
    m_httpReply = int(
        qBound(qint64(0), leadingNumber(status.mid(first + 1, second - first - 1)), qint64(999)));

    switch (m_httpReply) {
    case 206:
        // A 206's Content-Length is only what remains: resuming at 5000 with a length of 3000
        // makes the whole 8000.
        if (lengthRead && m_useResume && contentLength >= 0)
            m_downloadLength = contentLength + m_resumeFrom;
        // Counting starts at the offset, so the received count and the length compare in
        // whole-file terms.
        m_receivedBytes = m_resumeFrom;
        // Kept-back bytes are written before the seek, and the seek happens only when the file
        // already holds at least m_resumeFrom bytes.
        if (m_downloadType == ToFile && m_file && flushPending() && m_file->size() >= m_resumeFrom)
            m_file->seek(m_resumeFrom);
        return Step::Continue;
    case 200:
        // A 200 means the whole resource follows, so the resume offset no longer applies.
        m_useResume = false;
        // The whole resource comes again: whatever the file held goes, not just its start.
        if (m_downloadType == ToFile && m_file &&
            (!flushPending() || !m_file->resize(0) || !m_file->seek(0)))
            return fail(FileFailed);
        return Step::Continue;
    case 301:
    case 302:
        // A 301 or 302 without a Location falls through to BadReply.
        if (m_location.isEmpty())
            break;
        if (m_autoRedirect)
            return followRedirect(m_location);
        {
            // Without auto-redirect the caller is told the new location, and the current transfer
            // goes on unless a handler ended it.
            const QPointer<DataConnection> self(this);
            const quint64 transfer = m_transfer;
            Q_EMIT ObjectMoved(m_location, m_id);
            return stillRunning(self, transfer) ? Step::Continue : Step::Stop;
        }
    default:
        break;
    }
    return fail(BadReply);
}

DataConnection::Step DataConnection::followRedirect(const QString& location) {
    // The count is per fetch, because FetchURL resets it only when not on a redirect leg, so a
    // redirect loop stops after MaxRedirects.
    if (++m_redirects > MaxRedirects || hasControlCharacter(location))
        return fail(BadReply);
    // A relative location keeps the current host and port and changes only the request target.
    if (hasScheme(location)) {
        // Another host (or port) is connected to as named; credentials stay with their host.
        const HostPort target = splitHttpUrl(location);
        if (!target.ok)
            return fail(BadReply);
        m_hostname = target.host;
        m_port = target.port;
    }
    m_redirecting = true;
    m_url = location;
    FetchURL();
    // Stop tells the old read loop to end, since FetchURL has already started a new transfer on a
    // new socket.
    return Step::Stop;
}

DataConnection::Step DataConnection::storeData(const char* data, qint64 count) {
    // The cap trims the last piece: with a cap of 1000, 900 received and 256 arriving, 100 are
    // stored; the next piece finds nothing left and closes the transfer.
    if (m_maxDownload >= 0 && m_receivedBytes + count >= m_maxDownload) {
        count = m_maxDownload - m_receivedBytes;
        if (count <= 0)
            return closeTransfer(false, false);
    }
    m_receivedBytes += count;
    const QPointer<DataConnection> self(this);
    const quint64 transfer = m_transfer;
    switch (m_downloadType) {
    case ToFile:
        // Kept back and written with the pieces next to it: one write a socket read, not one a
        // piece. Whatever was counted reaches the file before the transfer ends either way.
        if (!m_file)
            return fail(FileFailed);
        // Pieces are kept back only while each follows the previous one in memory; a piece from
        // elsewhere first writes out what was kept.
        if (m_pendingCount > 0 && m_pendingData + m_pendingCount != data && !flushPending())
            return fail(FileFailed);
        if (m_pendingCount == 0)
            m_pendingData = data;
        m_pendingCount += count;
        break;
    case ToMemory:
        // Grows by the piece plus a tenth of the old size: a capacity of 1 with 100 bytes arriving
        // becomes 101.
        if (m_buffer.size() < m_bufferUsed + count) {
            const qint64 capacity = m_buffer.size();
            m_buffer.resize(capacity + count + capacity / 10);
        }
        std::memcpy(m_buffer.data() + m_bufferUsed, data, size_t(count));
        m_bufferUsed += count;
        break;
    case ToStream:
        // The stream handler gets its own copy of the piece, because `data` points into a buffer
        // owned by the reader.
        Q_EMIT StreamBytes(count, QByteArray(data, count), m_id);
        if (!stillRunning(self, transfer))
            return Step::Stop;
        break;
    default:
        break;
    }
    // BytesReceived carries the running total, not the size of the piece.
    Q_EMIT BytesReceived(m_receivedBytes, m_id);
    return stillRunning(self, transfer) ? Step::Continue : Step::Stop;
}

DataConnection::Step DataConnection::closeTransfer(bool readRest, bool socketError) {
    // A transfer that has already closed, or has no socket, is not ended a second time.
    if (m_closed || !m_socket)
        return Step::Stop;
    // On a peer close, whatever the socket still holds is read first, so the tail of the body is
    // not lost; an abort skips this.
    if (readRest && !m_aborted && m_isConnected) {
        const QPointer<DataConnection> self(this);
        const quint64 transfer = m_transfer;
        if (onReadable() == Step::Stop || !self || m_transfer != transfer || m_closed)
            return Step::Stop;
    }
    if (!m_aborted && !flushPending())
        return fail(FileFailed);
    closeFile();
    m_isConnected = false;
    m_closed = true;
    dropSocket();
    // The handle becomes 0 after an abort and -1 after any other ending.
    m_socketHandle = m_aborted ? 0 : -1;
    // Bumped so any loop still on the stack stops at its next stillRunning check.
    ++m_transfer;

    if (m_aborted) {
        Q_EMIT DownloadFailed(Aborted, m_id);
    } else if (socketError || m_inHeader) {
        // Nothing usable came: a close before the end of the reply header is no success.
        Q_EMIT DownloadFailed(ConnectionLost, m_id);
    } else {
        // Reaching MaxDownload counts as success even if the server announced more; otherwise a
        // known length must equal what arrived.
        const bool capHit = m_maxDownload >= 0 && m_receivedBytes >= m_maxDownload;
        if (!capHit && m_downloadLength >= 0 && m_downloadLength != m_receivedBytes)
            Q_EMIT DownloadFailed(ConnectionLost, m_id);
        else
            Q_EMIT Disconnected(m_id);
    }
    return Step::Stop;
}

DataConnection::Step DataConnection::fail(int reason) {
    // Same teardown as closeTransfer, but without reading what remains, and it reports the given
    // reason.
    closeFile();
    dropSocket();
    m_isConnected = false;
    m_closed = true;
    m_socketHandle = -1;
    ++m_transfer;
    Q_EMIT DownloadFailed(reason, m_id);
    return Step::Stop;
}

void DataConnection::Disconnect() {
    // Does nothing when no connection is up; otherwise the transfer ends with Aborted, and the
    // redirect flag is cleared so the next fetch starts fresh.
    if (!m_isConnected)
        return;
    m_aborted = true;
    m_redirecting = false;
    closeTransfer(false, false);
}

int DataConnection::GetBuffer(QByteArray& bytes) const {
    // Returns the used byte count; when nothing was received, `bytes` is left untouched.
    if (m_bufferUsed == 0)
        return 0;
    bytes = m_buffer.left(m_bufferUsed);
    return int(m_bufferUsed);
}

QString DataConnection::GetBufferAsString() const {
    // Reads only the used part and ignores the spare capacity past it.
    return QString::fromUtf8(m_buffer.constData(), m_bufferUsed);
}

void DataConnection::ClearBuffer() {
    // One byte of capacity, so the buffer is never empty before storeData grows it.
    m_buffer = QByteArray(1, '\0');
    m_bufferUsed = 0;
}

QString DataConnection::FailureToString(int reason) {
    // Unknown reason codes get the generic text.
    switch (reason) {
    case ConnectionLost:
        return QStringLiteral("The connection with the proxy or host has been closed, before "
                              "downloading the entire file.");
    case Aborted:
        return QStringLiteral("The download has been aborted by the user.");
    case NoWindow:
        return QStringLiteral("Unable to create a necessary window.");
    case SendFailed:
        return QStringLiteral("Unable to send data to the host or proxy");
    case BadReply:
        return QStringLiteral("The server didn't reply with a 200 or 206 reply code.");
    case HostUnreachable:
        return QStringLiteral("Unable to connect to the host.");
    case FileFailed:
        return QStringLiteral("Unable to create the file, specified in the Filename property.");
    case ProxyUnreachable:
        return QStringLiteral("Unable to connect to the proxy or unable to send data to it.");
    case ProxyRejected:
        return QStringLiteral(
            "The connection request has failed or the proxy server has rejected it.");
    case ProxyMethodRefused:
        return QStringLiteral("The selected authentication method was not accepted by the proxy.");
    case ProxyLoginRefused:
        return QStringLiteral("The user/password combination was not accepted by the proxy.");
    default:
        return QStringLiteral("Unknown Error!");
    }
}

int DataConnection::ShiftLeft(int value, int places) {
    if (places < 0)
        return 0;
    // Keeps the low eight bits: ShiftLeft(181, 6) gives 11584 % 256 = 64. A negative shift gives
    // 0.
    return int((qint64(value) << places) % 256);
}

int DataConnection::ShiftRight(int value, int places) {
    if (places < 0)
        return 0;
    return value >> places;
}

QString DataConnection::TripletToQuartet(const QByteArray& bytes, int start) {
    static const char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // At the end of the data, missing bytes count as 0 and their output characters stay '='.
    const int present = int(qMin<qsizetype>(3, bytes.size() - start));
    const int b0 = quint8(bytes[start]);
    const int b1 = present > 1 ? quint8(bytes[start + 1]) : 0;
    const int b2 = present > 2 ? quint8(bytes[start + 2]) : 0;
    QString out(4, QLatin1Char('='));
    // "Man" gives indices 19, 22, 5 and 46, which is "TWFu"; a lone "M" gives "TQ==".
    out[0] = QLatin1Char(Alphabet[ShiftRight(b0, 2)]);
    out[1] = QLatin1Char(Alphabet[ShiftRight(ShiftLeft(b0, 6), 2) + ShiftRight(b1, 4)]);
    if (present > 1)
        out[2] = QLatin1Char(Alphabet[ShiftRight(ShiftLeft(b1, 4), 2) + ShiftRight(b2, 6)]);
    if (present > 2)
        out[3] = QLatin1Char(Alphabet[ShiftRight(ShiftLeft(b2, 2), 2)]);
    return out;
}

QString DataConnection::ToBase64(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QString out;
    // Reserves four characters for each started group of three bytes: 7 bytes reserve 12.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (int i = 0; i < bytes.size(); i += 3)
        out += TripletToQuartet(bytes, i);
    return out;
}

} // namespace ardovan
