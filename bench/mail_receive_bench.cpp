// How fast a 10,000-line offline mail comes in through the real IRC control and the mail
// exchange: a loopback server plays the service bot and sends the next line the moment the
// messenger acknowledges the last one, so the figure is the messenger's own pace (the parser's
// one line a 1 ms tick, and the line and its count on disk before each acknowledgement).
//
//   mail_receive_bench [lines]        (default 10000)
#include <cstdio>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "messenger/core/MessengerContext.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/mail/MailTransport.h"

namespace {

// Answers the login and plays the bot's side of one mail.
class FakeBot : public QObject {
public:
    explicit FakeBot(int lines) : m_lines(lines) {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_client = m_server.nextPendingConnection();
            m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(m_client, &QTcpSocket::readyRead, this, [this] { read(); });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool done() const { return m_done; }

private:
    void say(const QByteArray& line) { m_client->write(line + "\r\n"); }
    void ctcp(const QByteArray& text) {
        say(":ArdovanServ!bot@127.0.0.1 PRIVMSG me :\x01MAIL " + text + "\x01");
    }
    void read() {
        m_buffer += m_client->readAll();
        qsizetype end;
        while ((end = m_buffer.indexOf("\r\n")) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 2);
            if (line.startsWith("USER "))
                say(":irc.local 001 me :Welcome");
            else if (line.endsWith("MAIL 0 0\x01") && !m_started) {
                m_started = true;
                ctcp("START carol 2026/12/14_10:00 " + QByteArray::number(m_lines) + " 1 Bench");
            } else if (line.endsWith("MAIL OK\x01") && m_started && !m_done) {
                if (m_sent < m_lines)
                    ctcp("DUMP line " + QByteArray::number(++m_sent) +
                         " of the benchmark mail, about as long as a chunk gets");
                else {
                    ctcp("DONE");
                    m_done = true;
                }
            }
        }
    }

    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    QByteArray m_buffer;
    int m_lines;
    int m_sent = 0;
    bool m_started = false;
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    telvora::MessengerContext ctx(home.filePath(QStringLiteral("Telvora")));
    ctx.ensureFolders();
    telvora::IRCServ irc(ctx);
    irc.setNickname(QStringLiteral("me"));
    telvora::MailTransport mail(ctx);
    mail.sendToBot = [&irc](const QString& text) {
        irc.SendText(QStringLiteral("ArdovanServ"), text, true);
    };
    QObject::connect(&irc, &telvora::IRCServ::PMSpecialTextArrived, &app,
                     [&mail](const QString&, const QString&, const QString&, const QString& Cmd,
                             const QString& Text) {
                         if (Cmd == QLatin1String("MAIL"))
                             mail.HandleMailCmd(Text);
                     });
    FakeBot bot(lines);
    irc.Connect(QStringLiteral("127.0.0.1"), bot.port());
    QDeadlineTimer login(10000);
    while (!irc.LogedIn && !login.hasExpired())
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);

    QElapsedTimer clock;
    clock.start();
    mail.CheckRCVMail();
    QDeadlineTimer deadline(30 * 60 * 1000);
    while (!bot.done() && !deadline.hasExpired())
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    while (mail.MailReceiving && !deadline.hasExpired())
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = clock.elapsed() / 1000.0;
    const bool complete = QFile::exists(ctx.path(QStringLiteral("Mail/i1.tqm")));
    std::printf("mail_receive: %d lines in %.2f s: %.0f lines/s%s\n", lines, seconds,
                lines / seconds, complete ? "" : " (INCOMPLETE)");
    std::printf("  pace set by the parser tick alone: 1000 lines/s; each line and its count are\n"
                "  written before the acknowledgement (settings writes are atomic and synced)\n");
    return complete ? 0 : 1;
}
