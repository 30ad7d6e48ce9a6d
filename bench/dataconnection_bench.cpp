// Download speed of DataConnection from a loopback HTTP server into a file.
#include "host/net/DataConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

constexpr qint64 FileSize = 100 * 1024 * 1024;

// Answers every request with a 200 header and FileSize bytes, fed as the socket drains.
class BulkServer : public QObject {
public:
    BulkServer() : m_chunk(64 * 1024, 'x') {
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                serve(s);
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void serve(QTcpSocket* s) {
        auto* sent = new qint64(-1);
        connect(s, &QObject::destroyed, s, [sent] { delete sent; });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        const auto feed = [this, s, sent] {
            while (*sent >= 0 && *sent < FileSize && s->bytesToWrite() < 1024 * 1024) {
                const qint64 n = qMin<qint64>(m_chunk.size(), FileSize - *sent);
                s->write(m_chunk.constData(), n);
                *sent += n;
            }
            if (*sent == FileSize) {
                *sent = FileSize + 1;
                s->disconnectFromHost();
            }
        };
        connect(s, &QTcpSocket::readyRead, s, [s, sent, feed] {
            if (*sent >= 0 || !s->readAll().contains("\r\n\r\n"))
                return;
            s->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(FileSize) +
                     "\r\n\r\n");
            *sent = 0;
            feed();
        });
        connect(s, &QTcpSocket::bytesWritten, s, feed);
    }

    QTcpServer m_server;
    QByteArray m_chunk;
};

void downloadToFile(benchmark::State& state) {
    BulkServer server;
    QTemporaryDir dir;
    const QString url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(server.port());
    for (auto _ : state) {
        ardovan::DataConnection c;
        c.setUseTempFile(false);
        c.setFilename(dir.filePath(QStringLiteral("big.bin")));
        c.setPacketSize(int(state.range(0)));
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&c, &ardovan::DataConnection::Disconnected, &loop, [&] {
            ok = true;
            loop.quit();
        });
        QObject::connect(&c, &ardovan::DataConnection::DownloadFailed, &loop, &QEventLoop::quit);
        c.FetchURLString(url);
        if (c.IsConnected())
            loop.exec();
        if (!ok || c.ReceivedBytes() != FileSize) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
    state.counters["MB/s"] = benchmark::Counter(double(state.iterations()) * FileSize / 1e6,
                                                benchmark::Counter::kIsRate);
}

} // namespace

// 1024 is the class's default piece size, 10000 what the node-list download uses.
BENCHMARK(downloadToFile)->Arg(1024)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
