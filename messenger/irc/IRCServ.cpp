#include "messenger/irc/IRCServ.h"

#include "messenger/core/ErrorTrap.h"
#include "messenger/irc/IRCLine.h"
#include "messenger/irc/IRCTextSplit.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/SlicedWork.h"
#include "messenger/irc/ModeMask.h"
#include "messenger/core/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

namespace telvora {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The least text a line carries when cutting a long message.
constexpr int MinTextRoom = 64;

// USER's mode parameter reflects these two user modes.
constexpr qint32 ModeInvisible = 2;
constexpr qint32 ModeWallops = 4;

// What a peer or the owner hands us must never end a raw line early or add one.
QString withoutLineBreaks(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(0));
    return text;
}

// A raw line ends at its first CR, LF or NUL.
QString firstLine(const QString& data) {
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QChar c = data.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return data.left(i);
    }
    return data;
}

// Servers refuse user names with characters beyond letters, digits, "-", "_" and "." (a state
// tag in brackets would end the login), so the user name keeps only those.
QString userNameFor(const QString& nickname) {
    QString out;
    for (const QChar c : nickname) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                        c == QLatin1Char('_') || c == QLatin1Char('.');
        if (ok)
            out += c;
    }
    return out.isEmpty() ? QStringLiteral("user") : out;
}

// Winsock numbers for the socket errors the owner may show.
qint32 winsockNumber(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return 10061;
    case QAbstractSocket::RemoteHostClosedError:
        return 10054;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketTimeoutError:
        return 10060;
    case QAbstractSocket::NetworkError:
        return 10065;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    default:
        return 10000 + int(error);
    }
}

// A field of a record handed to the owner. Topics, real names and away texts are anyone's
// text: the record's separator inside one would add a field and shift the ones after it.
QString recordField(QString text, QChar separator) {
    text.remove(separator);
    return text;
}

QString recordOf(const QStringList& fields) {
    const QChar separator(5);
    QStringList clean;
    for (const QString& f : fields)
        clean << recordField(f, separator);
    return clean.join(separator);
}

const char* const WhoisTemplate[] = {"{NICK}",     "{HOST}", "{REAL}",   "{CHANS}",  "{SERVER}",
                                     "{AWAYDESC}", "{IDLE}", "{SIGNON}", "{ISADMIN}"};

} // namespace

IRCServ::IRCServ(MessengerContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_socket(new QTcpSocket(this)),
      m_tmrSend(makeTimer(100)), m_tmrLogin(makeTimer(1000)),
      m_tmrNickChangeEnforce(makeTimer(30000)), m_tmrRetry(makeTimer(10000)),
      m_tmrPing(makeTimer(PingAfterSilenceMs)), m_tmrPingTimeout(makeTimer(LinkLostAfterPingMs)) {
    m_nickname = QStringLiteral("User") + QString::number(QRandomGenerator::global()->bounded(255));
    m_realName = m_nickname;

    dataPopTimer(0);
    connect(m_tmrSend, &QTimer::timeout, this, &IRCServ::tmrSend_Timer);
    connect(m_tmrLogin, &QTimer::timeout, this, &IRCServ::tmrLogin_Timer);
    connect(m_tmrNickChangeEnforce, &QTimer::timeout, this, &IRCServ::tmrNickChangeEnforce_Timer);
    connect(m_tmrRetry, &QTimer::timeout, this, &IRCServ::tmrRetry_Timer);
    // Restarted by every arrival rather than ticking: an idle link costs no wake-ups.
    m_tmrPing->setSingleShot(true);
    m_tmrPingTimeout->setSingleShot(true);
    connect(m_tmrPing, &QTimer::timeout, this, &IRCServ::tmrPing_Timer);
    connect(m_tmrPingTimeout, &QTimer::timeout, this, &IRCServ::tmrPingTimeout_Timer);
    connect(&m_context.slicedWork(), &SlicedWork::drained, this, &IRCServ::armDataPop);

    connect(m_socket, &QTcpSocket::connected, this, &IRCServ::Winsock1_Connect);
    connect(m_socket, &QTcpSocket::readyRead, this, &IRCServ::Winsock1_DataArrival);
    connect(m_socket, &QTcpSocket::disconnected, this, &IRCServ::Winsock1_Close);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &IRCServ::Winsock1_Error);
}

