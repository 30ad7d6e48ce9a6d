#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

// A TCP relay on loopback in front of a server (also on loopback): every connection made to it
// is carried to the server, and every byte is recorded, both ways, per connection. Clients pointed
// at the relay leave nothing of their talk with the server unseen.
class RecordingRelay : public QObject {
    Q_OBJECT
public:
    struct Connection {
        QByteArray toServer;
        QByteArray toClient;
    };

    RecordingRelay(const QHostAddress& server, quint16 serverPort, QObject* parent = nullptr);
    ~RecordingRelay() override;

    bool isListening() const;
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const;

    const QList<Connection>& connections() const { return m_records; }
    // Everything relayed, all connections joined, in either direction.
    QByteArray allTraffic() const;

private:
    struct Pair;
    void onNewConnection();
    void closePair(Pair* pair);

    QHostAddress m_server;
    quint16 m_serverPort;
    QTcpServer* m_listener;
    QList<Pair*> m_pairs;
    QList<Connection> m_records;
};

} // namespace testsupport
