// What the whole host (tray, wireless probe, messenger) keeps in memory.
//
//   build/bin/memory_bench reconnects [count]
//       The host's heap across `count` (30) restarts of the ngircd it is logged in to, after
//       five to warm up: bytes in use every five reconnects, and the resident size before and
//       after malloc_trim. The host is this program started with --host: the `ardovan`
//       program's own start-up (tray, probe, menu, plug-in list) with the messenger's classes
//       served from this program rather than the plug-in library, so that the messenger's
//       timers can be scaled (its reconnect delay of 10 s becomes 100 ms).
//   build/bin/memory_bench channel [users [seconds]]
//       The `ardovan` program of this build, twice (once as it starts, the messenger's main
//       window hidden; once with that window shown), and HexChat, each logged in to the same
//       channel of `users` (1,000) members on a loopback server under one Xvfb: resident,
//       proportional and private memory, peak and heap in use, `seconds` (20) after joining.
//
// Both read the heap inside the host through the probe (memory_probe.cpp, preloaded into
// `ardovan`). MEMORY_BENCH_WRAP="heaptrack" runs the hosts under a heap profiler, which then
// lists what was alive at the end as not freed.
//
// Everything runs in throw-away homes; nothing but loopback is contacted.
#include "BenchIrc.h"
#include "BenchMeasure.h"
#include "BenchXvfb.h"

#include "host/shell/HostMain.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/main/Connect.h"
#include "messenger/main/Settings.h"
#include "platform/com/ClassRegistry.h"
#include "platform/registry/RegistryStore.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

const QString Nick = QStringLiteral("roamer");
const QString Channel = QStringLiteral("#corvane");

// ---------------------------------------------------------------------------------------------
// The host side (--host SCALE).

double g_timerScale = 1.0;
std::weak_ptr<telvora::MessengerContext> g_context;

std::shared_ptr<telvora::MessengerContext> messengerContext() {
    std::shared_ptr<telvora::MessengerContext> context = g_context.lock();
    if (!context) {
        context = std::make_shared<telvora::MessengerContext>();
        context->setTimerScale(g_timerScale);
        g_context = context;
    }
    return context;
}

int runHostMode(int argc, char** argv, double scale) {
    g_timerScale = scale;
    // What the plug-in library's factory does, with the timers scaled.
    platform::com::ClassRegistry::registerLocal(
        QStringLiteral("Vantrel.Connect"), [] { return new telvora::Connect(messengerContext()); });
    platform::com::ClassRegistry::registerLocal(QStringLiteral("Vantrel.Settings"), [] {
        return new telvora::Settings(messengerContext());
    });
    // The host reads its own options from the command line: it gets none.
    (void)argc;
    int hostArgc = 1;
    return ardovan::runHost(hostArgc, argv);
}

// ---------------------------------------------------------------------------------------------
// The bench side.

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename F> bool waitUntil(F done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        wait(20);
    }
    return true;
}

