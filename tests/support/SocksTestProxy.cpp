/*
 * Runs a loopback SOCKS4/4a or SOCKS5 proxy that parses each client's handshake byte by byte,
 * records it, and then refuses or grants it according to the test's settings. Each accepted socket
 * gets a Client holding its unconsumed input and a stage. onData feeds that buffer to the
 * version's handler until a message is incomplete or the handshake has ended. A grant opens a
 * target socket owned by the client socket and relays in both directions once it connects, while
 * refuse writes the reply and closes. Handshake records are only ever appended, so a Client's
 * index into them stays valid.
 */
#include "tests/support/SocksTestProxy.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstring>

namespace testsupport {

// Per-connection state. stage only moves forward, and Waiting, Relaying and Done all end handshake
// parsing.
struct SocksTestProxy::Client {
    QTcpSocket* socket = nullptr;
    QPointer<QTcpSocket> target;
    QByteArray in;
    enum Stage { Greeting, Login, Request, Waiting, Relaying, Done } stage = Greeting;
    qsizetype record = 0; // index into m_handshakes
};

namespace {

// Builds a byte array from small ints, each cut to one char, so protocol replies read as lists of
// their byte values.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Port in network order, high byte first: 6667 gives 0x1A and then 0x0B.
QByteArray portBytes(quint16 port) {
    return bytes({port >> 8, port & 0xff});
}

} // namespace

SocksTestProxy::SocksTestProxy(Version version, QObject* parent)
    : QObject(parent), m_version(version), m_server(new QTcpServer(this)) {
    if (!m_server->listen(QHostAddress(QHostAddress::LocalHost), 0))
        qWarning("SocksTestProxy: cannot listen: %s", qPrintable(m_server->errorString()));
    connect(m_server, &QTcpServer::newConnection, this, &SocksTestProxy::onNewConnection);
}

SocksTestProxy::~SocksTestProxy() {
    // The list is copied and cleared first, and the signal disconnects below keep the destroyed
    // handler from touching m_clients or deleting a Client a second time.
    const QList<Client*> clients = m_clients;
    m_clients.clear();
    for (Client* c : clients) {
        disconnect(c->socket, nullptr, this, nullptr);
        if (c->target)
            disconnect(c->target, nullptr, this, nullptr);
        c->socket->abort();
        delete c->socket; // takes the target with it
        delete c;
    }
}

quint16 SocksTestProxy::port() const {
    return m_server->serverPort();
}

void SocksTestProxy::setLogin(const QString& user, const QString& password) {
    m_checkLogin = true;
    m_user = user;
    m_password = password;
}

void SocksTestProxy::mapName(const QString& name, const QHostAddress& address) {
    m_names.insert(name.toLower(), address);
}

// m_requests counts every parsed connect request, granted or refused, so a test can also wait for
// a refused one.
bool SocksTestProxy::waitForRequests(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return m_requests >= count; }, timeoutMs);
}

void SocksTestProxy::onNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* c = new Client;
        c->socket = socket;
        // Parented to the proxy so it goes with the proxy; the Client itself is freed by the
        // destroyed handler below.
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The handshake slot is appended before any byte arrives, so handshakes() lists
        // connections in accept order even when one sends nothing.
        c->record = m_handshakes.size();
        m_handshakes.append(Handshake{});
        m_clients.append(c);
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onData(c); });
        // Closing the client side also closes its relay target; deleteLater then leads to
        // destroyed, which frees the Client.
        connect(socket, &QTcpSocket::disconnected, this, [c] {
            if (c->target)
                c->target->disconnectFromHost();
            c->socket->deleteLater();
        });
        connect(socket, &QObject::destroyed, this, [this, c] {
            m_clients.removeOne(c);
            delete c;
        });
    }
}

void SocksTestProxy::onData(Client* c) {
    c->in += c->socket->readAll();
    // After a grant the proxy is a pipe and the client's bytes go to the target unparsed. Data
    // that arrives while Waiting stays in c->in and is flushed once the target connects.
    if (c->stage == Client::Relaying) {
        if (c->target)
            c->target->write(c->in);
        c->in.clear();
        return;
    }
    // Each handler consumes one complete message and says whether another may follow.
    while (!c->in.isEmpty() && c->stage != Client::Waiting && c->stage != Client::Relaying &&
           c->stage != Client::Done) {
        // False means the message is still incomplete or the handshake has ended, and either one
        // stops this pass until more bytes come.
        const bool progressed = m_version == Socks4 ? handleSocks4(c) : handleSocks5(c);
        if (!progressed)
            return;
    }
}