IRCServ::~IRCServ() {
    m_socketLive = false;
    m_socket->disconnect(this);
    m_socket->abort();
}

QTimer* IRCServ::makeTimer(int baseMs) {
    auto* t = new QTimer(this);
    t->setInterval(baseMs);
    t->setProperty("baseInterval", baseMs);
    return t;
}

void IRCServ::scaleTimers(std::initializer_list<QTimer*> timers, double scale) {
    for (QTimer* t : timers) {
        const int base = t->property("baseInterval").toInt();
        t->setInterval(std::max(1, int(std::lround(base * scale))));
    }
}

void IRCServ::setTimerScale(double scale) {
    m_timerScale = scale > 0 ? scale : 1.0;
    scaleTimers({m_tmrSend, m_tmrLogin, m_tmrNickChangeEnforce, m_tmrRetry}, m_timerScale);
}

void IRCServ::setLinkCheckScale(double scale) {
    scaleTimers({m_tmrPing, m_tmrPingTimeout}, scale > 0 ? scale : 1.0);
}

bool IRCServ::isTimerActive(Timer timer) const {
    switch (timer) {
    case Timer::DataPop:
        return std::any_of(m_tmrDataPop.begin(), m_tmrDataPop.end(),
                           [](const QTimer* t) { return t->isActive(); });
    case Timer::Send:
        return m_tmrSend->isActive();
    case Timer::Login:
        return m_tmrLogin->isActive();
    case Timer::NickChangeEnforce:
        return m_tmrNickChangeEnforce->isActive();
    case Timer::Retry:
        return m_tmrRetry->isActive();
    case Timer::Ping:
        return m_tmrPing->isActive();
    case Timer::PingTimeout:
        return m_tmrPingTimeout->isActive();
    }
    return false;
}

bool IRCServ::socketConnected() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

// ---- properties ----

void IRCServ::setNickname(const QString& nickname) {
    if (!LogedIn) {
        m_nickname = nickname;
        return;
    }
    // The stored nickname changes when the server confirms it.
    SendIRC(QStringLiteral("NICK ") + nickname);
    m_pendingNick = nickname;
}

void IRCServ::setUserMode(qint32 modes) {
    if (LogedIn)
        SendEncodedModes(modes, m_userMode, QString(), QStringLiteral("MODE ") + m_nickname);
    else
        m_userMode = modes;
}

// ---- sending ----

void IRCServ::writeLine(const QString& line) {
    m_socket->write(TextCodec::encode(firstLine(line)) + "\r\n");
}

void IRCServ::SendIRC(const QString& Data, bool DirectData) {
    const QString line = firstLine(Data);
    TrapScope trap(m_context.errorTrap(), QStringLiteral("SendIRC"));
    trap.step([&] {
        if (socketConnected()) {
            if (DirectData || LogedIn)
                writeLine(line);
            else
                m_outQueue += line + CrLf;
        } else if (DirectData) {
            throw MessengerError(ErrSocketNotConnected, QStringLiteral("Socket is not connected!"),
                                 QStringLiteral("IRCServ"));
        } else {
            m_outQueue += line + CrLf;
        }
        armSend();
    });
}

void IRCServ::armSend() {
    // Like the parse tick, the send tick runs only while a queued line waits for it.
    if (LogedIn && !m_outQueue.isEmpty() && !m_tmrSend->isActive())
        m_tmrSend->start();
}

void IRCServ::SendText(const QString& ToNick_Chan, const QString& Text, bool IsSpecial) {
    sendMessage(QStringLiteral("PRIVMSG"), ToNick_Chan, Text, IsSpecial);
}

void IRCServ::SendNotice(const QString& ToNick, const QString& Text, bool IsSpecial) {
    sendMessage(QStringLiteral("NOTICE"), ToNick, Text, IsSpecial);
}

void IRCServ::sendMessage(const QString& command, const QString& target, const QString& Text,
                          bool IsSpecial) {
    // Every part takes the same road (at once or through the queue), so the order holds.
    for (const QString& line : messageLines(command, target, Text, IsSpecial))
        SendIRC(line);
}

