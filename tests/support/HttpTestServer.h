#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

// One request as the server read it off the wire.
struct HttpRequest {
    QByteArray raw; // every byte up to and including the blank line, plus any body
    QByteArray method;
    QByteArray target; // as sent: "/path?q" or, through a proxy, "http://host:port/path?q"
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers; // in order, values trimmed
    QByteArray body;

    // The first value of a header (name compared without regard to case); null when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const { return !header(name).isNull(); }
    // The target without "http://host[:port]", so proxied and direct requests route alike.
    QByteArray path() const;
};

// What the server does on a connection once it has read the request: steps run in order.
// Without an explicit end the connection is closed after the last step.
class HttpScript {
public:
    struct Step {
        enum Kind { Send, SendPattern, Pause, Close, Reset, Hold } kind;
        QByteArray bytes;
        qint64 size = 0; // SendPattern: bytes; Pause: milliseconds
    };

    // Writes exactly these bytes (flushed, so a following pause splits the stream here).
    HttpScript& send(const QByteArray& bytes);
    // Writes `size` bytes of pattern() from offset 0, fed as the peer takes them (for big bodies).
    HttpScript& sendPattern(qint64 size);
    // Waits before the next step: a slow peer.
    HttpScript& pause(int ms);
    // Orderly close after everything written has gone out.
    HttpScript& close();
    // Abortive close (RST), dropping anything unsent.
    HttpScript& reset();
    // Keeps the connection open until the client closes it.
    HttpScript& hold();

    // A whole reply: status line with the usual reason phrase, the headers, Content-Length
    // (unless `withLength` is false) and the body; then close.
    static HttpScript reply(int status, const QByteArray& body,
                            const QList<QPair<QByteArray, QByteArray>>& headers = {},
                            bool withLength = true);
    // A 301/302 (or other) reply with a Location header and an empty body.
    static HttpScript redirect(const QString& location, int status = 302);
    // These bytes as they stand, then close.
    static HttpScript raw(const QByteArray& bytes);

    // The bytes of a reply header block ("HTTP/1.0 200 OK\r\n...\r\n\r\n").
    static QByteArray header(int status, const QList<QPair<QByteArray, QByteArray>>& headers = {});
    static QByteArray reasonPhrase(int status);

    const QList<Step>& steps() const { return m_steps; }

private:
    QList<Step> m_steps;
};

// A small HTTP/1.0 server on loopback for tests: one script per path, the requests it saw
// recorded in order. Runs on the test's own event loop; nothing is threaded.
//
//   testsupport::HttpTestServer server;
//   server.route("/nodes.xml", testsupport::HttpScript::reply(200, xml));
//   fetch(server.url("/nodes.xml"));
//   EXPECT_EQ(server.requests().at(0).header("Host"), "127.0.0.1");
class HttpTestServer : public QObject {
    Q_OBJECT
public:
    // Listens on 127.0.0.1 at a free port.
    explicit HttpTestServer(QObject* parent = nullptr);
    ~HttpTestServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" + path.
    QString url(const QString& path = QStringLiteral("/")) const;

    // The script for requests whose path() is exactly `path` (query included); replaces any
    // earlier one. Other paths get the default script, a 404 unless setDefault changes it.
    void route(const QByteArray& path, const HttpScript& script);
    void setDefault(const HttpScript& script);
    // Decides the script from the request itself; takes precedence over routes when set.
    void setHandler(std::function<HttpScript(const HttpRequest&)> handler);

    const QList<HttpRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Connections accepted so far (also those that never sent a request).
    int connectionCount() const { return m_connections; }
    // Waits (running the event loop) until at least `count` requests have arrived.
    bool waitForRequests(int count = 1, int timeoutMs = 5000);

    // The content SendPattern writes: byte i is (i * 7 + i / 251) mod 256.
    static QByteArray pattern(qint64 offset, qint64 size);

Q_SIGNALS:
    void requestReceived(const testsupport::HttpRequest& request);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(Connection* c);
    void runSteps(Connection* c);
    void feedPattern(Connection* c);
    void finish(Connection* c);

    QTcpServer* m_server = nullptr;
    QHash<QByteArray, HttpScript> m_routes;
    HttpScript m_default;
    std::function<HttpScript(const HttpRequest&)> m_handler;
    QList<HttpRequest> m_requests;
    QList<Connection*> m_live;
    int m_connections = 0;
};

} // namespace testsupport
