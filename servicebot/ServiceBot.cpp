/*
 * An IRC client that registers under a configured nick and answers CTCP requests sent in private
 * messages to its current nick, next to a TCP look-up listener that tells each peer its own
 * address. Bytes from the server collect in onReadyRead and are cut into lines. handleLine splits
 * each line into prefix, command and params, and hands CTCP payloads to handleCtcp, which sends
 * MAIL to the mail service and ANN to the announcement board. Replies leave through sendCtcp and
 * sendLine, and sendLine emits lineSent for each one. start must run once after construction;
 * after that, timers reconnect when the link goes and keep asking for the configured nick while
 * the bot runs under a suffixed one.
 */
#include "servicebot/ServiceBot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace servicebot {

namespace {
// The CTCP delimiter that opens and closes a CTCP payload inside PRIVMSG text.
const char Ctcp = '\x01';
}

// The store paths use m_options, which is declared first and so is already built here; with no
// home folder both stores get an empty path. Replies from m_mail go out through sendCtcp.
ServiceBot::ServiceBot(BotOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_mailStore(m_options.home.isEmpty() ? QString() : m_options.home + QStringLiteral("/mail")),
      m_mail(m_mailStore, m_clock,
             [this](const QByteArray& nick, const QByteArray& text) { sendCtcp(nick, text); }),
      m_board(m_options.home.isEmpty() ? QString()
                                       : m_options.home + QStringLiteral("/announcements"),
              m_clock),
      m_nick(m_options.nick) {
    // Each mail body line that passes through the service counts toward the drop threshold set by
    // setDropAfterLines.
    m_mail.setBodyLineHook([this] { bodyLinePassed(); });
    connect(&m_socket, &QTcpSocket::readyRead, this, &ServiceBot::onReadyRead);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A fresh connection ends a deliberate drop, so onReadyRead handles lines again.
        m_dropping = false;
        // Starting again from the configured nick keeps "_" suffixes from a previous session from
        // piling up.
        m_nick = m_options.nick;
        sendLine("NICK " + m_nick.toUtf8());
        sendLine("USER " + m_nick.toUtf8() + " 0 * :Community service bot");
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        m_loggedIn = false;
        m_registered = false;
        m_regainNick.stop();
        // Dropping the partial line keeps a fragment from the old connection from being glued to
        // the first line of the new one.
        m_buffer.clear();
        // Transfers in flight are void; the members' time-outs and polls pick them up again.
        m_mail.reset();
        m_reconnect.start();
        Q_EMIT connectionLost();
    });
    // A failed connect leaves the socket unconnected without a disconnected signal, so the retry
    // has to be scheduled here as well.
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            m_reconnect.start();
    });
    // Repeating, not single-shot: NICK is re-sent until nickTaken stops the timer. The interval is
    // at least 20 ms, so reconnectMs 5 gives 20 ms and 2000 gives 2000 ms.
    m_regainNick.setInterval(std::max(m_options.reconnectMs, 20));
    connect(&m_regainNick, &QTimer::timeout, this,
            [this] { sendLine("NICK " + m_options.nick.toUtf8()); });
    m_reconnect.setSingleShot(true);
    m_reconnect.setInterval(m_options.reconnectMs);
    connect(&m_reconnect, &QTimer::timeout, this,
            [this] { m_socket.connectToHost(m_options.server, m_options.port); });

    // The look-up service tells a connecting peer the address it connected from, then hangs up.
    connect(&m_lookup, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, because one newConnection signal may stand for several
        // peers.
        while (QTcpSocket* peer = m_lookup.nextPendingConnection()) {
            QHostAddress a = peer->peerAddress();
            bool ok = false;
            const QHostAddress v4(a.toIPv4Address(&ok));
            peer->write((ok ? v4 : a).toString().toLatin1());
            peer->disconnectFromHost();
            // The peer is also the context object, so this connection goes away when the peer is
            // deleted.
            connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
}

ServiceBot::~ServiceBot() {
    // The socket says "disconnected" while it is destroyed; nothing of ours may answer then.
    m_socket.disconnect(this);
    m_reconnect.stop();
    m_regainNick.stop();
    // abort closes at once without flushing anything still unwritten.
    m_socket.abort();
}

// Both stores load before anything touches the network, so a store failure leaves no listener and
// no connection behind. Each error message is prefixed with the part that failed.
bool ServiceBot::start(QString* error) {
    QString storeError;
    if (!m_mailStore.load(&storeError)) {
        if (error)
            *error = QStringLiteral("mail store: %1").arg(storeError);
        return false;
    }
    if (!m_board.load(&storeError)) {
        if (error)
            *error = QStringLiteral("announcements: %1").arg(storeError);
        return false;
    }
    // Files that a store moved aside only produce a warning; start carries on.
    for (const QString& aside : m_mailStore.keptAside() + m_board.keptAside())
        qWarning("servicebot: unreadable store file kept aside as %s", qPrintable(aside));
    if (!m_lookup.listen(m_options.lookupAddress, m_options.lookupPort)) {
        if (error)
            *error = QStringLiteral("look-up service: %1").arg(m_lookup.errorString());
        return false;
    }
    // The connect is asynchronous: true means started, not logged in; loggedIn reports that later.
    m_socket.connectToHost(m_options.server, m_options.port);
    return true;
}

void ServiceBot::sendLine(const QByteArray& line) {
    // Callers pass lines without CR LF; it is added only here.
    m_socket.write(line + "\r\n");
    Q_EMIT lineSent(line);
}

void ServiceBot::sendCtcp(const QByteArray& to, const QByteArray& text) {
    sendLine("PRIVMSG " + BotText::stripLineBreaks(to) + " :" + Ctcp +
             BotText::stripLineBreaks(text) + Ctcp);
}

// Runs once the bot holds its configured nick, either directly at 001 or after a later NICK change
// to it.
void ServiceBot::nickTaken() {
    m_regainNick.stop();
    m_loggedIn = true;
    ++m_loginCount;
    Q_EMIT loggedIn();
}

void ServiceBot::setDropAfterLines(int lines, int times) {
    // A negative count clamps to 0, which switches dropping off. times -1 stays at -1, because
    // dropConnection decrements only positive counts.
    m_dropAfter = std::max(lines, 0);
    m_dropTimes = times;
    m_linesSinceDrop = 0;
}

void ServiceBot::bodyLinePassed() {
    if (m_dropAfter <= 0 || m_dropTimes == 0)
        return;
    if (++m_linesSinceDrop >= m_dropAfter)
        m_dropPending = true;
}

void ServiceBot::dropConnection() {
    m_dropPending = false;
    m_dropping = true;
    m_linesSinceDrop = 0;
    if (m_dropTimes > 0)
        --m_dropTimes;
    // What the server sent after this point is lost, as on a real broken connection; what we
    // wrote before it still goes out.
    m_buffer.clear();
    // disconnectFromHost sends pending writes before closing, so this QUIT still reaches the
    // server.
    sendLine("QUIT :connection dropped on purpose");
    m_socket.disconnectFromHost();
}

void ServiceBot::onReadyRead() {
    // Stays true from dropConnection until the next connected signal.
    if (m_dropping) {
        m_socket.readAll(); // gone on purpose: what still arrives is lost
        return;
    }
    m_buffer += m_socket.readAll();
    qsizetype end;
    // Lines end at LF; a trailing CR is removed and empty lines are skipped.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            handleLine(line);
        // Checked after every line, so lines after the triggering one in the same read are
        // discarded along with the buffer.
        if (m_dropPending) {
            dropConnection();
            return;
        }
    }
    // A peer that never ends its line does not get to grow our buffer without bound.
    if (m_buffer.size() > 64 * 1024)
        m_buffer.clear();
}

