/*
 * A loopback IRC server that accepts any number of clients and counts them. All received bytes,
 * from every connection, go into one m_received log. Sending and closing act only on the most
 * recent socket. With m_closeOnQuit set, it disconnects a client after that client sends a QUIT
 * line.
 */
#include "tests/support/ScriptedIrcServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include "tests/support/Wait.h"

namespace testsupport {

ScriptedIrcServer::ScriptedIrcServer(quint16 port, QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_port(port) {
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedIrcServer::onNewConnection);
    listen();
}

ScriptedIrcServer::~ScriptedIrcServer() {
    for (const QPointer<QTcpSocket>& s : m_sockets)
        if (s)
            s->abort();
}

bool ScriptedIrcServer::isListening() const {
    return m_server->isListening();
}

// Port 0 lets the system choose; saving the chosen port means a later listen after stopListening
// reuses that port.
bool ScriptedIrcServer::listen() {
    if (m_server->isListening())
        return true;
    if (!m_server->listen(QHostAddress::LocalHost, m_port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

void ScriptedIrcServer::stopListening() {
    m_server->close();
    for (const QPointer<QTcpSocket>& s : m_sockets)
        if (s)
            s->abort();
}

void ScriptedIrcServer::onNewConnection() {
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ++m_connections;
        // Sockets delete themselves on disconnect, so the QPointer entries go null rather than
        // dangle.
        m_sockets << s;
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void ScriptedIrcServer::onReadyRead(QTcpSocket* socket) {
    const QByteArray bytes = socket->readAll();
    // The line count is taken before appending, so only lines added by this read are checked for
    // QUIT.
    const int before = int(m_received.all().size());
    m_received.append(bytes);
    if (!m_closeOnQuit)
        return;
    const QStringList lines = m_received.all();
    for (int i = before; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("QUIT"), Qt::CaseInsensitive)) {
            socket->disconnectFromHost();
            break;
        }
}

bool ScriptedIrcServer::hasClient() const {
    // Only the newest socket counts; an older client that is still connected is ignored.
    return !m_sockets.isEmpty() && m_sockets.last() &&
           m_sockets.last()->state() == QAbstractSocket::ConnectedState;
}

bool ScriptedIrcServer::waitForConnection(int count, int timeoutMs) {
    // m_connections counts every connection ever accepted, so waitForConnection(2) waits for a
    // second connection even if the first has already gone.
    return waitUntil([&] { return m_connections >= count; }, timeoutMs);
}

bool ScriptedIrcServer::waitForClientGone(int timeoutMs) {
    return waitUntil([&] { return !hasClient(); }, timeoutMs);
}

void ScriptedIrcServer::sendRaw(const QByteArray& bytes) {
    // With no connected client, the bytes are silently dropped.
    if (!hasClient())
        return;
    m_sockets.last()->write(bytes);
    m_sockets.last()->flush();
}

void ScriptedIrcServer::sendLine(const QString& line) {
    sendRaw(line.toUtf8() + "\r\n");
}

void ScriptedIrcServer::reply(int numeric, const QString& nick, const QString& rest) {
    // The numeric is zero-padded to three digits, so reply(1, "nick", "hi") sends ":<server> 001
    // nick hi".
    sendLine(QStringLiteral(":%1 %2 %3 %4")
                 .arg(serverName())
                 .arg(numeric, 3, 10, QLatin1Char('0'))
                 .arg(nick, rest));
}

void ScriptedIrcServer::closeClient() {
    if (!m_sockets.isEmpty() && m_sockets.last())
        m_sockets.last()->disconnectFromHost();
}

QString ScriptedIrcServer::waitForLine(const QString& pattern, int timeoutMs) {
    return m_received.waitFor(pattern, timeoutMs);
}

} // namespace testsupport
