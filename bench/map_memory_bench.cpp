// What the map page costs in memory: the host's resident memory before the map opens, while it
// shows the router statistics page of a loopback web server, and after it has closed, with the
// map's processes counted (its own program ardovan-map and the browser's QtWebEngineProcess
// helpers below it); then the same after further open-and-close rounds, which must not grow.
//
//   build-bench/bin/map_memory_bench [rounds]
//
// The host here is this process with the host's context and windows, the map opened as the tray
// command does (DefaultHostWindows::showMap); the program's other windows and plug-ins are not
// loaded, so its own figure is lower than a running ardovan's, and the rest is the map's.
// Resident memory (RSS) of every process is summed as the kernel reports it, so pages the
// processes share are counted in each; PSS (each shared page split among its users) is given
// beside it. Runs in a throw-away home; only 127.0.0.1 is contacted.
#include "BenchMeasure.h"

#include "host/core/HostContext.h"
#include "host/shell/DefaultHostWindows.h"
#include "platform/registry/HostRegistry.h"
#include "platform/registry/RegistryStore.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QByteArray Page =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Router statistics</title></head>"
    "<body><h2>Lindevar backbone routers</h2><table>"
    "<tr><th>Router</th><th>Links</th><th>Traffic in</th><th>Traffic out</th></tr>"
    "<tr><td>Harbour-01</td><td>4</td><td>1.2 Mbit/s</td><td>0.8 Mbit/s</td></tr>"
    "<tr><td>Castle-02</td><td>3</td><td>0.6 Mbit/s</td><td>0.9 Mbit/s</td></tr>"
    "</table></body></html>";

struct Memory {
    double hostRss = 0, hostPss = 0;
    double hostAnon = 0;  // of hostRss, what is no file's page (heap, stacks)
    int mapProcesses = 0; // ardovan-map and the browser's helpers below it
    double mapRss = 0, mapPss = 0, mapAnon = 0;
};

// This process, and every process below it (the map's program, the zygotes the browser starts
// and the page renderers they fork).
Memory measure() {
    Memory m;
    const bench::Resident host = bench::residentOf(getpid());
    m.hostRss = bench::mib(host.vmRss);
    m.hostPss = bench::mib(host.pss);
    m.hostAnon = bench::mib(host.anon);
    QHash<qint64, qint64> parentOf;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        parentOf.insert(pid.toLongLong(),
                        text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong());
    }
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        qint64 up = it.value();
        while (up > 1 && up != getpid())
            up = parentOf.value(up, 0);
        if (up != getpid())
            continue;
        ++m.mapProcesses;
        const bench::Resident below = bench::residentOf(it.key());
        m.mapRss += bench::mib(below.vmRss);
        m.mapPss += bench::mib(below.pss);
        m.mapAnon += bench::mib(below.anon);
    }
    return m;
}

void print(const char* when, const Memory& m) {
    std::printf("%-16s host RSS %6.1f MiB (anon %5.1f, PSS %6.1f) | map: %d processes RSS %6.1f "
                "MiB (anon %5.1f, PSS %6.1f) | together RSS %6.1f MiB (PSS %6.1f)\n",
                when, m.hostRss, m.hostAnon, m.hostPss, m.mapProcesses, m.mapRss, m.mapAnon,
                m.mapPss, m.hostRss + m.mapRss, m.hostPss + m.mapPss);
    std::fflush(stdout);
}

// Runs the event loop until `done` or until `ms` have passed; true when done. Events are
// processed as the host's own loop does, so windows closed meanwhile are deleted.
bool waitFor(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets the event loop run for `ms` (a settling pause of the measurement, not a wait for work).
void settle(int ms) {
    waitFor([] { return false; }, ms);
}

// Opens the map as the tray command does and waits until the page was fetched and drawn.
bool openMap(ardovan::DefaultHostWindows& windows, const int& pagesServed) {
    const int before = pagesServed;
    windows.showMap();
    if (!windows.mapProcess() || !waitFor([&] { return pagesServed > before; }, 30000))
        return false;
    settle(3000);
    return true;
}

// Closes the map (the end of its input closes its window) and waits until it has ended.
bool closeMap(ardovan::DefaultHostWindows& windows) {
    windows.mapProcess()->closeWriteChannel();
    const bool gone =
        waitFor([&] { return !windows.mapProcess() && measure().mapProcesses == 0; }, 20000);
    settle(1500);
    return gone;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc >= 2 ? qMax(1, atoi(argv[1])) : 5;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    const QString r = home.path();
    for (const char* sub : {"config", "data", "runtime", "program", "home"})
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(r + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(r + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(r + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(r + QStringLiteral("/runtime")));
    qputenv("HOME", QFile::encodeName(r + QStringLiteral("/home")));
    QApplication app(argc, argv);
    platform::RegistryStore::resetCache();

    // The community web server: a page for every request, on loopback.
    QTcpServer web;
    if (!web.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "map_memory_bench: no loopback port\n");
        return 1;
    }
    int pagesServed = 0;
    QObject::connect(&web, &QTcpServer::newConnection, [&web, &pagesServed] {
        while (QTcpSocket* s = web.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &pagesServed] {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                ++pagesServed;
                s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                         QByteArray::number(Page.size()) + "\r\n\r\n" + Page);
                s->disconnectFromHost();
            });
        }
    });

    ardovan::HostContext host(r + QStringLiteral("/program"));
    host.registry().set(QStringLiteral("\\Ardovan"), QStringLiteral("Web Server"),
                        QStringLiteral("127.0.0.1:%1").arg(web.serverPort()),
                        platform::HostRegistry::Text);
    ardovan::DefaultHostWindows windows(host);

    settle(1500);
    print("before the map", measure());
    if (!openMap(windows, pagesServed)) {
        std::fprintf(stderr, "map_memory_bench: the map page did not load\n");
        return 1;
    }
    print("map open", measure());
    if (!closeMap(windows)) {
        std::fprintf(stderr, "map_memory_bench: the map did not end\n");
        return 1;
    }
    print("after closing", measure());
    for (int i = 1; i < rounds; ++i) {
        if (!openMap(windows, pagesServed) || !closeMap(windows)) {
            std::fprintf(stderr, "map_memory_bench: round %d failed\n", i + 1);
            return 1;
        }
    }
    char label[64];
    std::snprintf(label, sizeof label, "after %d rounds", rounds);
    print(label, measure());
    return 0;
}
