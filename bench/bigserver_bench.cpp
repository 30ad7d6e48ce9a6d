// A big server's floods against a whole main window logged in to a loopback server that plays
// the IRC server: LIST with 50,000 channels, NAMES with 20,000 nicks, WHO with 20,000 replies,
// 5,000 JOINs, 5,000 PARTs and 5,000 QUITs (the last two of members a NAMES reply listed
// first). Each case runs in a window of its own. The server writes the whole flood at once,
// then a PING, then a marker line (a 265 reply) whose handling shows the flood is through.
// Reported: seconds until the marker was handled, how long the PONG took, the longest stall
// of the event loop (seen by a 1 ms timer) and the growth of the resident memory.
// Goals: the PONG within 1 s, no stall over 100 ms; the floods themselves go at the control's
// pace of one line a 1 ms tick.
#include "BenchMeasure.h"
#include "BenchWindows.h"

#include "messenger/core/MessengerContext.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/main/Form1.h"

#include <benchmark/benchmark.h>

#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A flood case gives up after this long (the old code took minutes for some).
constexpr qint64 CapMs = 240000;

QByteArray memberNick(int i) {
    return "member" + QByteArray::number(i);
}

QByteArray namesFlood(int nicks) {
    QByteArray out;
    for (int i = 0; i < nicks; i += 40) {
        out += ":irc.test 353 me = #big :";
        for (int k = i; k < std::min(nicks, i + 40); ++k)
            out += (k % 11 == 0 ? "@" : "") + memberNick(k) + (k + 1 < i + 40 ? " " : "");
        out += "\r\n";
    }
    return out + ":irc.test 366 me #big :End of NAMES list\r\n";
}

QByteArray listFlood(int channels) {
    QByteArray out;
    for (int i = 0; i < channels; ++i)
        out += ":irc.test 322 me #chan" + QByteArray::number(i) + " " + QByteArray::number(i % 50) +
               " :Topic of channel " + QByteArray::number(i) + "\r\n";
    return out + ":irc.test 323 me :End of LIST\r\n";
}

QByteArray whoFlood(int users) {
    QByteArray out;
    for (int i = 0; i < users; ++i)
        out += ":irc.test 352 me #big u 10.0." + QByteArray::number(i / 250) + "." +
               QByteArray::number(i % 250) + " irc.test " + memberNick(i) + " H :0 UL:Region" +
               QByteArray::number(i % 10) + ".Town" + QByteArray::number((i / 10) % 50) +
               "@ap1\r\n";
    return out + ":irc.test 315 me * :End of WHO list\r\n";
}

QByteArray eachMember(int count, const QByteArray& what) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += ":" + memberNick(i) + "!u@h " + what + "\r\n";
    return out;
}

QByteArray joinFlood(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += ":joiner" + QByteArray::number(i) + "!u@h JOIN :#big\r\n";
    return out;
}

// The IRC server's side: a welcome, then floods on demand, each followed by a PING and the
// marker.
class ScriptedServer : public QObject {
public:
    ScriptedServer() {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_client = m_server.nextPendingConnection();
            connect(m_client, &QTcpSocket::readyRead, this, [this] { read(); });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool loggedIn = false;
    qint64 pongMs = -1;

    void flood(const QByteArray& lines) {
        pongMs = -1;
        m_client->write(lines);
        m_client->write("PING :flood\r\n");
        m_pingSent.restart();
        m_client->write(":irc.test 265 me :marker\r\n");
    }

private:
    void read() {
        while (m_client->canReadLine()) {
            const QByteArray line = m_client->readLine().trimmed();
            if (line.startsWith("USER ")) {
                m_client->write(":irc.test 001 me :Welcome\r\n:me!u@h JOIN :#big\r\n");
                loggedIn = true;
            } else if (line == "PONG :flood" && pongMs < 0) {
                pongMs = qint64(m_pingSent.ms());
            }
        }
    }
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    bench::Stopwatch m_pingSent;
};

bool waitFor(const std::function<bool()>& done, qint64 ms) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// One case: a fresh window, an optional flood to set the scene, then the measured flood.
void runCase(benchmark::State& state, const QByteArray& scene, const QByteArray& measured) {
    QTemporaryDir folder;
    ScriptedServer server;
    telvora::MessengerContext context(folder.path());
    context.ensureFolders();
    context.nickDecode().LoadPerflixes();
    telvora::modDeclerations& g = context.globals();
    g.ServerHost = QStringLiteral("127.0.0.1");
    g.ServerPort = server.port();
    g.MyNick = g.BaseNick = QStringLiteral("me");
    g.ReconnectNeeded = true;
    auto* window = new telvora::Form1(context);
    window->Form_Load();
    window->show();
    int markers = 0;
    QObject::connect(&window->IRCServ1(), &telvora::IRCServ::LocalUsers, [&] { ++markers; });
    if (!waitFor([&] { return window->IRCServ1().LogedIn && server.loggedIn; }, 20000)) {
        state.SkipWithError("no login");
        delete window;
        return;
    }
    waitFor([] { return false; }, 300);
    if (!scene.isEmpty()) {
        server.flood(scene);
        if (!waitFor([&] { return markers == 1; }, CapMs)) {
            state.SkipWithError("the scene was not set in time");
            delete window;
            return;
        }
    }
    const int wanted = markers + 1;

    bench::StallProbe probe;
    const double before = bench::residentMiB();
    probe.start();
    server.flood(measured);
    const bool done = waitFor([&] { return markers == wanted; }, CapMs);
    const qint64 took = probe.elapsedMs();
    probe.stop();
    state.counters["done"] = done ? 1 : 0;
    state.counters["seconds"] = double(took) / 1000.0;
    state.counters["pong_ms"] = double(server.pongMs);
    state.counters["longest_stall_ms"] =
        double(std::max(probe.longestMs(), took - probe.lastTickMs()));
    state.counters["rss_growth_MiB"] = bench::residentMiB() - before;
    window->IRCServ1().Disconnect(QStringLiteral("bye"));
    delete window;
}

void BM_List50000(benchmark::State& state) {
    for (auto _ : state)
        runCase(state, {}, listFlood(50000));
}
BENCHMARK(BM_List50000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Names20000(benchmark::State& state) {
    for (auto _ : state)
        runCase(state, {}, namesFlood(20000));
}
BENCHMARK(BM_Names20000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Who20000(benchmark::State& state) {
    for (auto _ : state)
        runCase(state, {}, whoFlood(20000));
}
BENCHMARK(BM_Who20000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Join5000(benchmark::State& state) {
    for (auto _ : state)
        runCase(state, {}, joinFlood(5000));
}
BENCHMARK(BM_Join5000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Part5000(benchmark::State& state) {
    for (auto _ : state)
        runCase(state, namesFlood(20000), eachMember(5000, "PART #big :bye"));
}
BENCHMARK(BM_Part5000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Quit5000(benchmark::State& state) {
    for (auto _ : state)
        runCase(state, namesFlood(20000), eachMember(5000, "QUIT :bye"));
}
BENCHMARK(BM_Quit5000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runWindowBenchmarks(argc, argv);
}