// ":alice!u@h PRIVMSG ArdovanServ :text" splits into prefix "alice!u@h", command "PRIVMSG" and
// params "ArdovanServ :text". A prefixed line with no space is dropped, and the command is
// upper-cased before comparison.
void ServiceBot::handleLine(const QByteArray& line) {
    QByteArray prefix;
    QByteArray rest = line;
    if (rest.startsWith(':')) {
        const qsizetype sp = rest.indexOf(' ');
        if (sp < 0)
            return;
        prefix = rest.mid(1, sp - 1);
        rest = rest.mid(sp + 1);
    }
    const qsizetype sp = rest.indexOf(' ');
    const QByteArray command = (sp < 0 ? rest : rest.left(sp)).toUpper();
    const QByteArray params = sp < 0 ? QByteArray() : rest.mid(sp + 1);

    if (command == "PING") {
        // params are echoed unchanged, including any leading colon.
        sendLine("PONG " + params);
    } else if (command == "001") {
        m_registered = true;
        if (m_nick == m_options.nick)
            nickTaken();
        else
            m_regainNick.start();
    } else if (command == "433") {
        // Somebody holds our nick (often our own last connection, not yet gone): register
        // under a numbered one and take ours back as soon as it is free.
        if (!m_registered) {
            // Only before 001: once registered, a 433 reply to a regain attempt is ignored and the
            // timer simply tries again. ArdovanServ becomes ArdovanServ_, then ArdovanServ__.
            m_nick += QLatin1Char('_');
            sendLine("NICK " + m_nick.toUtf8());
        }
    } else if (command == "NICK") {
        // When the prefix has no '!', indexOf gives -1 and left(-1) returns the whole prefix.
        const QByteArray from = prefix.left(prefix.indexOf('!'));
        const QByteArray to = params.startsWith(':') ? params.mid(1) : params;
        // Only changes of the bot's own nick are followed, compared case-insensitively.
        if (QString::fromUtf8(from).compare(m_nick, Qt::CaseInsensitive) == 0) {
            m_nick = QString::fromUtf8(to);
            if (m_nick == m_options.nick)
                nickTaken();
        }
    } else if (command == "PRIVMSG") {
        const qsizetype colon = params.indexOf(" :");
        if (colon < 0)
            return;
        const QByteArray target = params.left(colon);
        const QByteArray text = params.mid(colon + 2);
        const QByteArray from = prefix.left(prefix.indexOf('!'));
        // Channel messages, messages for another nick and messages without a sender nick end here.
        if (QString::fromUtf8(target).compare(m_nick, Qt::CaseInsensitive) != 0 || from.isEmpty())
            return;
        // Plain text is ignored. The closing delimiter is optional, so "\x01MAIL x" and "\x01MAIL
        // x\x01" both give "MAIL x".
        if (text.size() >= 2 && text.startsWith(Ctcp)) {
            QByteArray inner = text.mid(1);
            if (inner.endsWith(Ctcp))
                inner.chop(1);
            handleCtcp(from, inner);
        }
    }
}

