// Cost of the users panel's rebuild after a WHO reply of 1,000 users: the tree alone filled
// from 1,000 WHO records (with the friends and ignore lists, as the panel does it), and a whole
// main window fed the 1,000 reply lines over loopback by a scripted server, reporting the
// longest stall of the event loop while the reply is read and the tree rebuilt, and how much
// the resident memory grew over ten such refreshes. Goals: no stall over 50 ms, growth under
// 10 MB.
#include "BenchMeasure.h"
#include "BenchWindows.h"

#include "messenger/core/MessengerContext.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/main/Form1.h"
#include "messenger/panels/UserTree.h"
#include "messenger/panels/UsersPanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int Users = 1000;

// User i: spread over 10 regions of 10 towns each, every tenth one unregistered, every
// seventh one tagged.
QString nickOf(int i) {
    return QStringLiteral("user%1").arg(i) + (i % 7 == 0 ? QStringLiteral("[AWAY]") : QString());
}
QString realNameOf(int i) {
    if (i % 10 == 0)
        return QStringLiteral("Guest %1").arg(i);
    return QStringLiteral("UL:Region%1.Town%2@ap%3").arg(i % 10).arg((i / 10) % 10).arg(i % 5);
}

QStringList whoRecords() {
    QStringList records;
    for (int i = 0; i < Users; ++i)
        records << QStringList{"#lindevar",
                               "u",
                               QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250),
                               "irc.test",
                               nickOf(i),
                               "H",
                               "0",
                               realNameOf(i)}
                       .join(QChar(5));
    return records;
}

void BM_TreeFromWhoRecords(benchmark::State& state) {
    QTemporaryDir folder;
    telvora::MessengerContext context(folder.path());
    context.ensureFolders();
    context.nickDecode().LoadPerflixes();
    for (int i = 0; i < 50; ++i)
        context.friends().FriendNicks << QStringLiteral("user%1").arg(i * 13);
    telvora::UsersPanel panel(context);
    panel.resize(260, 400);
    panel.show();
    const QStringList records = whoRecords();
    for (auto _ : state) {
        panel.IRCServ1_WHORespond(records);
        QCoreApplication::processEvents();
    }
    state.counters["nodes"] = double(panel.UserTree1()->nodes().count());
    state.counters["online"] = double(panel.UserTree1()->OnlineCount());
}
BENCHMARK(BM_TreeFromWhoRecords)->Unit(benchmark::kMillisecond);

// The same 1,000 users into the nodes alone, without a widget: the share of the tree's rules.
void BM_NodesFromWhoRecords(benchmark::State& state) {
    QTemporaryDir folder;
    telvora::MessengerContext context(folder.path());
    context.ensureFolders();
    context.nickDecode().LoadPerflixes();
    telvora::UserTreeNodes nodes(context.nickDecode());
    for (auto _ : state) {
        nodes.Clear();
        for (int i = 0; i < Users; ++i)
            nodes.AddUser(realNameOf(i), QStringLiteral("h%1").arg(i), nickOf(i));
    }
    state.counters["nodes"] = double(nodes.count());
}
BENCHMARK(BM_NodesFromWhoRecords)->Unit(benchmark::kMillisecond);

// The IRC server's side: a welcome, then on every "WHO" the 1,000 reply lines and the end.
class ScriptedServer : public QObject {
public:
    ScriptedServer() {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_client = m_server.nextPendingConnection();
            connect(m_client, &QTcpSocket::readyRead, this, [this] { read(); });
        });
        for (int i = 0; i < Users; ++i) {
            const QString real = realNameOf(i);
            m_reply +=
                QStringLiteral(":irc.test 352 me #lindevar u 10.0.%1.%2 irc.test %3 H :0 %4\r\n")
                    .arg(i / 250)
                    .arg(i % 250)
                    .arg(nickOf(i), real)
                    .toUtf8();
        }
        m_reply += ":irc.test 315 me * :End of WHO list\r\n";
    }
    quint16 port() const { return m_server.serverPort(); }
    int whoCount = 0;

private:
    void read() {
        while (m_client->canReadLine()) {
            const QByteArray line = m_client->readLine().trimmed();
            if (line.startsWith("USER "))
                m_client->write(":irc.test 001 me :Welcome\r\n");
            else if (line == "WHO") {
                ++whoCount;
                m_client->write(m_reply);
            }
        }
    }
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    QByteArray m_reply;
};

void BM_MainWindowWhoRefresh(benchmark::State& state) {
    for (auto _ : state) {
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

        bench::StallProbe probe;
        const auto waitFor = [](const std::function<bool()>& done) {
            const QDeadlineTimer deadline(20000);
            while (!done() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return done();
        };
        if (!waitFor([&] { return window->IRCServ1().LogedIn; })) {
            state.SkipWithError("no login");
            return;
        }
        telvora::UsersPanel& panel = window->usersPanel();
        // The login's own WHO fills the tree a first time.
        waitFor([&] { return panel.UserTree1()->OnlineCount() > 0; });
        const double before = bench::residentMiB();
        probe.start();
        const bench::Stopwatch took;
        for (int round = 0; round < 10; ++round) {
            const int asked = server.whoCount;
            panel.UserTree1()->Clear();
            window->tmrWHOUpdate_Timer();
            waitFor(
                [&] { return server.whoCount > asked && panel.UserTree1()->OnlineCount() > 0; });
        }
        state.counters["ms_per_refresh"] = took.ms() / 10;
        probe.stop();
        state.counters["longest_stall_ms"] = double(probe.longestMs());
        state.counters["rss_growth_MiB"] = bench::residentMiB() - before;
        state.counters["users_listed"] = double(panel.UserList().count(QLatin1Char('\r')));
        window->IRCServ1().Disconnect(QStringLiteral("bye"));
        delete window;
    }
}
BENCHMARK(BM_MainWindowWhoRefresh)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runWindowBenchmarks(argc, argv);
}
