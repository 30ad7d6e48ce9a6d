#include "servicebot/ServiceBot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace servicebot {

namespace {
const char Ctcp = '\x01';
}

QString stripLineBreaks(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(0));
    return text;
}

ServiceBot::ServiceBot(BotOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    connect(&m_socket, &QTcpSocket::readyRead, this, &ServiceBot::onReadyRead);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        sendLine("NICK " + m_options.nick.toUtf8());
        sendLine("USER " + m_options.nick.toUtf8() + " 0 * :Community service bot");
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        m_loggedIn = false;
        m_reconnect.start();
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            m_reconnect.start();
    });
    m_reconnect.setSingleShot(true);
    m_reconnect.setInterval(2000);
    connect(&m_reconnect, &QTimer::timeout, this,
            [this] { m_socket.connectToHost(m_options.server, m_options.port); });

    // The look-up service tells a connecting peer the address it connected from, then hangs up.
    connect(&m_lookup, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* peer = m_lookup.nextPendingConnection()) {
            QHostAddress a = peer->peerAddress();
            bool ok = false;
            const QHostAddress v4(a.toIPv4Address(&ok));
            peer->write((ok ? v4 : a).toString().toLatin1());
            peer->disconnectFromHost();
            connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
}

ServiceBot::~ServiceBot() {
    // A connected socket says "disconnected" while it is destroyed, after the reconnect timer
    // is gone: nothing of ours may hear it.
    m_socket.disconnect(this);
}

bool ServiceBot::start(QString* error) {
    loadAnnouncements();
    if (!m_lookup.listen(m_options.lookupAddress, m_options.lookupPort)) {
        if (error)
            *error = QStringLiteral("look-up service: %1").arg(m_lookup.errorString());
        return false;
    }
    m_socket.connectToHost(m_options.server, m_options.port);
    return true;
}

void ServiceBot::sendLine(const QByteArray& line) {
    m_socket.write(line + "\r\n");
    Q_EMIT lineSent(line);
}

void ServiceBot::sendCtcp(const QString& to, const QString& text) {
    sendLine("PRIVMSG " + stripLineBreaks(to).toUtf8() + " :" + Ctcp +
             stripLineBreaks(text).toUtf8() + Ctcp);
}

void ServiceBot::onReadyRead() {
    m_buffer += m_socket.readAll();
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            handleLine(line);
    }
    // A peer that never ends its line does not get to grow our buffer without bound.
    if (m_buffer.size() > 64 * 1024)
        m_buffer.clear();
}

void ServiceBot::handleLine(const QByteArray& raw) {
    const QString line = QString::fromUtf8(raw);
    QString prefix;
    QString rest = line;
    if (rest.startsWith(QLatin1Char(':'))) {
        const qsizetype sp = rest.indexOf(QLatin1Char(' '));
        if (sp < 0)
            return;
        prefix = rest.mid(1, sp - 1);
        rest = rest.mid(sp + 1);
    }
    const qsizetype sp = rest.indexOf(QLatin1Char(' '));
    const QString command = (sp < 0 ? rest : rest.left(sp)).toUpper();
    const QString params = sp < 0 ? QString() : rest.mid(sp + 1);

    if (command == QLatin1String("PING")) {
        sendLine("PONG " + params.toUtf8());
    } else if (command == QLatin1String("001")) {
        m_loggedIn = true;
        Q_EMIT loggedIn();
    } else if (command == QLatin1String("433")) {
        // Somebody holds our nick: take a numbered one rather than stay unnamed.
        m_options.nick += QLatin1Char('_');
        sendLine("NICK " + m_options.nick.toUtf8());
    } else if (command == QLatin1String("PRIVMSG")) {
        const qsizetype colon = params.indexOf(QLatin1String(" :"));
        if (colon < 0)
            return;
        const QString target = params.left(colon);
        const QString text = params.mid(colon + 2);
        const QString from = prefix.section(QLatin1Char('!'), 0, 0);
        if (target.compare(m_options.nick, Qt::CaseInsensitive) != 0 || from.isEmpty())
            return;
        if (text.size() >= 2 && text.startsWith(QLatin1Char(Ctcp))) {
            QString inner = text.mid(1);
            if (inner.endsWith(QLatin1Char(Ctcp)))
                inner.chop(1);
            handleCtcp(from, inner);
        }
    }
}

void ServiceBot::handleCtcp(const QString& from, const QString& text) {
    const QString command = text.section(QLatin1Char(' '), 0, 0);
    const QString rest = text.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("INFO")) {
        const QString what = rest.section(QLatin1Char(' '), 0, 0);
        const QString nick = rest.section(QLatin1Char(' '), 1, 1);
        if (what == QLatin1String("IP") && !nick.isEmpty())
            sendCtcp(from,
                     QStringLiteral("IP %1 %2").arg(m_options.lookupAddress.toString(), nick));
    } else if (command == QLatin1String("MAIL")) {
        const QString word = rest.section(QLatin1Char(' '), 0, 0);
        if (word == QLatin1String("SENDREQUEST"))
            sendCtcp(from, QStringLiteral("MAIL SENDWAIAT"));
        else if (word != QLatin1String("OK") && !word.startsWith(QLatin1String("SEND")))
            sendCtcp(from, QStringLiteral("MAIL NOMAIL"));
    } else if (command == QLatin1String("ANN")) {
        handleAnn(from, rest);
    }
}

void ServiceBot::handleAnn(const QString& from, const QString& rest) {
    const QString word = rest.section(QLatin1Char(' '), 0, 0);
    if (word == QLatin1String("HAS")) {
        const qint32 last = rest.section(QLatin1Char(' '), 1, 1).toInt();
        for (const Announcement& a : std::as_const(m_announcements)) {
            if (a.id > last) {
                sendCtcp(from, QStringLiteral("ANN ANN ") + a.record);
                return;
            }
        }
        sendCtcp(from, QStringLiteral("ANN NO"));
    } else if (word == QLatin1String("POST")) {
        // POST <hours> <category> <text>
        bool hoursOk = false, categoryOk = false;
        const int hours = rest.section(QLatin1Char(' '), 1, 1).toInt(&hoursOk);
        const int category = rest.section(QLatin1Char(' '), 2, 2).toInt(&categoryOk);
        const QString body = rest.section(QLatin1Char(' '), 3);
        if (!hoursOk || !categoryOk || hours <= 0 || category < 0 || category > 7 || body.isEmpty())
            return;
        Announcement a;
        a.id = m_announcements.isEmpty() ? 1 : m_announcements.last().id + 1;
        QString posted =
            QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        posted.replace(QLatin1Char(' '), QLatin1Char('_'));
        a.record = QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(a.id)
                       .arg(from)
                       .arg(hours)
                       .arg(posted)
                       .arg(category)
                       .arg(stripLineBreaks(body));
        m_announcements << a;
        saveAnnouncement(a);
    }
}

void ServiceBot::loadAnnouncements() {
    if (m_options.home.isEmpty())
        return;
    QFile f(m_options.home + QStringLiteral("/announcements.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        bool ok = false;
        const qint32 id = line.section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (ok && id > 0)
            m_announcements << Announcement{id, line};
    }
}

void ServiceBot::saveAnnouncement(const Announcement& a) {
    if (m_options.home.isEmpty() || !QDir().mkpath(m_options.home))
        return;
    QFile f(m_options.home + QStringLiteral("/announcements.txt"));
    if (f.open(QIODevice::Append))
        f.write(a.record.toUtf8() + "\r\n");
}

} // namespace servicebot
