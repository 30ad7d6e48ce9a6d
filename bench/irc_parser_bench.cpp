// How fast the IRC control takes server lines apart, and how fast its parser tick hands them on.
// The parser's own cost (receive buffer and line parse, 100,000 lines) is measured apart from
// the tick pacing (one line per 1 ms tick through a real socket), which dominates in use.
#include "messenger/irc/IRCLine.h"
#include "messenger/irc/IRCReceiveBuffer.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int ParserLines = 100000;

// A mix like a busy channel: texts, CTCPs, names, WHO entries, joins, parts, pings.
QByteArray serverTraffic(int lines) {
    const char* const kinds[] = {
        ":bob!~bob@10.0.0.2 PRIVMSG #system :hello everybody, how are you today?\r\n",
        ":carol!~c@10.0.0.3 PRIVMSG me :\x01"
        "ACTION waves\x01\r\n",
        ":irc.test.local 353 me = #system :@op +voice alice bob carol dave erin frank\r\n",
        ":irc.test.local 352 me #system ~bob 10.0.0.2 irc.test.local bob H :0 UL:city.north\r\n",
        ":dave!~d@10.0.0.4 JOIN :#system\r\n",
        ":dave!~d@10.0.0.4 PART #system :see you\r\n",
        "PING :irc.test.local\r\n",
        ":op!~o@10.0.0.1 MODE #system +o bob\r\n",
    };
    QByteArray out;
    for (int i = 0; i < lines; ++i)
        out += kinds[i % 8];
    return out;
}

void parseLines(benchmark::State& state) {
    const QByteArray traffic = serverTraffic(ParserLines);
    for (auto _ : state) {
        telvora::IRCReceiveBuffer buffer;
        // Socket reads arrive in pieces of a few kilobytes.
        for (qsizetype at = 0; at < traffic.size(); at += 4096)
            buffer.append(traffic.mid(at, 4096));
        int handled = 0;
        while (buffer.hasLine()) {
            const telvora::IRCLine line = telvora::IRCLine::parse(buffer.takeLine());
            benchmark::DoNotOptimize(line.Parameters.size());
            ++handled;
        }
        if (handled != ParserLines)
            state.SkipWithError("lines lost");
    }
    state.SetItemsProcessed(state.iterations() * ParserLines);
}
BENCHMARK(parseLines)->Unit(benchmark::kMillisecond);

void parseOnly(benchmark::State& state) {
    QStringList lines;
    for (const QByteArray& l : serverTraffic(ParserLines).split('\n'))
        if (!l.isEmpty())
            lines << QString::fromUtf8(l.chopped(1));
    for (auto _ : state)
        for (const QString& l : lines)
            benchmark::DoNotOptimize(telvora::IRCLine::parse(l).Tailing.size());
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);

// The whole control: a loopback server sends a burst; the control raises one event a tick.
void tickPacing(benchmark::State& state) {
    const int burst = int(state.range(0));
    QTemporaryDir home;
    telvora::MessengerContext context(home.path());
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QPointer<QTcpSocket> peer;
    QObject::connect(&server, &QTcpServer::newConnection,
                     [&] { peer = server.nextPendingConnection(); });

    telvora::IRCServ irc(context);
    irc.setNickname(QStringLiteral("me"));
    int texts = 0;
    QObject::connect(&irc, &telvora::IRCServ::PMTextArrived, [&] { ++texts; });
    irc.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    const QDeadlineTimer connectBy(5000);
    while (!peer && !connectBy.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (!peer) {
        state.SkipWithError("no connection");
        return;
    }
    QByteArray lines;
    for (int i = 0; i < burst; ++i)
        lines += ":bob!~b@10.0.0.2 PRIVMSG me :line " + QByteArray::number(i) + "\r\n";

    for (auto _ : state) {
        texts = 0;
        // Waits in the event loop proper: processEvents with a time limit drops
        // WaitForMoreEvents and would spin, measuring this loop instead of the control.
        QEventLoop loop;
        const QMetaObject::Connection done =
            QObject::connect(&irc, &telvora::IRCServ::PMTextArrived, &loop, [&] {
                if (texts >= burst)
                    loop.quit();
            });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        peer->write(lines);
        loop.exec();
        QObject::disconnect(done);
        if (texts < burst)
            state.SkipWithError("burst not handled in time");
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(tickPacing)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A connected control with nothing to read: the CPU it costs the process a second. The parse
// tick runs only while a complete line waits, so this stays near nothing.
void idleConnected(benchmark::State& state) {
    QTemporaryDir home;
    telvora::MessengerContext context(home.path());
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QPointer<QTcpSocket> peer;
    QObject::connect(&server, &QTcpServer::newConnection,
                     [&] { peer = server.nextPendingConnection(); });
    telvora::IRCServ irc(context);
    irc.setNickname(QStringLiteral("me"));
    irc.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    QEventLoop connecting;
    QObject::connect(&server, &QTcpServer::newConnection, &connecting, &QEventLoop::quit);
    QTimer::singleShot(5000, &connecting, &QEventLoop::quit);
    if (!peer)
        connecting.exec();
    if (!peer) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
BENCHMARK(idleConnected)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
