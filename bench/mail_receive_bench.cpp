// How fast offline mail comes in through the real IRC control and the mail exchange: a loopback
// server plays the service bot and sends its next reply the moment the messenger acknowledges
// the last one, so the figures are the messenger's own pace. The protocol allows one line a
// 1 ms parser tick, so a mail of N lines takes N ms at best; the goal is 1.2 x that.
//
//   mail_receive_bench [lines] [rounds]      (default 1000 lines, 3 rounds; medians)
//
// Three figures a round, in turn:
// - "control alone": the same exchange answered by a handler that only acknowledges, so the
//   pace of the parser tick on this machine as it is loaded right now;
// - "mail": a mail of `lines` lines into Mail/, and its ratio to the protocol (lines x 1 ms)
//   and to the control alone;
// - "300 STARTs": 300 STARTs of different mails back to back, then one line and DONE of the
//   last: how long the messenger is held before the next check could run (protocol: 302 ms).
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "BenchMeasure.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/mail/MailTransport.h"

namespace {

// Answers the login and plays the bot's side: `starts` STARTs (each a new mail) answered one
// by one, then `lines` body lines and DONE of the last one.
class FakeBot : public QObject {
public:
    FakeBot(int starts, int lines) : m_starts(starts), m_lines(lines) {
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
    void start() {
        ++m_started;
        ctcp("START carol 2026/12/14_10:00 " + QByteArray::number(m_lines) + ' ' +
             QByteArray::number(m_started) + " Bench");
    }
    void read() {
        m_buffer += m_client->readAll();
        qsizetype end;
        while ((end = m_buffer.indexOf("\r\n")) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 2);
            if (line.startsWith("USER "))
                say(":irc.local 001 me :Welcome");
            else if (line.endsWith("MAIL 0 0\x01") && m_started == 0)
                start();
            else if (line.endsWith("MAIL OK\x01") && m_started > 0 && !m_done) {
                if (m_started < m_starts)
                    start();
                else if (m_sent < m_lines)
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
    int m_starts;
    int m_lines;
    int m_started = 0;
    int m_sent = 0;
    bool m_done = false;
};

// One exchange in a fresh home: seconds from the first poll until the mail is complete (or,
// with `ackOnly`, until the bot sent DONE); negative when it did not complete.
double run(int starts, int lines, bool ackOnly) {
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
    const std::function<void(const QString&)> handle =
        ackOnly ? std::function<void(const QString&)>([&irc](const QString&) {
            irc.SendText(QStringLiteral("ArdovanServ"), QStringLiteral("MAIL OK"), true);
        })
                : std::function<void(const QString&)>(
                      [&mail](const QString& text) { mail.HandleMailCmd(text); });
    QObject::connect(&irc, &telvora::IRCServ::PMSpecialTextArrived, &irc,
                     [&handle](const QString&, const QString&, const QString&, const QString& Cmd,
                               const QString& Text) {
                         if (Cmd == QLatin1String("MAIL"))
                             handle(Text);
                     });
    FakeBot bot(starts, lines);
    irc.Connect(QStringLiteral("127.0.0.1"), bot.port());
    QDeadlineTimer login(10000);
    while (!irc.LogedIn && !login.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    const bench::Stopwatch clock;
    mail.CheckRCVMail();
    QDeadlineTimer deadline(30 * 60 * 1000);
    while (!bot.done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    while (!ackOnly && mail.MailReceiving && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = clock.seconds();
    const bool complete =
        ackOnly
            ? bot.done()
            : QDir(ctx.path(QStringLiteral("Mail"))).entryList({QStringLiteral("i*.tqm")}).size() ==
                  1;
    return complete ? seconds : -seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    constexpr int Storm = 300;
    std::vector<double> control, mail, storm;
    bool complete = true;
    for (int r = 0; r < rounds; ++r) {
        control.push_back(run(1, lines, true));
        mail.push_back(run(1, lines, false));
        storm.push_back(run(Storm, 1, false));
        complete = complete && control.back() > 0 && mail.back() > 0 && storm.back() > 0;
    }
    const double c = median(control);
    const double m = median(mail);
    const double s = median(storm);
    const double protocol = lines / 1000.0;
    std::printf("mail_receive (median of %d rounds)%s\n", rounds, complete ? "" : " (INCOMPLETE)");
    std::printf("  control alone: %d lines in %.2f s (%.2f x the protocol's %.2f s)\n", lines, c,
                c / protocol, protocol);
    std::printf("  mail:          %d lines in %.2f s: %.0f lines/s, %.2f x the protocol, %.2f x "
                "the control alone (goal: at most 1.2 x the protocol)\n",
                lines, m, lines / m, m / protocol, m / c);
    std::printf("  %d STARTs, a line and DONE: %.2f s (protocol: %.2f s)\n", Storm, s,
                (Storm + 2) / 1000.0);
    return complete ? 0 : 1;
}
