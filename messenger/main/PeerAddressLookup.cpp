/*
 * Runs one address lookup at a time. askFor records when each nick asked, keyed by the upper-cased
 * nick, and asks the bot. botAnswered accepts the bot's answer only against that record, then
 * points the socket at the service. Data arrival, hang-up, error and time-out all end in answer().
 * answer() reads the first line, sends "GIP" to the nick and emits finished. m_tag marks the open
 * lookup: once closeSocket clears it, late socket signals find it empty and do nothing.
 */
#include "messenger/main/PeerAddressLookup.h"

#include <cctype>
#include <memory>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include "messenger/core/ErrorTrap.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/mail/FileTransferProtocol.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modDeclerations.h"

namespace telvora {

namespace {

// An answer longer than this is no address; reading stops there.
constexpr int MaxAnswerBytes = 128;

void dropped(const QString& procedure, const QString& why) {
    ErrorTrap::toStandardError({0, why, QStringLiteral("PeerAddressLookup")}, procedure, true);
}

} // namespace

PeerAddressLookup::PeerAddressLookup(MessengerContext& context, IRCServ& irc, QObject* parent)
    : QObject(parent), m_context(context), m_irc(irc), m_gIPSock(new QTcpSocket(this)),
      m_timeout(new QTimer(this)) {
    // The clock is shared into the lambda so it outlives this constructor; setClock can replace
    // the whole function.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_now = [clock] { return clock->elapsed(); };

    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] { answer(); });
    connect(m_gIPSock, &QTcpSocket::readyRead, this, [this] { gIPSock_DataArrival(); });
    // The service hangs up after its answer; a refused or broken connection ends the lookup.
    connect(m_gIPSock, &QTcpSocket::disconnected, this, [this] {
        // closeSocket clears the tag before aborting, so the hang-up that its own abort causes
        // does not run answer() a second time.
        if (!m_tag.isEmpty())
            answer();
    });
    connect(m_gIPSock, &QTcpSocket::errorOccurred, this, [this] {
        // Only an error that leaves the socket unconnected ends the lookup; while it is still
        // connected, data may yet arrive.
        if (!m_tag.isEmpty() && m_gIPSock->state() != QAbstractSocket::ConnectedState)
            answer();
    });
}

PeerAddressLookup::~PeerAddressLookup() {
    // Disconnecting first keeps the abort below from calling the handlers above while this object
    // is being destroyed.
    m_gIPSock->disconnect(this);
    m_gIPSock->abort();
}

bool PeerAddressLookup::isOpen() const {
    return m_gIPSock->state() != QAbstractSocket::UnconnectedState;
}

bool PeerAddressLookup::hasAsked(const QString& nick) const {
    const auto it = m_asked.constFind(nick.toUpper());
    // Example: a nick that asked at 10000 ms still counts at 69999 ms (59999 < 60000) and no
    // longer at 70000 ms.
    return it != m_asked.constEnd() && m_now() - it.value() < AskWindowMs;
}

void PeerAddressLookup::forgetOldAsks() {
    const qint64 now = m_now();
    // Each new ask clears out expired entries, so the map holds only nicks asked within the
    // window.
    for (auto it = m_asked.begin(); it != m_asked.end();) {
        if (now - it.value() >= AskWindowMs)
            it = m_asked.erase(it);
        else
            ++it;
    }
}

void PeerAddressLookup::askFor(const QString& nick) {
    forgetOldAsks();
    // Asking again overwrites the time, which restarts that nick's window.
    m_asked.insert(nick.toUpper(), m_now());
    m_irc.SendText(modDeclerations::ServiceNick(), QStringLiteral("INFO IP ") + nick, true);
}