// A throw-away home: settings, program folder, runtime folder, all in one temporary folder.
// The processes started in it get its environment; use() points this program at it too (to
// write the member's settings).
class BenchHome {
public:
    BenchHome() {
        const QString r = m_dir.path();
        for (const char* sub : {"config", "data", "runtime", "program/Telvora", "home", "ngircd"})
            QDir().mkpath(r + QLatin1Char('/') + QLatin1String(sub));
        QFile::setPermissions(r + QStringLiteral("/runtime"), QFileDevice::ReadOwner |
                                                                  QFileDevice::WriteOwner |
                                                                  QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), r + QStringLiteral("/config"));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), r + QStringLiteral("/data"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), r + QStringLiteral("/runtime"));
        m_env.insert(QStringLiteral("ARDOVAN_HOME"), r + QStringLiteral("/program"));
        m_env.insert(QStringLiteral("TELVORA_HOME"), r + QStringLiteral("/program/Telvora"));
        m_env.insert(QStringLiteral("HOME"), r + QStringLiteral("/home"));
    }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QProcessEnvironment environment() const { return m_env; }

    void use() const {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                 "ARDOVAN_HOME", "TELVORA_HOME", "HOME"})
            qputenv(name, QFile::encodeName(m_env.value(QLatin1String(name))));
        platform::RegistryStore::resetCache();
    }

    // The member's messenger, started with the host, logged in to 127.0.0.1:port as `nick`.
    void setUpMessenger(quint16 port, const QString& nick) const {
        use();
        bench::writeFile(path(QStringLiteral("program/plugin.lst")),
                         "Vantrel.Connect; 65536;Telvora ;Startup\r\n");
        telvora::MessengerContext context;
        telvora::ServerList list;
        telvora::ServerEntry entry;
        entry.Host = QStringLiteral("127.0.0.1");
        entry.Port = port;
        entry.SysChannel = Channel;
        entry.LocationPart = QStringLiteral("Bench");
        list.entries = {entry};
        list.save(context.settings());
        context.settings().WriteSetting("Settings", "Nickname", nick);
        context.settings().WriteSetting("Settings", "RealName", "Bench.Memory");
        // The file receiver on a free loopback port.
        context.settings().WriteSetting("Settings", "FileTransferPort", "0");
        context.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");
    }

    // The messenger library of this build in the home's class registry, for the `ardovan`
    // program.
    bool registerMessenger() const {
        const QString bin = QCoreApplication::applicationDirPath();
        QProcess regsvr;
        regsvr.setProcessEnvironment(m_env);
        regsvr.start(bin + QStringLiteral("/regsvr"),
                     {QStringLiteral("/s"), bin + QStringLiteral("/../lib/Telvora.so")});
        return regsvr.waitForFinished(20000) && regsvr.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

using bench::Resident;
using bench::residentOf;

// A program started for the bench: a host, which answers the probe's commands (memory_probe.cpp),
// or a peer. MEMORY_BENCH_WRAP="heaptrack -o /tmp/host" runs the hosts under a profiler.
class Process {
public:
    bool start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        QString command = program;
        QStringList arguments = args;
        const QStringList wrap =
            qEnvironmentVariable("MEMORY_BENCH_WRAP").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!wrap.isEmpty() && env.value(QStringLiteral("MEMORY_PROBE")) == QLatin1String("1")) {
            arguments = wrap.mid(1) + QStringList{program} + args;
            command = wrap.first();
            m_wrapped = true;
        }
        // Notes of the platform plug-ins and toolkits would only drown the figures.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setProcessEnvironment(env);
        m_process.start(command, arguments);
        return m_process.waitForStarted(10000);
    }
    // This program's host mode: the host with the messenger's timers at `timerScale`.
    bool startHost(double timerScale, QProcessEnvironment env) {
        env.insert(QStringLiteral("MEMORY_PROBE"), QStringLiteral("1"));
        return start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--host"), QString::number(timerScale)}, env);
    }
    // The `ardovan` program of this build with the probe preloaded.
    bool startArdovan(QProcessEnvironment env) {
        const QString bin = QCoreApplication::applicationDirPath();
        env.insert(QStringLiteral("MEMORY_PROBE"), QStringLiteral("1"));
        env.insert(QStringLiteral("LD_PRELOAD"), bin + QStringLiteral("/../lib/memory_probe.so"));
        return start(bin + QStringLiteral("/ardovan"), {}, env);
    }
    ~Process() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Under a profiler: what is still alive is what the profile should show.
        if (m_wrapped) {
            tell("abort");
            m_process.waitForFinished(60000);
        }
        m_process.terminate();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // The process measured: the program itself, also when a profiler's script started it.
    qint64 pid() const {
        if (!m_wrapped)
            return m_process.processId();
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(m_process.processId()));
        return children.open(QIODevice::ReadOnly) ? children.readAll().trimmed().toLongLong() : 0;
    }

    // The host's answer to a command: the words after `reply`, the answer's first word. A
    // profiler around the host may print lines of its own: those are passed over.
    QList<QByteArray> ask(const QByteArray& command, const QByteArray& reply) {
        tell(command);
        const QDeadlineTimer deadline(30000);
        for (;;) {
            while (!m_process.canReadLine()) {
                if (deadline.hasExpired() ||
                    !m_process.waitForReadyRead(int(deadline.remainingTime())))
                    return {};
            }
            QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
            if (words.first() == reply) {
                words.removeFirst();
                return words;
            }
        }
    }
    void tell(const QByteArray& command) { m_process.write(command + '\n'); }