QStringList IRCServ::messageLines(const QString& command, const QString& target,
                                  const QString& Text, bool IsSpecial) const {
    const QString head =
        command + QLatin1Char(' ') + withoutLineBreaks(target) + QStringLiteral(" :");
    const QString text = withoutLineBreaks(Text);
    // The relayed line is ":nick!user@host " and ours; CR LF ends it. A target longer than any
    // server takes leaves no room: the server's refusal says so, and the text does not go out
    // as a flood of tiny lines.
    const int room = std::max(
        MinTextRoom, IRCTextSplit::MaxLineBytes - 2 -
                         m_relayPrefix.bytes(m_nickname, m_pendingNick, userNameFor(m_nickname)) -
                         IRCTextSplit::utf8Bytes(head));
    QStringList lines;
    if (!IsSpecial) {
        for (const QString& part : IRCTextSplit::split(text, room))
            lines << head + part;
        return lines;
    }
    const QString mark(QChar(1));
    if (IRCTextSplit::utf8Bytes(text) + 2 <= room)
        return {head + mark + text + mark};
    // The command word leads every part; a request of one long word has none to repeat.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    QString word = blank < 0 ? QString() : text.left(blank + 1);
    if (IRCTextSplit::utf8Bytes(word) > room / 2)
        word.clear();
    const QString args = text.mid(word.size());
    for (const QString& part : IRCTextSplit::split(args, room - 2 - IRCTextSplit::utf8Bytes(word)))
        lines << head + mark + word + part + mark;
    return lines;
}

void IRCServ::trapped(const char* procedure, const std::function<void()>& body) {
    TrapScope trap(m_context.errorTrap(), QString::fromLatin1(procedure));
    trap.step(body);
}

void IRCServ::tmrSend_Timer() {
    trapped("tmrSend_Timer", [&] {
        if (!LogedIn || m_outQueue.isEmpty())
            return;
        const qsizetype end = m_outQueue.indexOf(CrLf);
        const QString line = end < 0 ? m_outQueue : m_outQueue.left(end);
        m_outQueue.remove(0, end < 0 ? m_outQueue.size() : end + CrLf.size());
        writeLine(line);
    });
    if (m_outQueue.isEmpty())
        m_tmrSend->stop();
}

// ---- login ----

void IRCServ::Login() {
    trapped("Login", [&] {
        emit Logining();
        LogedIn = false;
        m_tmrSend->stop();
        m_tmrNickChangeEnforce->stop();
        m_loginStep = 0;
        m_tmrLogin->start();
        SendIRC(QStringLiteral("NICK ") + m_nickname, true);
    });
}

void IRCServ::AbortLogin() {
    m_tmrLogin->stop();
}

void IRCServ::tmrLogin_Timer() {
    trapped("tmrLogin_Timer", [&] {
        ++m_loginStep;
        if (m_loginStep == 1) {
            int mode = 0;
            if (m_userMode & ModeInvisible)
                mode += 8;
            if (m_userMode & ModeWallops)
                mode += 4;
            m_relayPrefix.setSentUser(userNameFor(m_nickname));
            SendIRC(QStringLiteral("USER %1 %2 * :%3")
                        .arg(userNameFor(m_nickname), QString::number(mode), m_realName),
                    true);
        } else if (m_loginStep == 2) {
            if (!Pass.isEmpty())
                SendIRC(QStringLiteral("PASS ") + Pass, true);
        } else {
            m_tmrLogin->stop();
            m_loginStep = 0;
        }
    });
}

void IRCServ::tmrNickChangeEnforce_Timer() {
    SendIRC(QStringLiteral("NICK ") + m_pendingNick, true);
}

// ---- connection ----

void IRCServ::Connect(const QString& Host, qint32 Port) {
    if (!Host.isEmpty())
        m_connectHost = Host;
    if (Port != 0)
        m_connectPort = QString::number(Port);
    openSocket(QStringLiteral("Connect"));
}

void IRCServ::openSocket(const QString& procedure) {
    closeSocket();
    // The watch is the connection's: the next one starts it when it is up.
    stopLinkCheck();
    TrapScope trap(m_context.errorTrap(), procedure);
    trap.step([&] {
        bool ok = false;
        const int port = m_connectPort.toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            throw MessengerError(10049, QStringLiteral("Invalid port number"),
                                 QStringLiteral("IRCServ"));
        m_socketLive = true;
        m_socket->connectToHost(m_connectHost, quint16(port));
    });
}

