// What the resident program costs while nothing happens, next to HexChat in the same run: the
// real host (the `ardovan` program of this build) with the messenger logged in to a local ngircd
// on 127.0.0.1 and sitting in its system channel, the window bar enabled, and HexChat (Debian's
// `hexchat`) in the same channel, both on one private Xvfb. Over the same 10 s of idle it
// reports for each the CPU seconds (thread run time from schedstat) and the wake-ups a second
// (voluntary context switches, all threads: each is a thread going to sleep to be woken again),
// and the same figures for a plain Qt event loop doing nothing, the floor any Qt program pays.
// Without Xvfb the host runs offscreen and HexChat is left out; without HexChat it is left out;
// both with a message.
//
//   build/bin/idle_bench [seconds]
//
// Everything runs in a throw-away home; nothing but loopback is contacted.
#include "BenchIrc.h"
#include "BenchMeasure.h"
#include "BenchXvfb.h"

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
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

const QString Nick = QStringLiteral("idler");
const QString PeerNick = QStringLiteral("hexidle");
const QString Channel = QStringLiteral("#corvane");

using Sample = bench::ThreadTimes;

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Sample measure(qint64 pid, int seconds) {
    const Sample before = bench::threadTimes(pid);
    wait(seconds * 1000);
    return bench::threadTimes(pid) - before;
}

// HexChat in a home of its own, told by its configuration to take our nick, skip the network
// list and join the channel named on its command line. HexChat refuses to go on as root (it
// stops at a warning box), so as root it runs as `nobody`, which must reach its folders.
bool startHexChat(QProcess& hexchat, const QString& program, const QString& home,
                  const QString& display, quint16 port) {
    const QString config = home + QStringLiteral("/config");
    QDir().mkpath(config);
    const QByteArray conf = "version = 2.16.1\nirc_nick1 = " + PeerNick.toUtf8() +
                            "\nirc_nick2 = " + PeerNick.toUtf8() +
                            "_\nirc_nick3 = " + PeerNick.toUtf8() +
                            "__\nirc_user_name = hexidle\nirc_real_name = Idle bench\n"
                            "gui_slist_skip = 1\ngui_join_dialog = 0\n";
    if (!bench::writeFile(config + QStringLiteral("/hexchat.conf"), conf))
        return false;
    const auto open = QFileDevice::Permissions(0x7777);
    for (const QString& dir : {home, config})
        QFile::setPermissions(dir, open);
    QFile::setPermissions(config + QStringLiteral("/hexchat.conf"), open);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    hexchat.setProcessEnvironment(env);
    hexchat.setWorkingDirectory(home);
    hexchat.setStandardOutputFile(QProcess::nullDevice());
    hexchat.setStandardErrorFile(QProcess::nullDevice());
    QStringList args = {QStringLiteral("-d"), config,
                        QStringLiteral("irc://127.0.0.1:%1/%2").arg(port).arg(Channel.mid(1))};
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            return false;
        // setpriv runs HexChat in its own place: the process measured is HexChat's.
        args.prepend(program);
        args = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                           QStringLiteral("--clear-groups")} +
               args;
        hexchat.start(setpriv, args);
    } else {
        hexchat.start(program, args);
    }
    return hexchat.waitForStarted(10000);
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(5000);
}

int emptyLoop(int argc, char** argv) {
    QApplication app(argc, argv);
    return app.exec();
}

