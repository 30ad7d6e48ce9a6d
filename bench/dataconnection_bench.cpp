// Download speed of DataConnection into a file, next to curl fetching the same 100 MB from the
// same loopback server in the same run. The comparison is like with like: curl is a program
// started for each download, and so is ours (dataconnection_fetch, one DataConnection in a
// process of its own); the in-process figures above it show the class alone.
//
// The server is a child process (forked before Qt starts) that answers every request with a
// 200 header and the body written from a static buffer with plain blocking writes, so it is
// never the slower side and never shares the client's event loop.
#include "BenchMeasure.h"

#include "host/net/DataConnection.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

constexpr qint64 FileSize = 100 * 1024 * 1024;
constexpr int PeerRounds = 5;

quint16 g_port = 0;

// Child process: serves FileSize bytes to every connection, one connection at a time.
[[noreturn]] void serveForever(int listener) {
    static char chunk[1024 * 1024];
    std::memset(chunk, 'x', sizeof chunk);
    for (;;) {
        const int s = ::accept(listener, nullptr, nullptr);
        if (s < 0)
            continue;
        char request[4096];
        std::string seen;
        while (seen.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(s, request, sizeof request);
            if (n <= 0)
                break;
            seen.append(request, size_t(n));
        }
        const std::string header =
            "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(FileSize) + "\r\n\r\n";
        bool ok = ::write(s, header.data(), header.size()) == ssize_t(header.size());
        for (qint64 sent = 0; ok && sent < FileSize;) {
            const ssize_t n =
                ::write(s, chunk, size_t(std::min<qint64>(sizeof chunk, FileSize - sent)));
            ok = n > 0;
            sent += n;
        }
        ::close(s);
    }
}

pid_t startServer() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return -1;
    g_port = ntohs(address.sin_port);
    const pid_t pid = ::fork();
    if (pid == 0)
        serveForever(listener);
    ::close(listener);
    return pid;
}

QString url() {
    return QStringLiteral("http://127.0.0.1:%1/big.bin").arg(g_port);
}

// One download by DataConnection; the seconds it took, or a negative value on failure.
double ourDownload(const QString& file, int packetSize) {
    QFile::remove(file);
    const bench::Stopwatch clock;
    ardovan::DataConnection c;
    c.setUseTempFile(false);
    c.setFilename(file);
    c.setPacketSize(packetSize);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&c, &ardovan::DataConnection::Disconnected, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(&c, &ardovan::DataConnection::DownloadFailed, &loop, &QEventLoop::quit);
    c.FetchURLString(url());
    if (c.IsConnected())
        loop.exec();
    if (!ok || c.ReceivedBytes() != FileSize || QFile(file).size() != FileSize)
        return -1;
    return clock.seconds();
}

// One download by a program started for it; the seconds it took, or a negative value on
// failure.
double processDownload(const QString& program, const QStringList& args, const QString& file) {
    QFile::remove(file);
    const bench::Stopwatch clock;
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        QFile(file).size() != FileSize)
        return -1;
    return clock.seconds();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double mbPerSecond(double seconds) {
    return seconds > 0 ? double(FileSize) / 1e6 / seconds : 0;
}

void downloadToFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.bin"));
    for (auto _ : state) {
        if (ourDownload(file, int(state.range(0))) < 0) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
    state.counters["MB/s"] = benchmark::Counter(double(state.iterations()) * FileSize / 1e6,
                                                benchmark::Counter::kIsRate);
}

// Rounds of ours and curl's, each a program started fresh, taken in turn so that both see the
// same machine; medians.
void compareWithCurl() {
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::printf("\ncurl not found: no peer figure\n");
        return;
    }
    const QString fetch =
        QCoreApplication::applicationDirPath() + QStringLiteral("/dataconnection_fetch");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.bin"));
    std::vector<double> ours1024, ours10000, theirs;
    struct Cost {
        double cpu = 0;
        long faults = 0;
    };
    Cost cost1024, cost10000, costCurl;
    const auto timed = [](Cost& cost, auto&& download) {
        const double cpuBefore = bench::cpuSeconds(RUSAGE_CHILDREN);
        const long faultsBefore = bench::minorFaults(RUSAGE_CHILDREN);
        const double seconds = download();
        cost.cpu += bench::cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
        cost.faults += bench::minorFaults(RUSAGE_CHILDREN) - faultsBefore;
        return seconds;
    };
    for (int round = 0; round < PeerRounds; ++round) {
        ours1024.push_back(timed(cost1024, [&] {
            return processDownload(fetch, {url(), file, QStringLiteral("1024")}, file);
        }));
        theirs.push_back(timed(costCurl, [&] {
            return processDownload(curl, {QStringLiteral("-s"), QStringLiteral("-o"), file, url()},
                                   file);
        }));
        ours10000.push_back(timed(cost10000, [&] {
            return processDownload(fetch, {url(), file, QStringLiteral("10000")}, file);
        }));
    }
    const auto failed = [](const std::vector<double>& v) {
        return std::any_of(v.begin(), v.end(), [](double s) { return s < 0; });
    };
    if (failed(ours1024) || failed(ours10000) || failed(theirs)) {
        std::printf("\na download failed: no comparison\n");
        return;
    }
    const double peer = mbPerSecond(median(theirs));
    const double a = mbPerSecond(median(ours1024));
    const double b = mbPerSecond(median(ours10000));
    const auto ms = [](const Cost& c) { return c.cpu / PeerRounds * 1000; };
    const auto faults = [](const Cost& c) { return c.faults / PeerRounds; };
    std::printf("\n100 MB over loopback into a file, each download a process started for it, "
                "median of %d rounds (CPU and page faults: mean a download):\n",
                PeerRounds);
    std::printf("  curl                     %6.0f MB/s  CPU %4.0f ms  %6ld faults\n", peer,
                ms(costCurl), faults(costCurl));
    std::printf("  DataConnection, 1024 B   %6.0f MB/s  CPU %4.0f ms  %6ld faults  %.2f x curl "
                "(goal >= 0.90)\n",
                a, ms(cost1024), faults(cost1024), peer > 0 ? a / peer : 0);
    std::printf("  DataConnection, 10000 B  %6.0f MB/s  CPU %4.0f ms  %6ld faults  %.2f x curl\n",
                b, ms(cost10000), faults(cost10000), peer > 0 ? b / peer : 0);
}

} // namespace

// 1024 is the class's default piece size, 10000 what the node-list download uses.
BENCHMARK(downloadToFile)->Arg(1024)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    const pid_t server = startServer();
    if (server < 0) {
        std::fprintf(stderr, "cannot start the loopback server\n");
        return 1;
    }
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        compareWithCurl();
        benchmark::Shutdown();
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, &status, 0);
    return 0;
}