void IRCServ::closeSocket() {
    m_socketLive = false;
    m_socket->abort();
}

void IRCServ::Disconnect(const QString& QuitMessage) {
    QPointer<IRCServ> self(this);
    ++m_disconnectDepth;
    // Leaving is no silence to ping about.
    stopLinkCheck();
    trapped("Disconnect", [&] {
        if (socketConnected() && LogedIn) {
            writeLine(QStringLiteral("QUIT :") + withoutLineBreaks(QuitMessage));
            m_socket->flush();
            // Let the program run until the server closes the connection, for a bounded number
            // of rounds and at most QuitWaitMs: on a link that carries nothing no close comes,
            // and the rounds alone, each waiting for the wake-up timer, would last 11 s.
            const QDeadlineTimer deadline(QuitWaitMs);
            QTimer wake;
            wake.start(1);
            for (int round = 0; round <= 10000; ++round) {
                if (!self || !socketConnected() || deadline.hasExpired())
                    break;
                QCoreApplication::processEvents(QEventLoop::AllEvents |
                                                QEventLoop::WaitForMoreEvents);
            }
        }
    });
    if (!self)
        return;
    m_tmrRetry->start();
    closeSocket();
    Connected = false;
    LogedIn = false;
    // Lines queued from now on are cut for whatever the next connection shows of us.
    m_relayPrefix.reset();
    m_tmrSend->stop();
    m_tmrLogin->stop();
    m_parsing = false;
    stopDataPop();
    m_tmrNickChangeEnforce->stop();
    stopLinkCheck();
    // A close notice handled during the wait runs a nested Disconnect: only the outermost one
    // tells the owner.
    if (--m_disconnectDepth == 0)
        trapped("Disconnect", [&] { emit SocketDisconnect(); });
}

void IRCServ::Winsock1_Connect() {
    trapped("Winsock1_Connect", [&] {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Connected = true;
        // A new session starts clean: half a line or half a reply of the last one means
        // nothing now.
        m_inBuffer.clear();
        m_replyBuffer.clear();
        replyBufferChanged();
        m_replyTarget.clear();
        m_relayPrefix.reset();
        emit SocketConnect();
        m_parsing = true;
        armDataPop();
        m_tmrRetry->stop();
        linkAlive();
        Login();
    });
}

void IRCServ::Winsock1_DataArrival() {
    const QByteArray data = m_socket->readAll();
    if (!data.isEmpty() && m_socketLive)
        linkAlive();
    m_inBuffer.append(data);
    answerPings();
    armDataPop();
}

void IRCServ::answerPings() {
    // Lines are handled one a tick in order, so a PING behind a flood (50,000 channels of a
    // LIST) would wait a minute for its turn and the server would give up on us. A PING with
    // half a second of lines before it, or one waiting while earlier lines' work runs in
    // slices, is answered as it arrives; the line still raises its event at its turn.
    const bool held = m_context.slicedWork().busy();
    QStringList pings = m_inBuffer.pingsToAnswer(held ? 0 : EarlyPongBacklog);
    if (held)
        pings += m_inBuffer.waitingPings();
    for (const QString& line : std::as_const(pings)) {
        trapped("HandleData",
                [&] { SendIRC(QStringLiteral("PONG :") + IRCLine::parse(line).Tailing, true); });
    }
}

QTimer* IRCServ::dataPopTimer(int level) {
    while (int(m_tmrDataPop.size()) <= level) {
        QTimer* t = makeTimer(1);
        const int made = int(m_tmrDataPop.size());
        connect(t, &QTimer::timeout, this, [this, made] { tmrDataPop_Timer(made); });
        m_tmrDataPop.push_back(t);
    }
    return m_tmrDataPop[size_t(level)];
}

void IRCServ::armDataPop() {
    // A tick with no whole line waiting does nothing, so the timer runs only while one waits:
    // an idle connection costs no wake-ups, and the pace stays one line a tick.
    if (!m_parsing || !m_inBuffer.hasLine())
        return;
    QTimer* t = dataPopTimer(m_dataPopDepth);
    if (!t->isActive())
        t->start();
}

