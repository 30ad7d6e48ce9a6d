// The access-point checker's whole check of 254 loopback nodes: reading servers.xml, three real
// ICMP echoes a node and the window's list and status updates, on the offscreen platform.
#include "host/apcheck/nodecheckForm1.h"
#include "host/core/HostContext.h"
#include "platform/net/IcmpEcho.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Node i gets address 127.0.0.i for i from 1 to 254, so every node is a loopback address that
// answers echoes.
QByteArray loopbackNodes() {
    QByteArray xml = "<?xml version=\"1.0\"?>\n<rss><channel>\n";
    for (int i = 1; i <= 254; ++i) {
        xml += "<item><name>Node " + QByteArray::number(i) + "</name><owner>member" +
               QByteArray::number(i) + "</owner><ip>127.0.0." + QByteArray::number(i) +
               "</ip><location>Loopback</location></item>\n";
    }
    return xml + "</channel></rss>\n";
}

void checkLoopbackNodes(benchmark::State& state) {
    platform::net::EchoReply probe;
    // One echo first tells whether ICMP can be used here at all. Only a general failure skips the
    // case; any other result goes on.
    if (platform::net::IcmpEcho::send(QStringLiteral("127.0.0.1"), "x", 500, &probe) ==
        platform::net::EchoGeneralFailure) {
        state.SkipWithError("no ICMP socket can be opened here");
        return;
    }
    QTemporaryDir dir;
    QFile list(dir.filePath(QStringLiteral("servers.xml")));
    list.open(QIODevice::WriteOnly);
    list.write(loopbackNodes());
    list.close();
    ardovan::HostContext host(dir.path());
    // Each iteration builds a new form and runs its check from Form_Load inside a local loop until
    // checkFinished, so each timing covers one full check.
    for (auto _ : state) {
        auto* form = new ardovan::nodecheckForm1(host);
        QEventLoop loop;
        QObject::connect(form, &ardovan::nodecheckForm1::checkFinished, &loop, &QEventLoop::quit);
        form->Form_Load();
        loop.exec();
        if (form->ListView1->topLevelItemCount() != 254 || form->check().servingCount() != 254) {
            state.SkipWithError("not every node was checked and serving");
            delete form;
            break;
        }
        delete form;
    }
    // Each node gets three echoes, so 4 iterations give 4 × 254 × 3 = 3048 echoes, which kIsRate
    // divides by the elapsed time.
    state.counters["echoes"] =
        benchmark::Counter(double(state.iterations()) * 254 * 3, benchmark::Counter::kIsRate);
}
BENCHMARK(checkLoopbackNodes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    // Unlike runWindowBenchmarks, a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