private:
    QProcess m_process;
    bool m_wrapped = false;
};

// The host's heap (bytes in use) and resident figures; malloc_trim first with `trim`.
struct HostMemory {
    qint64 heap = -1;
    Resident resident;
};

HostMemory hostMemory(Process& host, bool trim) {
    const QList<QByteArray> w = host.ask(trim ? "trim" : "heap", "heap");
    return {w.value(0, "-1").toLongLong(), residentOf(host.pid())};
}

double mb(qint64 bytes) {
    return double(bytes) / 1e6;
}

double mib(qint64 kib) {
    return double(kib) / 1024.0;
}

// The messenger in the host loses its server `count` times: each time ngircd stops, starts again
// on the same port, and the messenger logs in again by itself.
int reconnects(int count) {
    BenchHome home;
    const quint16 port = bench::freePort();
    bench::Ngircd ngircd(home.path(QStringLiteral("ngircd")), port, QStringLiteral("Memory bench"));
    if (!ngircd.start()) {
        std::fprintf(stderr, "memory_bench: ngircd did not start\n");
        return 1;
    }
    home.setUpMessenger(port, Nick);
    Process host;
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!host.startHost(0.01, env)) {
        std::fprintf(stderr, "memory_bench: the host did not start\n");
        return 1;
    }
    const auto loggedIn = [&] {
        bench::ChannelWatcher watcher(port, Channel, "Memory bench");
        return waitUntil([&] { return watcher.joined(Nick) || !host.running(); }, 60000) &&
               host.running();
    };
    if (!loggedIn()) {
        std::fprintf(stderr, "memory_bench: the messenger did not log in\n");
        return 1;
    }
    const auto reconnect = [&] {
        ngircd.stop();
        if (!ngircd.start() || !loggedIn())
            return false;
        // The login's replies and the first timer rounds after it.
        wait(500);
        return true;
    };

    // The first rounds fill what is made once (caches, pools, lazily built windows).
    constexpr int WarmUp = 5;
    for (int i = 0; i < WarmUp; ++i)
        if (!reconnect()) {
            std::fprintf(stderr, "memory_bench: warm-up reconnect %d failed\n", i);
            return 1;
        }
    std::printf("Host with the messenger, %d reconnects after %d to warm up (heap: bytes in use, "
                "from the allocator; RSS before and after malloc_trim):\n",
                count, WarmUp);
    std::printf("  %10s %10s %10s %12s\n", "reconnects", "heap MB", "RSS MiB", "trimmed RSS");
    const auto row = [&](int done) {
        const HostMemory m = hostMemory(host, false);
        const HostMemory t = hostMemory(host, true);
        std::printf("  %10d %10.3f %10.2f %12.2f\n", done, mb(m.heap), mib(m.resident.rss),
                    mib(t.resident.rss));
        std::fflush(stdout);
        return m;
    };
    const HostMemory first = row(0);
    HostMemory last = first;
    for (int i = 1; i <= count; ++i) {
        if (!reconnect()) {
            std::fprintf(stderr, "memory_bench: reconnect %d failed\n", i);
            return 1;
        }
        if (i % 5 == 0 || i == count)
            last = row(i);
    }
    std::printf("  heap growth: %.3f MB in %d reconnects, %.2f KB a reconnect\n",
                mb(last.heap - first.heap), count, (last.heap - first.heap) / 1e3 / count);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The channel case.

QByteArray memberNick(int i) {
    return "member" + QByteArray::number(i);
}