// Layout: version, command, port at 2..3, IPv4 at 4..7, then a NUL-ended user id from offset 8, so
// at least 9 bytes are needed. The function always returns false because nothing follows a
// request.
bool SocksTestProxy::handleSocks4(Client* c) {
    Handshake& h = m_handshakes[c->record];
    if (c->in.size() < 9)
        return false;
    const qsizetype userEnd = c->in.indexOf('\0', 8);
    if (userEnd < 0)
        return false;
    const quint32 ip = (quint32(quint8(c->in[4])) << 24) | (quint32(quint8(c->in[5])) << 16) |
                       (quint32(quint8(c->in[6])) << 8) | quint32(quint8(c->in[7]));
    const bool wantsName = ip > 0 && ip < 256; // 0.0.0.x: SOCKS4a, a name follows
    qsizetype end = userEnd;
    if (wantsName) {
        end = c->in.indexOf('\0', userEnd + 1);
        if (end < 0)
            return false;
        h.hostName = QString::fromUtf8(c->in.mid(userEnd + 1, end - userEnd - 1));
    }
    // Everything is recorded and counted before any check, so refused requests still show in
    // handshakes().
    h.request = c->in.left(end + 1);
    h.userId = c->in.mid(8, userEnd - 8);
    h.port = quint16((quint8(c->in[2]) << 8) | quint8(c->in[3]));
    // Names are looked up in lower case; an unmapped name gives a null address, which is not
    // loopback and is refused below.
    h.address = wantsName ? m_names.value(h.hostName.toLower()) : QHostAddress(ip);
    c->in.remove(0, end + 1);
    ++m_requests;
    if (h.request[0] != 4 || h.request[1] != 1) {
        refuse(c, bytes({0, 91, 0, 0, 0, 0, 0, 0}));
        return false;
    }
    // A configured code other than 90 is sent as is; with the default 90, a non-loopback target
    // gets 91 instead of a grant.
    if (m_socks4Reply != 90 || !h.address.isLoopback()) {
        refuse(c, bytes({0, m_socks4Reply != 90 ? m_socks4Reply : 91, 0, 0, 0, 0, 0, 0}));
        return false;
    }
    grant(c, h.address, h.port);
    return false;
}

// Advances one SOCKS5 step per call and returns true only after the greeting or the login, when
// the next message may already be buffered behind it.
bool SocksTestProxy::handleSocks5(Client* c) {
    Handshake& h = m_handshakes[c->record];
    switch (c->stage) {
    case Client::Greeting: {
        // Needs the version and count bytes plus that many method bytes; 05 02 00 02 is four bytes
        // offering methods 0 and 2.
        if (c->in.size() < 2 || c->in.size() < 2 + quint8(c->in[1]))
            return false;
        const int count = quint8(c->in[1]);
        h.greeting = c->in.left(2 + count);
        const QByteArray offered = c->in.mid(2, count);
        c->in.remove(0, 2 + count);
        // With the default -1 the proxy picks 0 when it is offered and 255 otherwise; a set method
        // is sent whatever the client offered.
        int method = m_method;
        if (method < 0)
            method = offered.contains(char(0)) ? 0 : 255;
        c->socket->write(bytes({5, method}));
        if (method == 255) {
            c->stage = Client::Done;
            c->socket->disconnectFromHost();
            return false;
        }
        c->stage = method == 2 ? Client::Login : Client::Request;
        return true;
    }
    case Client::Login: {
        if (c->in.size() < 2)
            return false;
        // Layout: version, user length, user, password length, password. User me with password pw
        // makes 01 02 m e 02 p w, 7 bytes; each length byte is checked for before it is read.
        const int userLength = quint8(c->in[1]);
        if (c->in.size() < 3 + userLength)
            return false;
        const int passLength = quint8(c->in[2 + userLength]);
        if (c->in.size() < 3 + userLength + passLength)
            return false;
        h.login = c->in.left(3 + userLength + passLength);
        h.user = QString::fromUtf8(c->in.mid(2, userLength));
        h.password = QString::fromUtf8(c->in.mid(3 + userLength, passLength));
        c->in.remove(0, 3 + userLength + passLength);
        if (m_checkLogin && (h.user != m_user || h.password != m_password)) {
            refuse(c, bytes({1, 1}));
            return false;
        }
        c->socket->write(bytes({1, 0}));
        c->stage = Client::Request;
        return true;
    }
    // Layout: version, command, reserved, address type, address, two port bytes. Five bytes are
    // the fewest that fix the total, since byte 4 holds a name's length.
    case Client::Request: {
        if (c->in.size() < 5)
            return false;
        const int type = quint8(c->in[3]);
        // Lengths: 10 for IPv4, 22 for IPv6, and 7 plus the name's length for a name, e.g. 16 for
        // localhost.
        qsizetype length = 0;
        if (type == 1)
            length = 4 + 4 + 2;
        else if (type == 4)
            length = 4 + 16 + 2;
        else if (type == 3)
            length = 4 + 1 + quint8(c->in[4]) + 2;
        else {
            // An unknown address type is refused at once, with its bytes left unread.
            refuse(c, bytes({5, 8, 0, 1, 0, 0, 0, 0, 0, 0}));
            return false;
        }
        if (c->in.size() < length)
            return false;
        h.request = c->in.left(length);
        h.port = quint16((quint8(c->in[length - 2]) << 8) | quint8(c->in[length - 1]));
        if (type == 1) {
            h.address =
                QHostAddress((quint32(quint8(c->in[4])) << 24) | (quint32(quint8(c->in[5])) << 16) |
                             (quint32(quint8(c->in[6])) << 8) | quint32(quint8(c->in[7])));
        } else if (type == 4) {
            Q_IPV6ADDR v6;
            std::memcpy(v6.c, c->in.constData() + 4, 16);
            h.address = QHostAddress(v6);
        } else {
            h.hostName = QString::fromUtf8(c->in.mid(5, quint8(c->in[4])));
            h.address = m_names.value(h.hostName.toLower());
        }
        c->in.remove(0, length);
        ++m_requests;
        // A configured non-zero reply wins over the address check.
        if (m_connectReply != 0) {
            refuse(c, bytes({5, m_connectReply, 0, 1, 0, 0, 0, 0, 0, 0}));
            return false;
        }
        if (!h.address.isLoopback()) {
            // A null address, which comes from an unmapped name, gets code 4; any other
            // non-loopback address gets 2.
            refuse(c, bytes({5, h.address.isNull() ? 4 : 2, 0, 1, 0, 0, 0, 0, 0, 0}));
            return false;
        }
        grant(c, h.address, h.port);
        return false;
    }
    default:
        return false;
    }
}

