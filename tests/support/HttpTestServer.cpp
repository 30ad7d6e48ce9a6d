/*
 * Runs a scripted HTTP/1.0 server on loopback. Each accepted socket gets a Connection record;
 * onReadyRead buffers bytes until the header block and any Content-Length body are complete,
 * parses one HttpRequest, picks a script (handler, then route, then default), records the request
 * and starts runSteps. runSteps walks the script's steps, stopping at a pause or pattern body and
 * resuming later from a timer or from bytesWritten through feedPattern. A socket's destruction
 * frees its Connection, and the destructor aborts any connections still open.
 */
#include "tests/support/HttpTestServer.h"

#include <sys/socket.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace testsupport {

namespace {

// Bytes kept queued in the socket while a pattern body is fed.
constexpr qint64 PatternWindow = 256 * 1024;

// SO_LINGER switched on with a zero timeout makes the close send RST instead of FIN and drop
// unsent data. It is set before abort() closes the descriptor.
void abortive(QTcpSocket* socket) {
    const linger now{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof(now));
    socket->abort();
}

} // namespace

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QByteArray HttpRequest::path() const {
    if (!target.toLower().startsWith("http://"))
        return target;
    const qsizetype slash = target.indexOf('/', 7);
    return slash < 0 ? QByteArray("/") : target.mid(slash);
}

HttpScript& HttpScript::send(const QByteArray& bytes) {
    m_steps.append({Step::Send, bytes, 0});
    return *this;
}

HttpScript& HttpScript::sendPattern(qint64 size) {
    m_steps.append({Step::SendPattern, {}, size});
    return *this;
}

HttpScript& HttpScript::pause(int ms) {
    m_steps.append({Step::Pause, {}, ms});
    return *this;
}

HttpScript& HttpScript::close() {
    m_steps.append({Step::Close, {}, 0});
    return *this;
}

HttpScript& HttpScript::reset() {
    m_steps.append({Step::Reset, {}, 0});
    return *this;
}

HttpScript& HttpScript::hold() {
    m_steps.append({Step::Hold, {}, 0});
    return *this;
}

QByteArray HttpScript::reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Unknown statuses get the generic phrase "Status", for example "HTTP/1.0 299 Status".
QByteArray HttpScript::header(int status, const QList<QPair<QByteArray, QByteArray>>& headers) {
    QByteArray out = "HTTP/1.0 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& h : headers)
        out += h.first + ": " + h.second + "\r\n";
    return out + "\r\n";
}

// Content-Length goes after the caller's headers. The whole reply is one Send step, so runSteps
// closes the connection right after it.
HttpScript HttpScript::reply(int status, const QByteArray& body,
                             const QList<QPair<QByteArray, QByteArray>>& headers, bool withLength) {
    QList<QPair<QByteArray, QByteArray>> all = headers;
    if (withLength)
        all.append({"Content-Length", QByteArray::number(body.size())});
    HttpScript s;
    s.send(header(status, all) + body);
    return s;
}

HttpScript HttpScript::redirect(const QString& location, int status) {
    return reply(status, {}, {{"Location", location.toUtf8()}});
}

HttpScript HttpScript::raw(const QByteArray& bytes) {
    HttpScript s;
    s.send(bytes);
    return s;
}

// Per-socket state. next indexes the script's steps and survives pauses and pattern feeding.
struct HttpTestServer::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray in;
    bool requestDone = false;
    HttpScript script;
    qsizetype next = 0;
    qint64 patternSent = 0;
    qint64 patternSize = -1; // -1: no pattern being fed
};

HttpTestServer::HttpTestServer(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)),
      m_default(HttpScript::reply(404, "not found")) {
    // Port 0 lets the system choose a free port. A failure here only prints a warning.
    if (!m_server->listen(QHostAddress(QHostAddress::LocalHost), 0))
        qWarning("HttpTestServer: cannot listen: %s", qPrintable(m_server->errorString()));
    connect(m_server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
}

HttpTestServer::~HttpTestServer() {
    // The list is copied and cleared, and each socket is disconnected from this, so the destroyed
    // handler cannot remove or delete a Connection a second time.
    const QList<Connection*> live = m_live;
    m_live.clear();
    for (Connection* c : live) {
        disconnect(c->socket, nullptr, this, nullptr);
        c->socket->abort();
        delete c->socket;
        delete c;
    }
}

quint16 HttpTestServer::port() const {
    return m_server->serverPort();
}

QString HttpTestServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpTestServer::route(const QByteArray& path, const HttpScript& script) {
    m_routes.insert(path, script);
}

void HttpTestServer::setDefault(const HttpScript& script) {
    m_default = script;
}

void HttpTestServer::setHandler(std::function<HttpScript(const HttpRequest&)> handler) {
    m_handler = std::move(handler);
}

bool HttpTestServer::waitForRequests(int count, int timeoutMs) {
    // This counts m_requests, so requests recorded before clearRequests() was called do not count.
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

// Each byte depends only on its absolute offset, so chunks fed separately join into the same bytes
// as one call. For example, offset 251 gives (1757 + 1) & 0xff = 222.
QByteArray HttpTestServer::pattern(qint64 offset, qint64 size) {
    QByteArray out(size, Qt::Uninitialized);
    char* p = out.data();
    for (qint64 i = 0; i < size; ++i) {
        const qint64 n = offset + i;
        p[i] = char((n * 7 + n / 251) & 0xff);
    }
    return out;
}

void HttpTestServer::onNewConnection() {
    // Drains every pending connection, since one signal can stand for several.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_connections;
        auto* c = new Connection;
        c->socket = socket;
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_live.append(c);
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, c] { feedPattern(c); });
        // A disconnect leads to deleteLater, and the socket's destruction then frees its
        // Connection.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, c] {
            m_live.removeOne(c);
            delete c;
        });
    }
}