void IRCServ::stopDataPop() {
    for (QTimer* t : m_tmrDataPop)
        t->stop();
}

void IRCServ::Winsock1_Close() {
    if (!m_socketLive)
        return;
    m_socketLive = false;
    QPointer<IRCServ> self(this);
    Disconnect(QString());
    if (!self)
        return;
    if (Retry)
        m_tmrRetry->start();
    else
        m_tmrRetry->stop();
}

void IRCServ::Winsock1_Error(QAbstractSocket::SocketError error) {
    // The peer closing is the close notice's business.
    if (error == QAbstractSocket::RemoteHostClosedError || !m_socketLive)
        return;
    linkLost(winsockNumber(error), m_socket->errorString());
}

void IRCServ::linkLost(qint32 number, const QString& description) {
    m_socketLive = false;
    QPointer<IRCServ> self(this);
    trapped("Winsock1_Error", [&] { emit SocketError(number, description); });
    if (!self)
        return;
    Disconnect(QString());
    if (!self)
        return;
    if (Retry)
        m_tmrRetry->start();
    else
        m_tmrRetry->stop();
}

void IRCServ::linkAlive() {
    m_tmrPingTimeout->stop();
    // What arrives while we leave starts no new watch.
    if (m_disconnectDepth == 0)
        m_tmrPing->start();
}

void IRCServ::stopLinkCheck() {
    m_tmrPing->stop();
    m_tmrPingTimeout->stop();
}

void IRCServ::tmrPing_Timer() {
    if (!m_socketLive || !socketConnected())
        return;
    // Any line that comes back proves the link, the PONG or another.
    m_tmrPingTimeout->start();
    trapped("tmrPing_Timer", [&] { SendIRC(QStringLiteral("PING :") + m_connectHost, true); });
}

void IRCServ::tmrPingTimeout_Timer() {
    // The link carries nothing, yet no close or reset came: a socket error that the socket
    // does not report.
    if (!m_socketLive)
        return;
    // No QUIT can go out on it, nor a close come back.
    closeSocket();
    linkLost(ErrLinkTimedOut, QStringLiteral("Connection timed out"));
}

void IRCServ::tmrRetry_Timer() {
    bool Cancel = false;
    trapped("tmrRetry_Timer", [&] { emit AutoRetryConnection(Cancel); });
    if (Cancel)
        return;
    // Stopped before the attempt: an attempt that fails at once (no route while offline) re-arms
    // the timer from inside the opening, and that must stay armed.
    m_tmrRetry->stop();
    openSocket(QStringLiteral("tmrRetry_Timer"));
}

// ---- reception ----

void IRCServ::tmrDataPop_Timer(int level) {
    QTimer* t = m_tmrDataPop[size_t(level)];
    // Only the innermost level parses; a deeper level's tick that was due when its box closed
    // has nothing left to do.
    // While work left by an earlier line runs in slices, the next line waits for it.
    if (level != m_dataPopDepth || !m_parsing || !m_inBuffer.hasLine()) {
        t->stop();
        return;
    }
    if (m_context.slicedWork().busy()) {
        t->stop();
        answerPings();
        return;
    }
    const QString line = m_inBuffer.takeLine();
    const bool answered = m_inBuffer.takenLineWasAnswered();
    t->stop();
    // Should a handler of this line open a modal box, the lines after it are paced by the next
    // level's timer meanwhile.
    ++m_dataPopDepth;
    armDataPop();
    QPointer<IRCServ> self(this);
    // A failing handler of one of the line's events is reported, and the next tick goes on.
    trapped("HandleData", [&] { HandleData(line, answered); });
    if (!self)
        return;
    --m_dataPopDepth;
    for (size_t deeper = size_t(m_dataPopDepth) + 1; deeper < m_tmrDataPop.size(); ++deeper)
        m_tmrDataPop[deeper]->stop();
    armDataPop();
}

void IRCServ::HandleData(const QString& text, bool pongSent) {
    const IRCLine line = IRCLine::parse(text);
    m_relayPrefix.observe(line, m_nickname);
    if (line.Numeric) {
        emit ServerRespond(line.Number, line.Parameters, line.Tailing);
        handleNumeric(line);
    } else {
        emit ServerStrRespond(line.Command, line.Parameters, line.Tailing);
        // Set after the event: a handler's nested loop may have handled other lines meanwhile.
        m_pongSent = pongSent;
        handleCommand(line);
    }
}