void ServiceBot::handleCtcp(const QByteArray& from, const QByteArray& text) {
    // The command is the first word, compared case-sensitively; unknown commands get no reply.
    const qsizetype blank = text.indexOf(' ');
    const QByteArray command = blank < 0 ? text : text.left(blank);
    const QByteArray rest = blank < 0 ? QByteArray() : text.mid(blank + 1);
    if (command == "INFO") {
        const QList<QByteArray> words = rest.split(' ');
        // "INFO IP token" is answered with "IP <lookupAddress> token", the second word echoed back
        // unchanged.
        if (words.size() >= 2 && words.at(0) == "IP" && !words.at(1).isEmpty())
            sendCtcp(from,
                     "IP " + m_options.lookupAddress.toString().toLatin1() + ' ' + words.at(1));
    } else if (command == "MAIL") {
        m_mail.handle(from, rest);
    } else if (command == "ANN") {
        // An empty reply from the board means nothing is sent.
        const QByteArray reply = m_board.handle(from, rest);
        if (!reply.isEmpty())
            sendCtcp(from, reply);
    }
}

qint32 ServiceBot::injectMail(const QString& from, const QString& to, const QByteArray& subject,
                              const QList<QByteArray>& body, int expiryHours) {
    StoredMail mail;
    mail.sender = from.toUtf8();
    mail.subject = subject;
    mail.sent = m_clock.now();
    mail.expiryHours = expiryHours;
    mail.body = body;
    // Filed under the recipient's session key, the same key mailFor looks up; the sent time comes
    // from the bot's clock.
    return m_mailStore.add(BotText::sessionKey(to.toUtf8()), mail);
}

QList<StoredMail> ServiceBot::mailFor(const QString& nick) const {
    return m_mailStore.mailFor(BotText::sessionKey(nick.toUtf8()));
}

// Mail is grouped by recipient key, each body line indented under its mail; the announcement
// records follow.
QString ServiceBot::dumpStore() const {
    QString out;
    QTextStream s(&out);
    for (const QByteArray& key : m_mailStore.recipients()) {
        s << "mail for " << QString::fromUtf8(key) << ":\n";
        for (const StoredMail& m : m_mailStore.mailFor(key)) {
            s << "  #" << m.id << " from " << QString::fromUtf8(m.sender) << " sent "
              << m.sent.toString(Qt::ISODate) << " expiry " << m.expiryHours << "h"
              << (m.doneSent ? " (done sent)" : "") << " subject " << QString::fromUtf8(m.subject)
              << " lines " << m.body.size() << "\n";
            for (const QByteArray& line : m.body)
                s << "    > " << QString::fromUtf8(line) << "\n";
        }
    }
    s << "announcements (newest id " << m_board.newestId() << "):\n";
    for (const StoredAnnouncement& a : m_board.announcements())
        s << "  " << QString::fromUtf8(a.record()) << "\n";
    return out;
}

qint32 ServiceBot::injectAnnouncement(const QString& poster, int hours, int category,
                                      const QByteArray& text) {
    return m_board.post(poster.toUtf8(), hours, category, text);
}

} // namespace servicebot