void HttpTestServer::onReadyRead(Connection* c) {
    // Only one request is read per connection.
    if (c->requestDone) {
        c->socket->readAll(); // a held connection: whatever else the client says is ignored
        return;
    }
    c->in += c->socket->readAll();
    // Accepts either CR LF CR LF or a bare LF LF as the end of the headers.
    qsizetype end = c->in.indexOf("\r\n\r\n");
    qsizetype endLength = 4;
    if (end < 0) {
        end = c->in.indexOf("\n\n");
        endLength = 2;
    }
    if (end < 0)
        return;

    HttpRequest request;
    QList<QByteArray> lines = c->in.left(end).split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QList<QByteArray> first = lines.value(0).split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.version = first.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon), lines[i].mid(colon + 1).trimmed()});
    }
    // An absent header gives 0. The request is not handled until the whole body has arrived.
    const qint64 bodyLength = request.header("Content-Length").toLongLong();
    if (c->in.size() < end + endLength + bodyLength)
        return;
    request.body = c->in.mid(end + endLength, bodyLength);
    request.raw = c->in.left(end + endLength + bodyLength);
    c->requestDone = true;
    c->in.clear();

    // A set handler overrides routes. Routes are looked up by path() with the query included.
    if (m_handler)
        c->script = m_handler(request);
    else
        c->script = m_routes.value(request.path(), m_default);
    // The request is recorded and announced before any reply byte is written.
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    runSteps(c);
}

// Resumes at c->next. Steps that wait return early, and falling off the end closes the connection.
void HttpTestServer::runSteps(Connection* c) {
    const QList<HttpScript::Step>& steps = c->script.steps();
    while (c->next < steps.size()) {
        const HttpScript::Step& step = steps[c->next++];
        switch (step.kind) {
        case HttpScript::Step::Send:
            c->socket->write(step.bytes);
            // Flushing hands the bytes to the socket now, so a Pause that follows splits the
            // stream here.
            c->socket->flush();
            break;
        case HttpScript::Step::SendPattern:
            c->patternSent = 0;
            c->patternSize = step.size;
            feedPattern(c);
            return; // feedPattern goes on with the steps when the pattern is out
        case HttpScript::Step::Pause:
            // The timer is tied to the socket, so it never fires after the socket and its
            // Connection are gone.
            QTimer::singleShot(int(step.size), c->socket, [this, c] { runSteps(c); });
            return;
        case HttpScript::Step::Close:
            finish(c);
            return;
        case HttpScript::Step::Reset:
            abortive(c->socket);
            return;
        case HttpScript::Step::Hold:
            // Returns without finish, which leaves the connection open.
            return;
        }
    }
    finish(c);
}

// Called after each bytesWritten. It keeps at most about PatternWindow queued, in chunks of up to
// 64 KiB. For 200 KiB it writes 64, 64, 64 and then 8 KiB, finds the pattern done and goes on with
// the steps. A short write abandons the pattern and the remaining steps.
void HttpTestServer::feedPattern(Connection* c) {
    // -1 means no pattern is pending, as happens for bytesWritten after plain Send steps.
    if (c->patternSize < 0)
        return;
    while (c->patternSent < c->patternSize && c->socket->bytesToWrite() < PatternWindow) {
        const qint64 chunk = qMin<qint64>(64 * 1024, c->patternSize - c->patternSent);
        if (c->socket->write(pattern(c->patternSent, chunk)) != chunk) {
            c->patternSize = -1;
            return;
        }
        c->patternSent += chunk;
    }
    if (c->patternSent >= c->patternSize) {
        c->patternSize = -1;
        runSteps(c);
    }
}

// disconnectFromHost closes only after pending writes have gone out.
void HttpTestServer::finish(Connection* c) {
    if (c->socket->state() == QAbstractSocket::ConnectedState)
        c->socket->disconnectFromHost();
}

} // namespace testsupport