// An IRC server that holds one channel of `users` members besides the clients that join it:
// enough of the protocol for the messenger and for HexChat (welcome, CAP, JOIN with its names,
// WHO, MODE, LIST, PING). Every client sees the same channel.
class ChannelServer : public QObject {
public:
    explicit ChannelServer(int users) : m_users(users) {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto client = std::make_shared<Client>();
                client->socket = socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, client] { read(*client); });
                m_clients.push_back(client);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // Whether a client whose nick starts with `prefix` is in the channel, and whether it was
    // sent the channel's WHO list.
    bool joined(const QByteArray& prefix) const { return find(prefix, false); }
    bool listed(const QByteArray& prefix) const { return find(prefix, true); }

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        QByteArray pending;
        QByteArray nick = "*";
        bool welcomed = false;
        bool joined = false;
        bool listed = false;
    };

    bool find(const QByteArray& prefix, bool listed) const {
        for (const auto& c : m_clients)
            if (c->nick.startsWith(prefix) && (listed ? c->listed : c->joined))
                return true;
        return false;
    }

    QByteArrayList joinedNicks() const {
        QByteArrayList nicks;
        for (const auto& c : m_clients)
            if (c->joined)
                nicks << c->nick;
        return nicks;
    }

    void read(Client& c) {
        c.pending += c.socket->readAll();
        qsizetype end;
        while ((end = c.pending.indexOf('\n')) >= 0) {
            const QByteArray line = c.pending.left(end).trimmed();
            c.pending.remove(0, end + 1);
            handle(c, line);
        }
    }

    void send(Client& c, const QByteArray& lines) { c.socket->write(lines); }
    QByteArray numeric(const Client& c, const char* number, const QByteArray& rest) const {
        return ":irc.bench " + QByteArray(number) + ' ' + c.nick + ' ' + rest + "\r\n";
    }

    void handle(Client& c, const QByteArray& line) {
        const QByteArrayList words = line.split(' ');
        const QByteArray verb = words.value(0).toUpper();
        const QByteArray arg = words.value(1);
        if (verb == "CAP" && arg.toUpper() == "LS") {
            send(c, ":irc.bench CAP * LS :\r\n");
        } else if (verb == "NICK") {
            c.nick = arg.startsWith(':') ? arg.mid(1) : arg;
        } else if (verb == "USER" && !c.welcomed) {
            c.welcomed = true;
            send(c, numeric(c, "001", ":Welcome to the bench network " + c.nick) +
                        numeric(c, "002", ":Your host is irc.bench") +
                        numeric(c, "003", ":This server was created today") +
                        numeric(c, "004", "irc.bench bench-1 iow biklmnopstv") +
                        numeric(c, "005",
                                "CHANTYPES=# PREFIX=(ov)@+ CHANMODES=b,k,l,imnpst NICKLEN=30 "
                                "CASEMAPPING=ascii NETWORK=Bench :are supported by this server") +
                        numeric(c, "251",
                                ":There are " + QByteArray::number(m_users + 3) +
                                    " users and 0 services on 1 servers") +
                        numeric(c, "422", ":MOTD file is missing"));
        } else if (verb == "PING") {
            send(c, ":irc.bench PONG irc.bench " + arg + "\r\n");
        } else if (verb == "JOIN") {
            for (const QByteArray& channel : arg.split(','))
                join(c, channel.startsWith(':') ? channel.mid(1) : channel);
        } else if (verb == "WHO") {
            send(c, who(c) + numeric(c, "315", (arg.isEmpty() ? "*" : arg) + " :End of WHO list"));
            c.listed = true;
        } else if (verb == "MODE" && arg.startsWith('#')) {
            if (words.size() == 2)
                send(c, numeric(c, "324", arg + " +nt"));
        } else if (verb == "MODE") {
            send(c, ":" + c.nick + " MODE " + c.nick + " :+i\r\n");
        } else if (verb == "LIST") {
            send(c, numeric(c, "321", "Channel :Users  Name") +
                        numeric(c, "322",
                                Channel.toUtf8() + ' ' + QByteArray::number(m_users + 3) +
                                    " :The bench") +
                        numeric(c, "323", ":End of LIST"));
        } else if (verb == "USERHOST") {
            send(c, numeric(c, "302", ":"));
        } else if (verb == "ISON") {
            send(c, numeric(c, "303", ":"));
        } else if (verb == "WHOIS") {
            send(c, numeric(c, "318", words.value(words.size() - 1) + " :End of WHOIS list"));
        } else if (verb == "QUIT") {
            c.socket->disconnectFromHost();
        }
    }

    void join(Client& c, const QByteArray& channel) {
        const QByteArray echo =
            ":" + c.nick + "!" + c.nick + "@127.0.0.1 JOIN :" + channel + "\r\n";
        if (channel.compare(Channel.toUtf8(), Qt::CaseInsensitive) != 0) {
            send(c, echo + numeric(c, "353", "= " + channel + " :" + c.nick) +
                        numeric(c, "366", channel + " :End of NAMES list"));
            return;
        }
        c.joined = true;
        for (const auto& other : m_clients)
            if (other->joined && other.get() != &c)
                send(*other, echo);
        QByteArrayList names = joinedNicks();
        for (int i = 0; i < m_users; ++i)
            names << (i % 50 == 0 ? "@" : "") + memberNick(i);
        QByteArray out = echo + numeric(c, "332", channel + " :The bench channel");
        for (qsizetype i = 0; i < names.size(); i += 40)
            out += numeric(c, "353", "= " + channel + " :" + names.mid(i, 40).join(' '));
        send(c, out + numeric(c, "366", channel + " :End of NAMES list"));
    }

    QByteArray who(const Client& c) const {
        QByteArray out;
        const QByteArray channel = Channel.toUtf8();
        for (const QByteArray& nick : joinedNicks())
            out += numeric(c, "352",
                           channel + ' ' + nick + " 127.0.0.1 irc.bench " + nick +
                               " H :0 UL:Bench.Memory@ap1");
        for (int i = 0; i < m_users; ++i)
            out +=
                numeric(c, "352",
                        channel + " u" + QByteArray::number(i) + " 10.0." +
                            QByteArray::number(i / 250) + '.' + QByteArray::number(i % 250) +
                            " irc.bench " + memberNick(i) + (i % 50 == 0 ? " H@" : " H") +
                            " :0 UL:Region" + QByteArray::number(i % 10) + ".Town" +
                            QByteArray::number((i / 10) % 50) + "@ap" + QByteArray::number(i % 7));
        return out;
    }

    QTcpServer m_server;
    int m_users;
    std::vector<std::shared_ptr<Client>> m_clients;
};

