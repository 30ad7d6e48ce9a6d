#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

// A SOCKS4/4a or SOCKS5 proxy on loopback for tests. It records each handshake, answers as
// the test sets it up, and when it grants a request relays the connection to the target,
// which must be a loopback address (or a name mapped to one with mapName).
class SocksTestProxy : public QObject {
    Q_OBJECT
public:
    enum Version { Socks4 = 4, Socks5 = 5 };

    // What one client sent.
    struct Handshake {
        QByteArray greeting; // SOCKS5: version, method count, methods
        QByteArray login;    // SOCKS5: the user/password message, when one came
        QByteArray request;  // the connect request as sent
        QByteArray userId;   // SOCKS4
        QString user;        // SOCKS5 login
        QString password;
        QString hostName; // a name the client left to the proxy to resolve
        QHostAddress address;
        quint16 port = 0;
    };

    explicit SocksTestProxy(Version version, QObject* parent = nullptr);
    ~SocksTestProxy() override;

    quint16 port() const;

    // SOCKS4: the reply code (90 grants; default 90).
    void setSocks4Reply(int code) { m_socks4Reply = code; }
    // SOCKS5: the method picked from the greeting (default -1: 0 when offered, else 255).
    void setMethod(int method) { m_method = method; }
    // SOCKS5: the user and password accepted by the login step (default: any).
    void setLogin(const QString& user, const QString& password);
    // SOCKS5: the reply code of the connect request (0 grants; default 0).
    void setConnectReply(int code) { m_connectReply = code; }
    // A host name this proxy resolves for clients that send names.
    void mapName(const QString& name, const QHostAddress& address);

    const QList<Handshake>& handshakes() const { return m_handshakes; }
    // Connect requests handled (granted or not).
    bool waitForRequests(int count = 1, int timeoutMs = 5000);

private:
    struct Client;
    void onNewConnection();
    void onData(Client* c);
    bool handleSocks4(Client* c);
    bool handleSocks5(Client* c);
    void grant(Client* c, const QHostAddress& address, quint16 port);
    void refuse(Client* c, const QByteArray& reply);

    Version m_version;
    QTcpServer* m_server = nullptr;
    int m_socks4Reply = 90;
    int m_method = -1;
    bool m_checkLogin = false;
    QString m_user;
    QString m_password;
    int m_connectReply = 0;
    QHash<QString, QHostAddress> m_names;
    QList<Handshake> m_handshakes;
    QList<Client*> m_clients;
    int m_requests = 0;
};

} // namespace testsupport
