// Download speed of DataConnection into a file, next to curl fetching the same 100 MB from the
// same loopback server in the same run.
//
// The server is a child process (forked before Qt starts) that answers every request with a
// 200 header and the body written from a static buffer with plain blocking writes, so it is
// never the slower side and never shares the client's event loop.
#include "host/net/DataConnection.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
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

// CPU seconds (user and system) used so far by this process, or by its finished children.
double cpuSeconds(int who) {
    rusage r{};
    ::getrusage(who, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

QString url() {
    return QStringLiteral("http://127.0.0.1:%1/big.bin").arg(g_port);
}

// One download by DataConnection; the seconds it took, or a negative value on failure.
double ourDownload(const QString& file, int packetSize) {
    QFile::remove(file);
    const auto start = std::chrono::steady_clock::now();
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
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double curlDownload(const QString& curl, const QString& file) {
    QFile::remove(file);
    const auto start = std::chrono::steady_clock::now();
    QProcess p;
    p.start(curl, {QStringLiteral("-s"), QStringLiteral("-o"), file, url()});
    if (!p.waitForFinished(120000) || p.exitCode() != 0 || QFile(file).size() != FileSize)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

// Rounds of ours and curl's, taken in turn so that both see the same machine; medians.
void compareWithCurl() {
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::printf("\ncurl not found: no peer figure\n");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.bin"));
    std::vector<double> ours1024, ours10000, theirs;
    double cpu1024 = 0, cpu10000 = 0, cpuCurl = 0;
    for (int round = 0; round < PeerRounds; ++round) {
        double before = cpuSeconds(RUSAGE_SELF);
        ours1024.push_back(ourDownload(file, 1024));
        cpu1024 += cpuSeconds(RUSAGE_SELF) - before;
        before = cpuSeconds(RUSAGE_CHILDREN);
        theirs.push_back(curlDownload(curl, file));
        cpuCurl += cpuSeconds(RUSAGE_CHILDREN) - before;
        before = cpuSeconds(RUSAGE_SELF);
        ours10000.push_back(ourDownload(file, 10000));
        cpu10000 += cpuSeconds(RUSAGE_SELF) - before;
    }
    const double peer = mbPerSecond(median(theirs));
    const double a = mbPerSecond(median(ours1024));
    const double b = mbPerSecond(median(ours10000));
    const auto ms = [](double total) { return total / PeerRounds * 1000; };
    std::printf("\n100 MB over loopback into a file, median of %d rounds (CPU: mean a download):\n",
                PeerRounds);
    std::printf("  curl                     %6.0f MB/s  CPU %4.0f ms\n", peer, ms(cpuCurl));
    std::printf("  DataConnection, 1024 B   %6.0f MB/s  CPU %4.0f ms  %.2f x curl (goal >= 0.90)\n",
                a, ms(cpu1024), peer > 0 ? a / peer : 0);
    std::printf("  DataConnection, 10000 B  %6.0f MB/s  CPU %4.0f ms  %.2f x curl\n", b,
                ms(cpu10000), peer > 0 ? b / peer : 0);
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