// HexChat started in a home of its own: the nick, no network list at start, no logs. As root it
// would stop at a box that says not to run it as root, so it runs as `nobody` then, in folders
// `nobody` may write.
struct HexChatStart {
    QString program;
    QStringList args;
    QProcessEnvironment env;
};

HexChatStart hexchatStart(const BenchHome& home, const QString& display, quint16 port) {
    HexChatStart start;
    const QString hexchat = QStandardPaths::findExecutable(QStringLiteral("hexchat"));
    if (hexchat.isEmpty())
        return start;
    const QString dir = home.path(QStringLiteral("config/hexchat"));
    QDir().mkpath(dir);
    bench::writeFile(dir + QStringLiteral("/hexchat.conf"),
                     "irc_nick1 = hexbench\nirc_nick2 = hexbench_\nirc_nick3 = hexbench__\n"
                     "irc_user_name = hexbench\nirc_real_name = HexChat bench\ngui_slist_skip = 1\n"
                     "gui_join_dialog = 0\ngui_tray = 0\nirc_logging = 0\ntext_replay = 0\n"
                     "gui_quit_dialog = 0\n");
    const auto open = QFileDevice::Permissions(0x7777);
    QFile::setPermissions(home.path(QString()), QFileDevice::Permissions(0x7755));
    for (const char* sub : {"config", "config/hexchat", "data", "home"})
        QFile::setPermissions(home.path(QLatin1String(sub)), open);
    QFile::setPermissions(dir + QStringLiteral("/hexchat.conf"), open);

    start.env = home.environment();
    start.env.insert(QStringLiteral("DISPLAY"), display);
    start.env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    start.env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    start.env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    start.program = hexchat;
    start.args = {QStringLiteral("-d"), dir,
                  QStringLiteral("irc://127.0.0.1:%1/%2").arg(port).arg(Channel.mid(1))};
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() == 0 && !setpriv.isEmpty()) {
        start.args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups"), hexchat} +
                     start.args;
        start.program = setpriv;
    }
    return start;
}