QStringList IRCServ::splitReply(const QString& buffer, const QString& separator) {
    if (buffer.isEmpty())
        return {};
    return buffer.split(separator);
}

void IRCServ::replacePlaceholder(const QString& placeholder, const QString& value) {
    m_replyBuffer.replace(placeholder, recordField(value, QChar(1)));
    replyBufferChanged();
}

void IRCServ::appendNames(const QString& names) {
    const qsizetype from = m_replySettled;
    m_replyBuffer += QLatin1Char(' ') + names;
    // The settled start has no double blank and does not end in a blank, so a pass over the
    // whole buffer changes only what follows it.
    QString rest = m_replyBuffer.mid(from);
    rest.replace(QStringLiteral("  "), QStringLiteral(" "));
    m_replyBuffer.truncate(from);
    m_replyBuffer += rest;
    // Trimmed: the settled start begins and ends with no white space, so only the end can go,
    // or the start when nothing was settled yet.
    qsizetype end = m_replyBuffer.size();
    while (end > from && m_replyBuffer.at(end - 1).isSpace())
        --end;
    m_replyBuffer.truncate(end);
    if (from == 0)
        m_replyBuffer = m_replyBuffer.trimmed();
    // Settled now: up to the first double blank left (a run of three or more blanks loses only
    // half its blanks a pass), short of the white space before it.
    const qsizetype doubled = m_replyBuffer.indexOf(QStringLiteral("  "), from);
    qsizetype settled = doubled < 0 ? m_replyBuffer.size() : doubled;
    while (settled > from && m_replyBuffer.at(settled - 1).isSpace())
        --settled;
    m_replySettled = settled;
}