void print(const char* what, const Sample& s, int seconds) {
    std::printf("  %-34s %9.5f s CPU  %6.1f wake-ups/s  (%lld preempted)\n", what, s.cpu,
                double(s.wakeups) / seconds, s.preempts);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--empty-loop") == 0)
        return emptyLoop(argc, argv);
    const int seconds = argc >= 2 ? qMax(1, atoi(argv[1])) : 10;

    bench::Xvfb xvfb;
    const QString display = xvfb.display();
    if (display.isEmpty())
        std::printf("Xvfb not found or not started: the host runs offscreen, HexChat is left "
                    "out\n");
    qputenv("QT_QPA_PLATFORM", display.isEmpty() ? "offscreen" : "xcb");
    if (!display.isEmpty())
        qputenv("DISPLAY", display.toLocal8Bit());
    QTemporaryDir home;
    const QString r = home.path();
    for (const char* sub :
         {"config", "data", "runtime", "program/Telvora", "home", "ngircd", "hexchat"})
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(r, QFileDevice::Permissions(0x7755));
    QFile::setPermissions(r + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(r + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(r + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(r + QStringLiteral("/runtime")));
    qputenv("ARDOVAN_HOME", QFile::encodeName(r + QStringLiteral("/program")));
    qputenv("TELVORA_HOME", QFile::encodeName(r + QStringLiteral("/program/Telvora")));
    qputenv("HOME", QFile::encodeName(r + QStringLiteral("/home")));
    // The bench itself needs no display.
    QCoreApplication app(argc, argv);
    platform::RegistryStore::resetCache();
    const QString bin = QCoreApplication::applicationDirPath();

    const quint16 port = bench::freePort();
    bench::Ngircd ngircd(r + QStringLiteral("/ngircd"), port, QStringLiteral("Idle bench"));
    if (!ngircd.start()) {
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
    bench::writeFile(r + QStringLiteral("/program/plugin.lst"),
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

    bench::ChannelWatcher watcher(port, Channel, "Idle bench");
    QProcess host;
    // The platform's notes about raising windows would only drown the figures.
    host.setStandardOutputFile(QProcess::nullDevice());
    host.setStandardErrorFile(QProcess::nullDevice());
    host.start(bin + QStringLiteral("/ardovan"), {});
    host.waitForStarted(10000);

    QProcess hexchat;
    const QString hexchatProgram = QStandardPaths::findExecutable(QStringLiteral("hexchat"));
    bool withPeer = false;
    if (display.isEmpty()) {
        // said above
    } else if (hexchatProgram.isEmpty()) {
        std::printf("hexchat not found (Debian package hexchat): no peer figure\n");
    } else if (!startHexChat(hexchat, hexchatProgram, r + QStringLiteral("/hexchat"), display,
                             port)) {
        std::printf("hexchat did not start: no peer figure\n");
    } else {
        withPeer = true;
    }

    const QDeadlineTimer loginBy(60000);
    const auto everyoneIn = [&] {
        return watcher.joined(Nick) && (!withPeer || watcher.joined(PeerNick));
    };
    while (!everyoneIn() && !loginBy.hasExpired() && host.state() == QProcess::Running)
        wait(50);
    if (!watcher.joined(Nick)) {
        std::fprintf(stderr, "idle_bench: the messenger did not log in (host %s, exit code %d)\n",
                     host.state() == QProcess::Running ? "running" : "ended", host.exitCode());
        host.kill();
        stop(hexchat);
        return 1;
    }
    if (withPeer && !watcher.joined(PeerNick)) {
        std::printf("hexchat did not join the channel: no peer figure\n");
        stop(hexchat);
        withPeer = false;
    }
    // Login replies, the first rebuilds of the windows and the bot's questions settle first.
    wait(3000);
    // Both over the same stretch of time, so that both see the same machine.
    const Sample hostBefore = bench::threadTimes(host.processId());
    const Sample peerBefore = withPeer ? bench::threadTimes(hexchat.processId()) : Sample{};
    wait(seconds * 1000);
    const Sample busy = bench::threadTimes(host.processId()) - hostBefore;
    const Sample peer = withPeer ? bench::threadTimes(hexchat.processId()) - peerBefore : Sample{};

    QProcess floorProcess;
    floorProcess.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--empty-loop")});
    floorProcess.waitForStarted(10000);
    wait(1000);
    const Sample floor = measure(floorProcess.processId(), seconds);

    std::printf("Idle for %d s, logged in and in the channel, window bar enabled (%s):\n", seconds,
                display.isEmpty() ? "offscreen" : "Xvfb");
    print("plain Qt event loop (the floor)", floor, seconds);
    if (withPeer)
        print("HexChat", peer, seconds);
    print("host with the messenger", busy, seconds);
    if (withPeer) {
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("  host / HexChat: %.2f x the CPU, %.2f x the wake-ups (goal <= 2 each)\n",
                    ratio(busy.cpu, peer.cpu), ratio(double(busy.wakeups), double(peer.wakeups)));
    }

    stop(floorProcess);
    stop(hexchat);
    stop(host);
    return 0;
}
