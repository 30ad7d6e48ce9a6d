#pragma once

#include "tests/support/IrcLineLog.h"

#include <QObject>
#include <QString>

class QTcpSocket;

namespace testsupport {

// Another user on a test IRC server, driven line by line: registers with a nickname, sends raw
// lines, answers PING by itself and records what the server sends it.
class IrcPeer : public QObject {
    Q_OBJECT
public:
    explicit IrcPeer(const QString& nick, QObject* parent = nullptr);
    ~IrcPeer() override;

    // Connects, sends NICK and USER and waits for the welcome (001). False on failure.
    bool login(const QString& host, quint16 port, int timeoutMs = 5000);
    bool isConnected() const;
    QString nick() const { return m_nick; }
    // The real name the next login sends ("Test peer <nick>" unless set).
    void setRealName(const QString& realName) { m_realName = realName; }

    void sendLine(const QString& line);
    // Sends the bytes as they stand (text in another code page), followed by CR LF.
    void sendRaw(const QByteArray& line);
    // "PRIVMSG target :text", and the CTCP form wrapped in Chr(1).
    void privmsg(const QString& target, const QString& text);
    void ctcp(const QString& target, const QString& command, const QString& args = {});
    // JOIN and waits for its echo.
    bool join(const QString& channel, const QString& key = {}, int timeoutMs = 5000);
    // QUIT and waits for the server to close the connection.
    void quit(const QString& message = {});

    IrcLineLog& received() { return m_received; }
    QString waitForLine(const QString& pattern, int timeoutMs = 5000);

private:
    void onReadyRead();

    QString m_nick;
    QString m_realName;
    QTcpSocket* m_socket;
    IrcLineLog m_received;
};

} // namespace testsupport