void IRCServ::handleNumeric(const IRCLine& l) {
    const QString p1 = l.param(1);
    switch (l.Number) {
    case 1:
        LogedIn = true;
        armSend();
        emit LoginOK();
        break;
    case 5:
        emit Bounced(l.Tailing);
        break;
    case 265:
        emit LocalUsers(l.Tailing);
        break;
    case 266:
        emit GlobalUsers(l.Tailing);
        break;
    case 301:
        emit UserIsAway(p1, l.Tailing);
        if (!m_replyBuffer.isEmpty())
            replacePlaceholder(QStringLiteral("{AWAYDESC}"), l.Tailing);
        break;
    case 305:
        emit YourAwayState(false);
        break;
    case 306:
        emit YourAwayState(true);
        break;
    case 311: {
        m_replyTarget = p1;
        QStringList parts;
        for (const char* p : WhoisTemplate)
            parts << QLatin1String(p);
        m_replyBuffer = parts.join(QChar(1));
        replyBufferChanged();
        replacePlaceholder(QStringLiteral("{NICK}"), l.param(2));
        replacePlaceholder(QStringLiteral("{HOST}"), l.param(3));
        replacePlaceholder(QStringLiteral("{REAL}"), l.Tailing);
        break;
    }
    case 312:
        replacePlaceholder(QStringLiteral("{SERVER}"),
                           l.param(2) + QStringLiteral(", ") + l.Tailing);
        break;
    case 313:
        replacePlaceholder(QStringLiteral("{ISADMIN}"), l.Tailing);
        break;
    case 315: {
        const QStringList who = splitReply(m_replyBuffer, CrLf);
        m_replyBuffer.clear();
        replyBufferChanged();
        emit WHORespond(who);
        break;
    }
    case 317:
        replacePlaceholder(QStringLiteral("{IDLE}"), l.param(2));
        replacePlaceholder(QStringLiteral("{SIGNON}"), l.param(3));
        break;
    case 318: {
        const QString dash = QStringLiteral("-");
        const QString zero = QStringLiteral("0");
        replacePlaceholder(QStringLiteral("{HOST}"), dash);
        replacePlaceholder(QStringLiteral("{NICK}"), dash);
        replacePlaceholder(QStringLiteral("{REAL}"), dash);
        replacePlaceholder(QStringLiteral("{CHANS}"), dash);
        replacePlaceholder(QStringLiteral("{SERVER}"), dash);
        replacePlaceholder(QStringLiteral("{AWAYDESC}"), dash);
        replacePlaceholder(QStringLiteral("{IDLE}"), zero);
        replacePlaceholder(QStringLiteral("{SIGNON}"), zero);
        replacePlaceholder(QStringLiteral("{ISADMIN}"), QStringLiteral("is a Normal User"));
        const QStringList fields = splitReply(m_replyBuffer, QString(QChar(1)));
        const QString nick = m_replyTarget;
        m_replyBuffer.clear();
        replyBufferChanged();
        m_replyTarget.clear();
        emit WhoisReply(fields, nick);
        break;
    }
    case 319:
        replacePlaceholder(QStringLiteral("{CHANS}"), l.Tailing);
        break;
    case 322:
        if (!m_replyBuffer.isEmpty())
            m_replyBuffer += CrLf;
        m_replyBuffer += recordOf({p1, l.param(2), l.Tailing});
        break;
    case 323: {
        const QStringList channels = splitReply(m_replyBuffer, CrLf);
        m_replyBuffer.clear();
        replyBufferChanged();
        emit ChannelListReply(channels);
        break;
    }
    case 352: {
        if (!m_replyBuffer.isEmpty())
            m_replyBuffer += CrLf;
        const qsizetype space = l.Tailing.indexOf(QLatin1Char(' '));
        const QString hops = space < 0 ? l.Tailing : l.Tailing.left(space);
        const QString real = space < 0 ? QString() : l.Tailing.mid(space + 1);
        m_replyBuffer +=
            recordOf({p1, l.param(2), l.param(3), l.param(4), l.param(5), l.param(6), hops, real});
        break;
    }
    case 353:
        m_replyTarget = l.param(2);
        appendNames(l.Tailing);
        break;
    case 366: {
        const QStringList names = splitReply(m_replyBuffer, QStringLiteral(" "));
        const QString channel = m_replyTarget;
        m_replyBuffer.clear();
        replyBufferChanged();
        m_replyTarget.clear();
        emit NamesReceived(channel, names);
        break;
    }
    case 372:
        MOTD += l.Tailing + CrLf;
        break;
    case 375:
        MOTD = l.Tailing + CrLf;
        break;
    case 376:
        emit MOTDReceived(MOTD);
        break;
    case 401:
        emit UserNotExist(p1);
        break;
    // Not 404: it refuses one line (a moderated channel, a ban), we are still in the channel,
    // and the router shows the refusal in the channel's window.
    case 442:
        emit YouAreNotInThisChannel(p1);
        break;
    case 422:
        MOTD = QStringLiteral("- There is no MOTD");
        emit MOTDReceived(MOTD);
        break;
    case 431:
    case 432:
        emit NicknameError(l.Tailing);
        break;
    case 433:
    case 436:
        handleNickInUse();
        break;
    case 438:
        emit QuickNickChange();
        m_tmrNickChangeEnforce->start();
        break;
    case 473:
        emit ChannelInvitationOnly(p1);
        break;
    case 474:
        emit ChannelBanned(p1);
        break;
    case 475:
        emit ChannelKeyRequired(p1);
        break;
    case 927:
        emit AlreadyInChannel(p1);
        break;
    default:
        break;
    }
}

void IRCServ::handleNickInUse() {
    QString Alternate;
    emit NicknameInUse(Alternate);
    m_tmrLogin->stop();
    if (Alternate.isEmpty())
        return;
    m_nickname = Alternate;
    SendIRC(QStringLiteral("NICK ") + m_nickname, true);
    m_loginStep = 0;
    m_tmrLogin->start();
}