void printResident(const char* what, const Resident& r, qint64 heap, const Resident* peer) {
    std::printf("  %-44s %8.1f %8.1f %8.1f %8.1f", what, mib(r.rss), mib(r.pss), mib(r.uss),
                mib(r.peak));
    if (heap >= 0)
        std::printf(" %8.2f", mb(heap));
    else
        std::printf(" %8s", "");
    if (peer && peer->rss > 0)
        std::printf("   %.2f x HexChat's RSS", double(r.rss) / double(peer->rss));
    std::printf("\n");
}

// The host with the messenger and HexChat, each logged in to the same channel of `users`
// members on a loopback server, under one Xvfb. Ours runs twice: the `ardovan` program as it
// starts (the messenger's main window hidden until its tray item is clicked) and the host with
// the main window open, which is what HexChat shows.
int channel(int users, int settleSeconds) {
    bench::Xvfb x;
    if (x.display().isEmpty()) {
        std::fprintf(stderr, "memory_bench: Xvfb is missing or did not start\n");
        return 1;
    }
    ChannelServer server(users);

    // Ours twice, each in a home of its own (one host per user), the same program.
    const auto startOurs = [&](BenchHome& home, const QString& nick, Process& host) {
        home.setUpMessenger(server.port(), nick);
        if (!home.registerMessenger())
            return false;
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), x.display());
        return host.startArdovan(env);
    };
    BenchHome plainHome, shownHome;
    Process plain, shown;
    if (!startOurs(plainHome, QStringLiteral("plain"), plain) ||
        !startOurs(shownHome, QStringLiteral("shown"), shown)) {
        std::fprintf(stderr, "memory_bench: cannot register or start the host\n");
        return 1;
    }

    BenchHome hexHome;
    const HexChatStart hexStart = hexchatStart(hexHome, x.display(), server.port());
    const bool withHexchat = !hexStart.program.isEmpty();
    Process hexchat;
    if (withHexchat)
        hexchat.start(hexStart.program, hexStart.args, hexStart.env);
    else
        std::printf("HexChat is not installed (Debian package hexchat): ours alone.\n");

    const bool in = waitUntil(
        [&] {
            return server.listed("plain") && server.listed("shown") &&
                   (!withHexchat || server.joined("hexbench"));
        },
        60000);
    if (!in) {
        std::fprintf(stderr, "memory_bench: not everyone joined (ours %d and %d, HexChat %d)\n",
                     server.listed("plain"), server.listed("shown"), server.joined("hexbench"));
        return 1;
    }
    shown.ask("show", "shown");
    // The users panel's slices, the first timer rounds and the windows' first paints.
    wait(settleSeconds * 1000);

    const Resident hex = withHexchat ? residentOf(hexchat.pid()) : Resident{};
    const HostMemory plainFigures = hostMemory(plain, false);
    const HostMemory shownFigures = hostMemory(shown, false);
    std::printf("Logged in to a channel of %d members (+ the clients), %d s after joining, "
                "under one Xvfb; MiB (heap: MB in use):\n",
                users, settleSeconds);
    std::printf("  %-44s %8s %8s %8s %8s %8s\n", "", "RSS", "PSS", "private", "peak", "heap");
    if (withHexchat)
        printResident("HexChat", hex, -1, nullptr);
    printResident("ardovan, the messenger's window hidden", plainFigures.resident,
                  plainFigures.heap, withHexchat ? &hex : nullptr);
    printResident("ardovan, the messenger's window open", shownFigures.resident, shownFigures.heap,
                  withHexchat ? &hex : nullptr);
    const HostMemory trimmed = hostMemory(shown, true);
    std::printf("  with its window open, after malloc_trim: RSS %.1f MiB\n",
                mib(trimmed.resident.rss));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--host") == 0)
        return runHostMode(argc, argv, std::atof(argv[2]));

    const QString what = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int n = argc >= 3 ? std::atoi(argv[2]) : 0;
    QCoreApplication app(argc, argv);
    if (what == QLatin1String("reconnects"))
        return reconnects(n > 0 ? n : 30);
    if (what == QLatin1String("channel"))
        return channel(n > 0 ? n : 1000, argc >= 4 ? qMax(1, std::atoi(argv[3])) : 20);
    std::fprintf(stderr,
                 "usage: memory_bench reconnects [count] | channel [users [settle seconds]]\n");
    return 2;
}
