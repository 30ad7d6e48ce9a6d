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

    // Frozen, the relay carries nothing and closes nothing, as a link that loses every packet:
    // bytes and a side's close are held, connections made meanwhile are taken but never
    // carried. Thawed, it hands on what it held, in order, and resets the connections made
    // while frozen (a dead link would have lost their opening).
    void setFrozen(bool frozen);
    bool isFrozen() const { return m_frozen; }

    const QList<Connection>& connections() const { return m_records; }
    // Everything relayed, all connections joined, in either direction.
    QByteArray allTraffic() const;

private:
    struct Pair;
    void onNewConnection();
    void closePair(Pair* pair);
    // Hands on what waits for each side, as far as that side can take it now.
    void carry(Pair* pair);
    void sideEnded(Pair* pair);

    QHostAddress m_server;
    quint16 m_serverPort;
    QTcpServer* m_listener;
    QList<Pair*> m_pairs;
    QList<Connection> m_records;
    bool m_frozen = false;
    // Connections taken while frozen.
    QList<QTcpSocket*> m_unborn;
};

} // namespace testsupport
