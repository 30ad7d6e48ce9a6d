// Parsing of generated node lists: time per item across list lengths (it must not grow with
// the length: at 100,000 items at most 1.3 x what it is at 10,000), then a 100,000-item file
// read and parsed by a process of its own, next to `xmllint --noout` on the same file in the
// same run (time and peak memory of each process; the time at most xmllint's).
#include "BenchMeasure.h"

#include "host/net/clsXMLParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace {

constexpr int PeerItems = 100000;
constexpr int PeerRounds = 5;

QString nodeList(int items) {
    QString doc =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rss version=\"2.0\">"
                       "\r\n<channel>\r\n<title>Access points</title>\r\n");
    for (int i = 0; i < items; ++i) {
        doc += QStringLiteral("<item>\r\n<NAME>AP %1 &amp; co</NAME>\r\n<OWNER>owner%1</OWNER>\r\n"
                              "<IP>10.%2.%3.1</IP>\r\n<LOCATION>Sector %2, roof</LOCATION>\r\n"
                              "<!-- checked -->\r\n</item>\r\n")
                   .arg(i)
                   .arg(i / 256 % 256)
                   .arg(i % 256);
    }
    return doc + QStringLiteral("</channel>\r\n</rss>\r\n");
}

void parseNodeList(benchmark::State& state) {
    const int items = int(state.range(0));
    const QString doc = nodeList(items);
    for (auto _ : state) {
        auto parser = std::make_unique<ardovan::clsXMLParser>();
        parser->setData(doc);
        parser->Parse();
        const int count = parser->Nodes().at(0).Nodes().at(0).Nodes().count();
        // Freeing the tree is not parsing.
        state.PauseTiming();
        parser.reset();
        state.ResumeTiming();
        if (count != items + 1) {
            state.SkipWithError("wrong item count");
            return;
        }
    }
    state.SetComplexityN(items);
    state.SetItemsProcessed(state.iterations() * items);
    // Seconds per item (printed with the unit's prefix, e.g. "1.2us").
    state.counters["per_item"] = benchmark::Counter(
        double(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The child's side: read the file as the access-point checker does and parse it.
int parseFile(const char* path) {
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    ardovan::clsXMLParser parser;
    parser.setData(QString::fromUtf8(f.readAll()));
    f.close();
    parser.Parse();
    return parser.Nodes().at(0).Nodes().at(0).Nodes().count() == PeerItems + 1 ? 0 : 1;
}

using Run = bench::ProgramRun;

Run medianRun(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run m = runs[runs.size() / 2];
    for (const Run& r : runs)
        m.peakMiB = std::max(m.peakMiB, r.peakMiB);
    return m;
}

void compareWithXmllint(const char* self) {
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servers.xml"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(nodeList(PeerItems).toUtf8()) < 0)
            return;
    }
    const std::string file = path.toStdString();
    std::vector<Run> ours, theirs;
    for (int round = 0; round < PeerRounds; ++round) {
        ours.push_back(bench::runProgram({self, "--parse-file", file}));
        if (!xmllint.isEmpty())
            theirs.push_back(bench::runProgram({xmllint.toStdString(), "--noout", file}));
    }
    const Run a = medianRun(ours);
    std::printf("\n%d items (%lld bytes), whole process, median time of %d rounds, peak memory:\n",
                PeerItems, static_cast<long long>(QFile(path).size()), PeerRounds);
    if (a.seconds < 0) {
        std::printf("  clsXMLParser failed\n");
        return;
    }
    if (xmllint.isEmpty()) {
        std::printf(
            "  clsXMLParser      %6.3f s  %6.1f MiB   (xmllint not found: no peer figure)\n",
            a.seconds, a.peakMiB);
        return;
    }
    const Run b = medianRun(theirs);
    std::printf("  xmllint --noout   %6.3f s  %6.1f MiB\n", b.seconds, b.peakMiB);
    std::printf("  clsXMLParser      %6.3f s  %6.1f MiB   %.2f x the time (goal <= 1), "
                "%.2f x the memory (goal <= 1)\n",
                a.seconds, a.peakMiB, a.seconds / b.seconds, a.peakMiB / b.peakMiB);
}

// Seconds an item costs in a list of `items`: the best of a few parses (freeing the tree is
// not parsing), so that a busy machine does not make the short list look slow.
double secondsPerItem(int items, int rounds) {
    const QString doc = nodeList(items);
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        auto parser = std::make_unique<ardovan::clsXMLParser>();
        parser->setData(doc);
        const bench::Stopwatch clock;
        parser->Parse();
        const double took = clock.seconds();
        best = round == 0 ? took : std::min(best, took);
    }
    return best / items;
}

void compareLengths() {
    const double small = secondsPerItem(10000, 9);
    const double large = secondsPerItem(100000, 5);
    std::printf("\nCost per item, best of several parses:\n");
    std::printf("  10,000 items   %.3f us\n  100,000 items  %.3f us   %.2f x (goal <= 1.3)\n",
                small * 1e6, large * 1e6, large / small);
}

} // namespace

BENCHMARK(parseNodeList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--parse-file") == 0)
        return parseFile(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    compareLengths();
    compareWithXmllint("/proc/self/exe");
    benchmark::Shutdown();
    return 0;
}
