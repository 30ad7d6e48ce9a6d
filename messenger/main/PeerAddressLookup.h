#pragma once

#include <functional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

namespace telvora {

class IRCServ;
class MessengerContext;

// This messenger's side of the peer address lookup, run for a member who wants to send us a
// file: on his "WIP" we ask the service bot ("INFO IP <nick>"); the bot answers "IP <address>
// <nick>" with the address of its lookup service; we connect there (the socket gIPSock), read
// our own address as the service sees it and send it to the member as "GIP <address>".
//
// Nothing from outside is taken on trust: the bot's answer counts only for a nick that asked us
// within the last minute (the bot may name its service by IP address or by host name), the
// service's answer only as its first line when that is an IP address, and the socket closes
// after the answer or after a time-out.
class PeerAddressLookup : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 37183;
    // How long a "WIP" waits for the bot's answer, and the lookup service for its answer.
    static constexpr int AskWindowMs = 60000;
    static constexpr int AnswerTimeoutMs = 15000;
    // The longest text an IP address can take (IPv6 with an IPv4 tail).
    static constexpr int MaxAddressLength = 45;
    static constexpr int MaxHostNameLength = 253;

    PeerAddressLookup(MessengerContext& context, IRCServ& irc, QObject* parent = nullptr);
    ~PeerAddressLookup() override;

    // The lookup service's port (tests use a free one).
    void setLookupPort(quint16 port) { m_port = port; }
    quint16 lookupPort() const { return m_port; }
    // Test hooks: the answer time-out's length is multiplied by `scale`; `now` gives the
    // milliseconds the ask window is measured in.
    void setTimerScale(double scale) { m_timerScale = scale; }
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

    // "WIP" from `nick`: asks the service bot for the address lookup on his behalf.
    void askFor(const QString& nick);
    // The bot's "IP" answer (its text: address or host name, a blank, the nick to be answered).
    // An answer for a nick that did not ask, an address that is "-" or neither an IP address nor
    // a host name, change nothing.
    void botAnswered(const QString& text);

    // The nick the open lookup will answer (gIPSock's Tag); empty when none is open.
    QString Tag() const { return m_tag; }
    bool isOpen() const;
    bool hasAsked(const QString& nick) const;

    // The first line of a lookup service's answer as an IP address, or empty when it is not one.
    static QString addressFromAnswer(const QByteArray& answer);
    // A DNS host name: dot-separated labels of ASCII letters, digits and inner hyphens.
    static bool isHostName(const QString& text);

signals:
    // The lookup ended: the answer went to `nick` (address non-empty) or nothing went.
    void finished(const QString& nick, const QString& address);

private:
    void gIPSock_DataArrival();
    // Sends the answer (when it is an address) and closes the socket.
    void answer();
    void closeSocket();
    void forgetOldAsks();

    MessengerContext& m_context;
    IRCServ& m_irc;
    QTcpSocket* m_gIPSock;
    QTimer* m_timeout;
    quint16 m_port = DefaultPort;
    double m_timerScale = 1.0;
    std::function<qint64()> m_now;
    // Upper-cased nick -> when he asked.
    QHash<QString, qint64> m_asked;
    QString m_tag;
    QByteArray m_answer;
};

} // namespace telvora
