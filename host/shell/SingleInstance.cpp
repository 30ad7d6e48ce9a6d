/*
 * Keeps one host per user and carries one message between instances. tryLock takes a lock file
 * that never goes stale with age. Only the lock holder may then registerMessage, which replaces
 * any leftover socket and listens on it. Another instance calls broadcast, which writes one
 * "<name> <wParam>" line and waits for a "0" reply. The listener refuses peers of other users. It
 * answers each complete line, and emits messageReceived only when the name matches and the number
 * parses.
 */
#include "host/shell/SingleInstance.h"

#include "platform/core/Paths.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace ardovan {

namespace {

// A message line: "<name> <wParam>\n"; the answer is the window procedure's result, "0\n".
constexpr int MaxLine = 256;

// SO_PEERCRED gives the credentials of the connecting process; a failed query is treated as
// another user.
bool peerIsSameUser(QLocalSocket* socket) {
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == geteuid();
}

} // namespace

QString SingleInstance::lockPath() {
    return platform::paths::runtimeDir() + QStringLiteral("/ardovan.lock");
}

QString SingleInstance::socketPath() {
    return platform::paths::runtimeDir() + QStringLiteral("/ardovan-instance.sock");
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    unregisterMessage();
    unlock();
}

bool SingleInstance::tryLock() {
    if (m_locked)
        return true;
    platform::paths::ensureDir(platform::paths::runtimeDir());
    m_lock = std::make_unique<QLockFile>(lockPath());
    // The host holds its lock for days: only a dead owner makes a lock stale, never its age.
    m_lock->setStaleLockTime(0);
    // A timeout of 0 tries once without waiting. On failure the lock object is dropped, so a later
    // call starts afresh.
    m_locked = m_lock->tryLock(0);
    if (!m_locked)
        m_lock.reset();
    return m_locked;
}

void SingleInstance::unlock() {
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
    m_locked = false;
}

quint32 SingleInstance::registerMessage(const QString& name) {
    // While already listening, the same name gets its number again and any other name gets 0; the
    // socket is not reopened.
    if (m_server && m_server->isListening())
        return m_message == name ? 0xC000u + (qHash(name) % 0x4000u) : 0;
    // Only the lock holder may take the socket over from a dead instance.
    if (!m_locked)
        return 0;
    // Removes a socket file left by an earlier instance; otherwise listen would fail because the
    // path is in use.
    QLocalServer::removeServer(socketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath())) {
        qWarning("ardovan: instance socket %s: %s", qPrintable(socketPath()),
                 qPrintable(server->errorString()));
        delete server;
        return 0;
    }
    m_server = server;
    m_message = name;
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    // The number always lies in 0xC000 to 0xFFFF and depends only on the name's hash.
    return 0xC000u + (qHash(name) % 0x4000u);
}

void SingleInstance::unregisterMessage() {
    if (m_server) {
        m_server->close();
        // m_server is a QPointer, so deleting the server through it leaves it null.
        delete m_server.data();
    }
    m_message.clear();
}

bool SingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

void SingleInstance::accept() {
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!peerIsSameUser(socket)) {
            qWarning("ardovan: instance message from another user refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Data may have arrived before readyRead was connected, so it is read now rather than
        // waiting for the next signal.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        // With no complete line yet, more than MaxLine buffered bytes ends the connection instead
        // of waiting for a line that may never come.
        if (socket->bytesAvailable() > MaxLine)
            socket->abort();
        return;
    }
    const QString line = QString::fromUtf8(socket->readLine(MaxLine)).trimmed();
    // The reply goes out before the line is checked, so a sender gets "0" even for an unknown name
    // or a bad number.
    socket->write("0\n");
    socket->flush();
    socket->disconnectFromServer();
    // The name is everything before the last space: "Show 5" gives "Show" and 5. A line with no
    // space, or only a leading one (blank <= 0), is dropped.
    const int blank = int(line.lastIndexOf(QLatin1Char(' ')));
    if (blank <= 0 || line.left(blank) != m_message)
        return;
    bool ok = false;
    const qint64 wParam = line.mid(blank + 1).toLongLong(&ok);
    if (ok)
        Q_EMIT messageReceived(wParam);
}

bool SingleInstance::broadcast(const QString& name, qint64 wParam, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(name.toUtf8() + ' ' + QByteArray::number(wParam) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    // The connect, the write and each read wait get their own timeoutMs; the timeout is not shared
    // across them.
    return socket.readLine().trimmed() == "0";
}

} // namespace ardovan