void IRCServ::handleCommand(const IRCLine& l) {
    const QString& cmd = l.Command;
    if (cmd == QLatin1String("JOIN")) {
        if (IRCLine::sameNick(l.Nick, m_nickname))
            emit YouJoinChannel(l.Tailing);
        else
            emit UserJoinChannel(l.Tailing, l.Nick, l.User, l.Host);
    } else if (cmd == QLatin1String("PART")) {
        if (IRCLine::sameNick(l.Nick, m_nickname))
            emit YouPartChannel(l.param(0));
        else
            emit UserPartChannel(l.param(0), l.Nick, l.User, l.Host, l.Tailing);
    } else if (cmd == QLatin1String("QUIT")) {
        emit UserQuit(l.Nick, l.User, l.Host, l.Tailing);
    } else if (cmd == QLatin1String("NICK")) {
        // A NICK without a new nick is malformed; taking it would rename a window, a table
        // entry or a list row to nothing.
        if (l.Tailing.trimmed().isEmpty())
            return;
        if (IRCLine::sameNick(l.Nick, m_nickname)) {
            emit YouChangeNick(l.Tailing);
            m_nickname = l.Tailing;
            m_tmrNickChangeEnforce->stop();
        } else {
            emit UserChangeNick(l.Nick, l.Tailing, l.User, l.Host);
        }
    } else if (cmd == QLatin1String("PING")) {
        if (!m_pongSent)
            SendIRC(QStringLiteral("PONG :") + l.Tailing, true);
    } else if (cmd == QLatin1String("PRIVMSG")) {
        QString command, args;
        const bool ctcp = IRCLine::splitCtcp(l.Tailing, command, args);
        if (IRCLine::sameNick(l.param(0), m_nickname)) {
            if (ctcp)
                emit PMSpecialTextArrived(l.Nick, l.User, l.Host, command, args);
            else if (!l.Tailing.isEmpty())
                emit PMTextArrived(l.Nick, l.User, l.Host, l.Tailing);
        } else if (!l.Tailing.isEmpty()) {
            if (ctcp)
                emit SpecialTextArrived(l.Nick, l.User, l.Host, l.param(0), command, args);
            else
                emit TextArrived(l.Nick, l.User, l.Host, l.param(0), l.Tailing);
        }
    } else if (cmd == QLatin1String("NOTICE")) {
        QString command, args;
        if (IRCLine::splitCtcp(l.Tailing, command, args))
            emit SpecialNoticeArrived(l.Nick, l.User, l.Host, command, args);
        else if (!l.Tailing.isEmpty())
            emit NoticeArrived(l.Nick, l.User, l.Host, l.Tailing);
    } else if (cmd == QLatin1String("MODE")) {
        handleMode(l);
    } else if (cmd == QLatin1String("KICK")) {
        const QString channel = l.param(0);
        if (l.param(1).toUpper() == m_nickname.toUpper()) {
            emit YouAreKicked(channel, l.Tailing, l.Nick);
            emit YouPartChannel(channel);
        } else {
            emit UserKicked(channel, l.Tailing, l.Nick);
            emit UserPartChannel(channel, l.param(1), l.User, l.Host,
                                 QStringLiteral("Kicked by ") + l.Nick);
        }
    }
}

void IRCServ::handleMode(const IRCLine& l) {
    const QString target = l.param(0);
    if (IRCLine::sameNick(target, m_nickname)) {
        const qint32 modes = DecodeModes(l.Tailing, m_userMode);
        emit YouChangedMode(modes);
        m_userMode = modes;
    } else if (target.startsWith(QLatin1Char('#'))) {
        qint32 mask = 0;
        if (l.param(2).isEmpty()) {
            emit RetriveChannelMode(target, mask);
            mask = DecodeModes(l.param(1), mask);
            emit ChannelChangedMode(target, mask);
        } else {
            emit RetriveUserMode(l.param(2), mask);
            mask = DecodeModes(l.param(1), mask);
            emit UserChangeMode(l.param(2), l.param(3), mask);
        }
    }
}

// ---- mode masks ----

qint32 IRCServ::DecodeModes(const QString& Text, qint32 InitialModes) {
    return ModeMask::DecodeModes(Text, InitialModes);
}

void IRCServ::SendEncodedModes(qint32 Modes, qint32 OldModes, const QString& ModeExtra,
                               const QString& ModeCommand) {
    ModeMask::SendEncodedModes(
        Modes, OldModes, ModeExtra, ModeCommand, [this](const QString& line) { SendIRC(line); },
        &m_context.errorTrap());
}

void IRCServ::ChangeChanMode(const QString& Channel, qint32 NewMode, const QString& ExtraData) {
    ModeMask::ChangeChanMode(
        Channel, NewMode, ExtraData, [this](const QString& line) { SendIRC(line); },
        &m_context.errorTrap());
}

} // namespace telvora