// Leaves the client Waiting. The success reply is only written once the target connects, so a
// client that gets it can send at once.
void SocksTestProxy::grant(Client* c, const QHostAddress& address, quint16 port) {
    c->stage = Client::Waiting;
    // Parented to the client socket, so deleting that socket also deletes the target; c->target, a
    // QPointer, then becomes null.
    auto* target = new QTcpSocket(c->socket);
    c->target = target;
    connect(target, &QTcpSocket::connected, this, [this, c, target] {
        QByteArray reply;
        // SOCKS4 answers with the target's port and address, SOCKS5 with the local address and
        // port of the proxy's own connection.
        if (m_version == Socks4) {
            reply = bytes({0, 90}) + portBytes(target->peerPort());
            const quint32 ip = target->peerAddress().toIPv4Address();
            reply += bytes(
                {int(ip >> 24), int((ip >> 16) & 0xff), int((ip >> 8) & 0xff), int(ip & 0xff)});
        } else {
            const quint32 ip = target->localAddress().toIPv4Address();
            reply = bytes({5, 0, 0, 1, int(ip >> 24), int((ip >> 16) & 0xff), int((ip >> 8) & 0xff),
                           int(ip & 0xff)}) +
                    portBytes(target->localPort());
        }
        c->socket->write(reply);
        c->stage = Client::Relaying;
        // Bytes the client sent before the reply go to the target first, which keeps their order.
        if (!c->in.isEmpty()) {
            target->write(c->in);
            c->in.clear();
        }
    });
    connect(target, &QTcpSocket::readyRead, this,
            [c, target] { c->socket->write(target->readAll()); });
    // The target's last bytes reach the client before its connection is closed.
    connect(target, &QTcpSocket::disconnected, this, [c, target] {
        c->socket->write(target->readAll());
        c->socket->disconnectFromHost();
    });
    // Only a failed connect becomes a refusal; errors during relaying are left to the disconnected
    // handlers.
    connect(target, &QTcpSocket::errorOccurred, this, [this, c](QAbstractSocket::SocketError) {
        if (c->stage == Client::Waiting)
            refuse(c, m_version == Socks4 ? bytes({0, 91, 0, 0, 0, 0, 0, 0})
                                          : bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}));
    });
    target->connectToHost(address, port);
}

// Done stops onData's loop, and disconnectFromHost closes only after pending writes, so the reply
// still reaches the client.
void SocksTestProxy::refuse(Client* c, const QByteArray& reply) {
    c->stage = Client::Done;
    c->socket->write(reply);
    c->socket->disconnectFromHost();
}

} // namespace testsupport
