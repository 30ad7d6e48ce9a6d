/*
 * Relays loopback TCP clients to a loopback server and records each connection's bytes in both
 * directions. Each accepted client gets a Pair with a fresh outgoing socket. Bytes read from
 * either side go both into that connection's permanent record and into the pair's pending buffer,
 * and carry forwards the buffers once it can. While frozen, carry does nothing, a closing side
 * only sets ended, and new clients are parked in m_unborn. Thawing flushes or closes every pair
 * and aborts the parked clients. closePair runs inside socket signals, so it defers deleting the
 * sockets.
 */
#include "tests/support/RecordingRelay.h"

#include <utility>

#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

struct RecordingRelay::Pair {
    QTcpSocket* client = nullptr;
    QTcpSocket* server = nullptr;
    // Index into m_records; it stays valid because records are only ever appended.
    qsizetype record = 0;
    // Not handed on yet: what the client sent before the server's side was up or while frozen,
    // and what the server sent while frozen.
    QByteArray toServer;
    QByteArray toClient;
    // A side closed while frozen.
    bool ended = false;
};

RecordingRelay::RecordingRelay(const QHostAddress& server, quint16 serverPort, QObject* parent)
    : QObject(parent), m_server(server), m_serverPort(serverPort),
      m_listener(new QTcpServer(this)) {
    // Only ever relays between loopback ends.
    if (!server.isLoopback() || !m_listener->listen(QHostAddress(QHostAddress::LocalHost), 0))
        qWarning("RecordingRelay: not listening");
    connect(m_listener, &QTcpServer::newConnection, this, &RecordingRelay::onNewConnection);
}

RecordingRelay::~RecordingRelay() {
    // Accepted sockets were detached from the listener, so the relay must delete them itself.
    for (QTcpSocket* s : std::as_const(m_unborn)) {
        s->abort();
        delete s;
    }
    // Clearing first makes any re-entrant closePair return early at its removeOne check.
    const QList<Pair*> pairs = m_pairs;
    m_pairs.clear();
    for (Pair* p : pairs) {
        for (QTcpSocket* s : {p->client, p->server}) {
            // Disconnecting before abort keeps the abort's signals from reaching sideEnded on a
            // pair being deleted.
            s->disconnect(this);
            s->abort();
            delete s;
        }
        delete p;
    }
}

bool RecordingRelay::isListening() const {
    return m_listener->isListening();
}

quint16 RecordingRelay::port() const {
    return m_listener->serverPort();
}

QByteArray RecordingRelay::allTraffic() const {
    QByteArray all;
    // Joins per connection rather than in time order: client "A", server "B", then client "C"
    // yields "ACB".
    for (const Connection& c : m_records)
        all += c.toServer + c.toClient;
    return all;
}

void RecordingRelay::setFrozen(bool frozen) {
    // Repeated calls are no-ops; freezing only sets the flag, and pending data simply waits.
    if (frozen == m_frozen)
        return;
    m_frozen = frozen;
    if (frozen)
        return;
    // Iterates over a copy because closePair removes entries from m_pairs.
    const QList<Pair*> pairs = m_pairs;
    for (Pair* p : pairs) {
        if (p->ended)
            closePair(p);
        else
            carry(p);
    }
    const QList<QTcpSocket*> unborn = m_unborn;
    m_unborn.clear();
    for (QTcpSocket* s : unborn) {
        s->abort();
        s->deleteLater();
    }
}

void RecordingRelay::carry(Pair* p) {
    if (m_frozen)
        return;
    // Client data waits until the outgoing socket has connected; its connected signal calls carry
    // again to flush it.
    if (!p->toServer.isEmpty() && p->server->state() == QAbstractSocket::ConnectedState) {
        p->server->write(p->toServer);
        p->toServer.clear();
    }
    if (!p->toClient.isEmpty()) {
        p->client->write(p->toClient);
        p->toClient.clear();
    }
}

void RecordingRelay::sideEnded(Pair* p) {
    if (m_frozen)
        p->ended = true;
    else
        closePair(p);
}

void RecordingRelay::onNewConnection() {
    // Drains every pending connection, since one signal may cover several.
    while (QTcpSocket* client = m_listener->nextPendingConnection()) {
        if (m_frozen) {
            // Detached from the listener so that the relay, not the QTcpServer, decides when the
            // socket dies.
            client->setParent(nullptr);
            m_unborn.append(client);
            continue;
        }
        auto* p = new Pair;
        p->client = client;
        client->setParent(nullptr);
        p->server = new QTcpSocket;
        // The index is taken before the append, so the first connection gets record 0.
        p->record = m_records.size();
        m_records.append(Connection{});
        m_pairs.append(p);
        for (QTcpSocket* s : {p->client, p->server})
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);

        connect(client, &QTcpSocket::readyRead, this, [this, p] {
            // Recording happens at once, even while frozen or before the server side is up;
            // forwarding is left to carry.
            const QByteArray data = p->client->readAll();
            m_records[p->record].toServer += data;
            p->toServer += data;
            carry(p);
        });
        connect(p->server, &QTcpSocket::connected, this, [this, p] { carry(p); });
        connect(p->server, &QTcpSocket::readyRead, this, [this, p] {
            const QByteArray data = p->server->readAll();
            m_records[p->record].toClient += data;
            p->toClient += data;
            carry(p);
        });
        for (QTcpSocket* s : {p->client, p->server}) {
            connect(s, &QTcpSocket::disconnected, this, [this, p] { sideEnded(p); });
            // Both signals can fire for one side, and both sides can end; closePair's removeOne
            // makes every call after the first a no-op.
            connect(s, &QTcpSocket::errorOccurred, this, [this, p] { sideEnded(p); });
        }
        p->server->connectToHost(m_server, m_serverPort);
    }
}

void RecordingRelay::closePair(Pair* pair) {
    if (!m_pairs.removeOne(pair))
        return;
    // Unread bytes are drained so they are recorded and sent after the pending buffer, keeping
    // their order.
    const QByteArray fromClient = pair->client->readAll();
    const QByteArray fromServer = pair->server->readAll();
    m_records[pair->record].toServer += fromClient;
    m_records[pair->record].toClient += fromServer;
    if (pair->server->state() == QAbstractSocket::ConnectedState)
        pair->server->write(pair->toServer + fromClient);
    if (pair->client->state() == QAbstractSocket::ConnectedState)
        pair->client->write(pair->toClient + fromServer);
    // What is still buffered goes on before each side is closed; the sockets go later, as this
    // runs inside one of their signals.
    for (QTcpSocket* s : {pair->client, pair->server}) {
        // Cut off from the relay first, so the sockets' own disconnected signals cannot reach the
        // pair deleted below.
        s->disconnect(this);
        if (s->state() == QAbstractSocket::ConnectedState)
            s->disconnectFromHost();
        s->deleteLater();
    }
    delete pair;
}

} // namespace testsupport
