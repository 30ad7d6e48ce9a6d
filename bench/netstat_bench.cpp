// The connection window's refresh with a table of 10,000 connections: reading the kernel's
// table and bringing the list up to date must stay well under the one-second Live period
// (goal: under 50 ms a refresh, so Live never stutters).
#include "host/tools/frmNetstat.h"
#include "platform/net/TcpTable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int Connections = 10000;
constexpr int Ipv6Share = 2000;

// A table as the kernel writes it; `variant` changes the states of every tenth row, as a busy
// computer's table changes between two refreshes.
QByteArray table(bool ipv6, int rows, int variant) {
    QByteArray out =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n";
    static const char* const states[] = {"01", "0A", "06", "08", "01", "01"};
    for (int i = 0; i < rows; ++i) {
        const int state = (i % 10 == 0) ? (i + variant) % 6 : i % 6;
        char line[256];
        if (ipv6)
            std::snprintf(line, sizeof line,
                          "%5d: B80D01200000000000000000%08X:%04X "
                          "B80D01200000000000000000%08X:%04X %s 00000000:00000000 00:00000000 "
                          "00000000  1000        0 %d 1 0000000000000000 20 4 30 10 -1\n",
                          i, 0x01000000 + (i % 200), 1024 + i % 60000, 0x02000000 + i % 300,
                          (80 + i) % 65536, states[state], i);
        else
            std::snprintf(line, sizeof line,
                          "%5d: %08X:%04X %08X:%04X %s 00000000:00000000 00:00000000 00000000  "
                          "1000        0 %d 1 0000000000000000 20 4 30 10 -1\n",
                          i, 0x0100007F + ((i % 250) << 24), 1024 + i % 60000,
                          0x0900007F + ((i % 7) << 16), (80 + i) % 65536, states[state], i);
        out += line;
    }
    return out;
}

struct Fixture {
    QTemporaryDir dir;
    QString v4[2], v6[2];
    Fixture() {
        for (int variant = 0; variant < 2; ++variant) {
            v4[variant] = dir.filePath(QStringLiteral("tcp%1").arg(variant));
            v6[variant] = dir.filePath(QStringLiteral("tcp6_%1").arg(variant));
            QFile a(v4[variant]);
            a.open(QIODevice::WriteOnly);
            a.write(table(false, Connections - Ipv6Share, variant));
            QFile b(v6[variant]);
            b.open(QIODevice::WriteOnly);
            b.write(table(true, Ipv6Share, variant));
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

QStringList ports() {
    QStringList p;
    for (int i = 1; i < 1000; ++i)
        p << QStringLiteral("%1\tService %1").arg(i);
    return p;
}

void BM_ReadTable(benchmark::State& state) {
    QList<platform::net::TcpRow> rows;
    for (auto _ : state) {
        platform::net::TcpTable::read(&rows, fixture().v4[0], fixture().v6[0]);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond);

// One Live refresh of a shown window, including the repaint it causes. Arg 0: the table did
// not change; arg 1: a tenth of the rows changed state since the last refresh.
void BM_RefreshConnections(benchmark::State& state) {
    const bool changing = state.range(0) != 0;
    // The window reads one path; the variants are copied over it between refreshes.
    QTemporaryDir dir;
    const QString v4 = dir.filePath(QStringLiteral("tcp"));
    const QString v6 = dir.filePath(QStringLiteral("tcp6"));
    QFile::copy(fixture().v4[0], v4);
    QFile::copy(fixture().v6[0], v6);
    ardovan::frmNetstat w(ports(), v4, v6);
    w.Check1()->setChecked(false);
    w.Timer1()->stop();
    w.show();
    QApplication::processEvents();
    int variant = 0;
    for (auto _ : state) {
        if (changing) {
            state.PauseTiming();
            variant = 1 - variant;
            QFile::remove(v4);
            QFile::remove(v6);
            QFile::copy(fixture().v4[variant], v4);
            QFile::copy(fixture().v6[variant], v6);
            state.ResumeTiming();
        }
        w.Command1_Click();
        w.repaint();
        QApplication::processEvents();
    }
    state.counters["rows"] = double(w.model()->rowCount());
}
BENCHMARK(BM_RefreshConnections)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