void PeerAddressLookup::botAnswered(const QString& text) {
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString address = blank < 0 ? text : text.left(blank);
    const QString nick = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    if (address == QLatin1String("-"))
        return;
    if (nick.isEmpty() || !hasAsked(nick)) {
        dropped(QStringLiteral("IP"), QStringLiteral("an address answer for a nick that did not "
                                                     "ask for a lookup was ignored"));
        return;
    }
    const QHostAddress host(address);
    if (host.isNull() && !isHostName(address)) {
        dropped(QStringLiteral("IP"),
                QStringLiteral("the service bot named no address or host name for the lookup"));
        return;
    }
    // Removing the ask means a second bot answer for the same nick is dropped. closeSocket also
    // ends any lookup still open; its nick gets no "GIP" and no finished signal.
    m_asked.remove(nick.toUpper());
    closeSocket();
    m_tag = nick;
    m_answer.clear();
    // The time-out covers resolving a host name as well: a name that never resolves ends the
    // lookup like a silent service.
    m_timeout->start(qMax(1, qRound(AnswerTimeoutMs * m_timerScale)));
    // The service reports the address it sees: the one peers reach our file receiver at when
    // the member bound the transfer to one address.
    FileTransferProtocol::bindLocal(*m_gIPSock, m_context.settings());
    if (host.isNull())
        m_gIPSock->connectToHost(address, m_port); // resolved without blocking
    else
        m_gIPSock->connectToHost(host, m_port);
}

// Examples: "files.example" passes. "-a.example" fails on the leading hyphen, and "example." fails
// because the split leaves an empty last label.
bool PeerAddressLookup::isHostName(const QString& text) {
    if (text.isEmpty() || text.size() > MaxHostNameLength)
        return false;
    for (const QString& label : text.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            // isLetterOrNumber accepts letters from any script, so the code-point check limits
            // labels to ASCII.
            if (c.unicode() > 0x7f || !(c.isLetterOrNumber() || c == QLatin1Char('-')))
                return false;
        }
    }
    return true;
}

void PeerAddressLookup::gIPSock_DataArrival() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("gIPSock_DataArrival"));
    trap.step([&] {
        // Reads only up to MaxAnswerBytes + 1, so the buffer never exceeds 129 bytes. Example:
        // with 100 bytes held, at most 29 more are read. Going past 128 already shows the answer
        // is no address, so the lookup ends at once.
        m_answer += m_gIPSock->read(MaxAnswerBytes + 1 - m_answer.size());
        if (m_answer.contains('\n') || m_answer.contains('\r') || m_answer.size() > MaxAnswerBytes)
            answer();
    });
}

QString PeerAddressLookup::addressFromAnswer(const QByteArray& answer) {
    qsizetype end = answer.size();
    // end becomes the earlier of the first CR and the first LF, or the whole answer when there is
    // neither.
    for (const char c : {'\r', '\n'}) {
        const qsizetype at = answer.indexOf(c);
        if (at >= 0 && at < end)
            end = at;
    }
    const QByteArray line = answer.left(end).trimmed();
    if (line.isEmpty() || line.size() > MaxAddressLength)
        return {};
    for (const char c : line) {
        // Only hex digits, dots and colons pass, so host names and anything else are refused
        // before QHostAddress parses. The result is QHostAddress's own text form of the address.
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.' && c != ':')
            return {};
    }
    const QHostAddress host(QString::fromLatin1(line));
    return host.isNull() ? QString() : host.toString();
}

void PeerAddressLookup::answer() {
    // Copied because closeSocket below clears m_tag.
    const QString nick = m_tag;
    if (nick.isEmpty())
        return;
    // Picks up bytes that arrived before a hang-up or time-out was handled; an answer already over
    // the limit is not read further.
    if (m_gIPSock->bytesAvailable() > 0 && m_answer.size() <= MaxAnswerBytes)
        m_answer += m_gIPSock->read(MaxAnswerBytes + 1 - m_answer.size());
    const QString address = addressFromAnswer(m_answer);
    closeSocket();
    if (address.isEmpty())
        dropped(QStringLiteral("gIPSock_DataArrival"),
                QStringLiteral("the lookup service gave no IP address"));
    else
        m_irc.SendText(nick, QStringLiteral("GIP ") + address, true);
    // Emitted whether or not an address was sent; an empty address means nothing went to the nick.
    emit finished(nick, address);
}

void PeerAddressLookup::closeSocket() {
    // The tag is cleared before abort(), so any signal the abort raises finds no open lookup.
    m_tag.clear();
    m_answer.clear();
    m_timeout->stop();
    m_gIPSock->abort();
}

} // namespace telvora
