/*
 * Drives one raw IRC client connection over a QTcpSocket for tests. login connects, registers with
 * NICK and USER and waits for the 001 welcome, and join sends JOIN and waits for the server's echo
 * of it. Everything the socket delivers goes through onReadyRead into the line log m_received.
 * That same pass answers PING with PONG and follows confirmed nick changes of this peer, so
 * patterns built later from m_nick still match.
 */
#include "tests/support/IrcPeer.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include "tests/support/Wait.h"

namespace testsupport {

IrcPeer::IrcPeer(const QString& nick, QObject* parent)
    : QObject(parent), m_nick(nick), m_socket(new QTcpSocket(this)) {
    connect(m_socket, &QTcpSocket::readyRead, this, &IrcPeer::onReadyRead);
}

IrcPeer::~IrcPeer() {
    m_socket->abort();
}

bool IrcPeer::login(const QString& host, quint16 port, int timeoutMs) {
    m_socket->connectToHost(host, port);
    // False without sending anything when the socket is not connected within timeoutMs.
    if (!waitUntil([&] { return m_socket->state() == QAbstractSocket::ConnectedState; }, timeoutMs))
        return false;
    // Turns off send coalescing, so each short line leaves at once.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    sendLine(QStringLiteral("NICK ") + m_nick);
    sendLine(QStringLiteral("USER peer 0 * :") +
             (m_realName.isEmpty() ? QStringLiteral("Test peer ") + m_nick : m_realName));
    // Any server prefix followed by numeric 001 counts as the welcome; this wait gets its own full
    // timeoutMs, so login can take up to twice that.
    return !waitForLine(QStringLiteral("^:\\S+ 001 "), timeoutMs).isNull();
}

bool IrcPeer::isConnected() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void IrcPeer::sendLine(const QString& line) {
    m_socket->write(line.toUtf8() + "\r\n");
    m_socket->flush();
}

void IrcPeer::sendRaw(const QByteArray& line) {
    m_socket->write(line + "\r\n");
    m_socket->flush();
}

void IrcPeer::privmsg(const QString& target, const QString& text) {
    sendLine(QStringLiteral("PRIVMSG %1 :%2").arg(target, text));
}

void IrcPeer::ctcp(const QString& target, const QString& command, const QString& args) {
    QString body = command;
    if (!args.isEmpty())
        body += QLatin1Char(' ') + args;
    // For example, ctcp("bob", "VERSION") sends "PRIVMSG bob :" followed by VERSION between two
    // Chr(1).
    privmsg(target, QChar(1) + body + QChar(1));
}

bool IrcPeer::join(const QString& channel, const QString& key, int timeoutMs) {
    sendLine(key.isEmpty() ? QStringLiteral("JOIN ") + channel
                           : QStringLiteral("JOIN %1 %2").arg(channel, key));
    // Nick and channel are escaped as literals; ":?" accepts both "JOIN #c" and "JOIN :#c", and
    // matching ignores case.
    const QString pattern =
        QStringLiteral("^:%1!\\S+ JOIN :?%2$")
            .arg(QRegularExpression::escape(m_nick), QRegularExpression::escape(channel));
    return !m_received
                .waitFor(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption),
                         timeoutMs)
                .isNull();
}

void IrcPeer::quit(const QString& message) {
    if (!isConnected())
        return;
    sendLine(QStringLiteral("QUIT :") + message);
    // Bounded at 5 s; the abort below drops the socket whether or not the server closed it.
    waitUntil([&] { return !isConnected(); }, 5000);
    m_socket->abort();
}

QString IrcPeer::waitForLine(const QString& pattern, int timeoutMs) {
    return m_received.waitFor(pattern, timeoutMs);
}

void IrcPeer::onReadyRead() {
    // Only lines added by this read are scanned, so no PING is answered twice.
    const int before = int(m_received.all().size());
    m_received.append(m_socket->readAll());
    const QStringList lines = m_received.all();
    const QString ownNickChange = QLatin1Char(':') + m_nick + QLatin1Char('!');
    for (int i = before; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String("PING ")))
            sendLine(QStringLiteral("PONG ") + line.mid(5));
        // Follow our own nick changes, so later waits look for the right name.
        const qsizetype nickAt = line.indexOf(QLatin1String(" NICK :"));
        // Seven is the length of " NICK :"; ":alice!u@h NICK :alice2" sets m_nick to "alice2".
        if (nickAt > 0 && line.startsWith(ownNickChange, Qt::CaseInsensitive))
            m_nick = line.mid(nickAt + 7);
    }
}

} // namespace testsupport
