// The HTTP client's replies (node lists and packages come over it): whatever a server or a
// SOCKS proxy on loopback answers, the transfer ends (a finish or a failure is reported) and
// never hands out more body than the peer sent.
//
// Input: a byte whose low two bits choose the road (direct, SOCKS 4, SOCKS 5, direct), then the
// bytes the peer answers with: for a proxy, its answers to the greeting and the connect
// request come first, then the web server's reply. Redirects are not followed, so nothing but
// the peer on 127.0.0.1 is ever reached.
#include "FuzzCheck.h"
#include "host/net/DataConnection.h"

#include <cstddef>
#include <cstdint>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

using ardovan::DataConnection;

namespace {

// Answers every connection with the same bytes and closes it.
class Peer : public QObject {
public:
    Peer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                s->write(reply);
                s->disconnectFromHost();
            }
        });
    }
    QTcpServer server;
    QByteArray reply;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static Peer* peer = new Peer;
    FUZZ_CHECK(peer->server.isListening(), "the peer listens");
    peer->reply = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const int road = data[0] & 3;
    const QString port = QString::number(peer->server.serverPort());

    DataConnection c;
    c.setDownloadType(DataConnection::ToMemory);
    c.setAutoRedirect(false);
    QString url = QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/nodes.xml");
    if (road == 1 || road == 2) {
        c.setProxyType(road == 1 ? DataConnection::Socks4 : DataConnection::Socks5);
        c.setProxyHostname(QStringLiteral("127.0.0.1"));
        c.setProxyPort(peer->server.serverPort());
        url = QStringLiteral("http://127.0.0.2/nodes.xml");
    }
    bool ended = false;
    QEventLoop loop;
    QObject::connect(&c, &DataConnection::Disconnected, &loop, [&](int) {
        ended = true;
        loop.quit();
    });
    QObject::connect(&c, &DataConnection::DownloadFailed, &loop, [&](int, int) {
        ended = true;
        loop.quit();
    });
    c.FetchURLString(url);
    const QDeadlineTimer deadline(5000);
    while (!ended && !deadline.hasExpired())
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    FUZZ_CHECK(ended, "the transfer never ended");
    FUZZ_CHECK(c.GetBufferSize() <= peer->reply.size(), "more body than the peer sent");
    return 0;
}
