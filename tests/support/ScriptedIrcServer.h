#pragma once

#include "tests/support/IrcLineLog.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

// A fake IRC server on a free loopback port that a test scripts line by line, for what a real
// server never sends (unusual numerics, split or malformed lines, bytes that are not UTF-8).
// It accepts any number of connections one after another; the newest one is "the client".
// It answers nothing on its own except closing the connection after a QUIT (switchable).
class ScriptedIrcServer : public QObject {
    Q_OBJECT
public:
    // Listens at once on 127.0.0.1 and a free port (or `port` when non-zero).
    explicit ScriptedIrcServer(quint16 port = 0, QObject* parent = nullptr);
    ~ScriptedIrcServer() override;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    bool isListening() const;
    // Stops accepting (later connection attempts are refused) and closes every connection.
    void stopListening();
    // Listens again on the same port.
    bool listen();

    // Connections accepted so far, and whether the newest one is still open.
    int connectionCount() const { return m_connections; }
    bool hasClient() const;
    // Waits until `count` connections have been accepted in all.
    bool waitForConnection(int count = 1, int timeoutMs = 5000);
    // Waits until the newest client has gone (closed by either side).
    bool waitForClientGone(int timeoutMs = 5000);

    // Raw bytes to the newest client, unchanged (tests build split or odd line ends with it).
    void sendRaw(const QByteArray& bytes);
    // One line to the newest client, UTF-8 with CR LF added.
    void sendLine(const QString& line);
    // ":<server name> <numeric> <nick> <rest>", e.g. reply(1, "me", ":Welcome").
    void reply(int numeric, const QString& nick, const QString& rest);
    QString serverName() const { return QStringLiteral("irc.scripted.test"); }
    // Closes the newest client's connection from the server side.
    void closeClient();

    // What the clients sent, over all connections, in order.
    IrcLineLog& received() { return m_received; }
    // Shorthand for received().waitFor(pattern, timeoutMs).
    QString waitForLine(const QString& pattern, int timeoutMs = 5000);

    void setCloseOnQuit(bool on) { m_closeOnQuit = on; }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server;
    quint16 m_port = 0;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_connections = 0;
    bool m_closeOnQuit = true;
    IrcLineLog m_received;
};

} // namespace testsupport
