// What the resident program costs while nothing happens: the real host (the `ardovan` program of
// this build) with the messenger logged in to a local ngircd on 127.0.0.1 and sitting in its
// system channel, the window bar enabled. Over 10 s of idle it reports the CPU seconds and the
// context switches (all threads) of the host process, next to the same figures for a plain Qt
// event loop doing nothing, which is the floor any Qt program pays.
//
//   build/bin/idle_bench [seconds]
//
// Everything runs in a throw-away home; nothing but loopback is contacted.
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "messenger/core/SettingsStore.h"
#include "platform/registry/RegistryStore.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

const QString Nick = QStringLiteral("idler");
const QString Channel = QStringLiteral("#corvane");

struct Sample {
    double cpu = 0;         // user + system seconds
    long long switches = 0; // voluntary + involuntary, summed over threads
};

// The process's CPU time and context switches so far, from /proc: the run time of every thread
// in nanoseconds (schedstat), as /proc/PID/stat counts only whole clock ticks of 10 ms.
Sample sample(qint64 pid) {
    Sample s;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            s.cpu += double(schedstat.readAll().split(' ').value(0).toLongLong()) / 1e9;
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& l : status.readAll().split('\n')) {
            if (l.startsWith("voluntary_ctxt_switches:") ||
                l.startsWith("nonvoluntary_ctxt_switches:"))
                s.switches += l.mid(l.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return s;
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Sample measure(qint64 pid, int seconds) {
    const Sample before = sample(pid);
    wait(seconds * 1000);
    const Sample after = sample(pid);
    return {after.cpu - before.cpu, after.switches - before.switches};
}

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

bool startNgircd(QProcess& ngircd, const QString& dir, quint16 port) {
    // ngircd started as root drops to `nobody`, which must reach its files.
    QFile::setPermissions(dir, QFileDevice::Permissions(0x7777));
    const QString conf = QStringLiteral("[Global]\nName = irc.bench.local\nInfo = Idle bench\n"
                                        "Listen = 127.0.0.1\nPorts = %1\nPidFile = %2/ngircd.pid\n"
                                        "MotdFile = %2/motd.txt\n[Limits]\nMaxNickLength = 30\n"
                                        "MaxJoins = 0\nMaxConnectionsIP = 0\nMaxPenaltyTime = 0\n"
                                        "[Options]\nPAM = no\nIdent = no\nDNS = no\n")
                             .arg(port)
                             .arg(dir);
    if (!writeFile(dir + QStringLiteral("/motd.txt"), "Idle bench\n") ||
        !writeFile(dir + QStringLiteral("/ngircd.conf"), conf.toUtf8()))
        return false;
    ngircd.setProcessChannelMode(QProcess::MergedChannels);
    ngircd.start(QStringLiteral("ngircd"), {QStringLiteral("-n"), QStringLiteral("-f"),
                                            dir + QStringLiteral("/ngircd.conf")});
    if (!ngircd.waitForStarted(10000))
        return false;
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && ngircd.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// A silent member of the system channel who sees the messenger's JOIN.
class Watcher : public QObject {
public:
    explicit Watcher(quint16 port) {
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
            m_pending += m_socket.readAll();
            qsizetype end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                const QByteArray line = m_pending.left(end).trimmed();
                m_pending.remove(0, end + 1);
                if (line.startsWith("PING "))
                    m_socket.write("PONG " + line.mid(5) + "\r\n");
                else if (line.contains(" 001 "))
                    m_socket.write("JOIN " + Channel.toUtf8() + "\r\n");
                else if (line.startsWith(":" + Nick.toUtf8() + "!") && line.contains(" JOIN "))
                    m_joined = true;
            }
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.write("NICK watcher\r\nUSER watcher 0 * :Idle bench\r\n");
    }
    bool joined() const { return m_joined; }

private:
    QTcpSocket m_socket;
    QByteArray m_pending;
    bool m_joined = false;
};

int emptyLoop(int argc, char** argv) {
    QApplication app(argc, argv);
    return app.exec();
}

void print(const char* what, const Sample& s, int seconds, const Sample* floor) {
    std::printf("  %-34s %9.5f s CPU  %7lld switches  %6.0f wake-ups/s", what, s.cpu, s.switches,
                double(s.switches) / seconds);
    if (floor)
        std::printf("  %+.5f s CPU above the floor", s.cpu - floor->cpu);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--empty-loop") == 0)
        return emptyLoop(argc, argv);
    const int seconds = argc >= 2 ? qMax(1, atoi(argv[1])) : 10;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    const QString r = home.path();
    for (const char* sub : {"config", "data", "runtime", "program/Telvora", "home", "ngircd"})
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(r + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(r + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(r + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(r + QStringLiteral("/runtime")));
    qputenv("ARDOVAN_HOME", QFile::encodeName(r + QStringLiteral("/program")));
    qputenv("TELVORA_HOME", QFile::encodeName(r + QStringLiteral("/program/Telvora")));
    qputenv("HOME", QFile::encodeName(r + QStringLiteral("/home")));
    QCoreApplication app(argc, argv);
    platform::RegistryStore::resetCache();
    const QString bin = QCoreApplication::applicationDirPath();

    QProcess ngircd;
    const quint16 port = freePort();
    if (!startNgircd(ngircd, r + QStringLiteral("/ngircd"), port)) {
        std::fprintf(stderr, "idle_bench: ngircd did not start\n");
        return 1;
    }

    // The messenger of this build, started by the host with the member's settings.
    QProcess regsvr;
    regsvr.start(bin + QStringLiteral("/regsvr"),
                 {QStringLiteral("/s"), bin + QStringLiteral("/../lib/Telvora.so")});
    if (!regsvr.waitForFinished(20000) || regsvr.exitCode() != 0) {
        std::fprintf(stderr, "idle_bench: cannot register the messenger\n");
        return 1;
    }
    writeFile(r + QStringLiteral("/program/plugin.lst"),
              "Vantrel.Connect; 65536;Telvora ;Startup\r\n");
    {
        telvora::MessengerContext context;
        telvora::ServerList list;
        telvora::ServerEntry entry;
        entry.Host = QStringLiteral("127.0.0.1");
        entry.Port = port;
        entry.SysChannel = Channel;
        entry.LocationPart = QStringLiteral("Bench");
        list.entries = {entry};
        list.save(context.settings());
        context.settings().WriteSetting("Settings", "Nickname", Nick);
        context.settings().WriteSetting("Settings", "RealName", "Bench.Idle");
    }

    Watcher watcher(port);
    QProcess host;
    // The offscreen platform's notes about raising windows would only drown the figures.
    host.setStandardOutputFile(QProcess::nullDevice());
    host.setStandardErrorFile(QProcess::nullDevice());
    host.start(bin + QStringLiteral("/ardovan"), {});
    host.waitForStarted(10000);
    const QDeadlineTimer loginBy(60000);
    while (!watcher.joined() && !loginBy.hasExpired() && host.state() == QProcess::Running)
        wait(50);
    if (!watcher.joined()) {
        std::fprintf(stderr, "idle_bench: the messenger did not log in (host %s, exit code %d)\n",
                     host.state() == QProcess::Running ? "running" : "ended", host.exitCode());
        host.kill();
        return 1;
    }
    // Login replies, the first rebuilds of the windows and the bot's questions settle first.
    wait(3000);
    const Sample busy = measure(host.processId(), seconds);

    QProcess floorProcess;
    floorProcess.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--empty-loop")});
    floorProcess.waitForStarted(10000);
    wait(1000);
    const Sample floor = measure(floorProcess.processId(), seconds);

    std::printf("Idle for %d s, logged in, window bar enabled:\n", seconds);
    print("plain Qt event loop (the floor)", floor, seconds, nullptr);
    print("host with the messenger", busy, seconds, &floor);

    floorProcess.kill();
    floorProcess.waitForFinished(5000);
    host.terminate();
    if (!host.waitForFinished(20000))
        host.kill();
    ngircd.kill();
    ngircd.waitForFinished(5000);
    return 0;
}
