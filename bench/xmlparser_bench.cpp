// Parsing time per item of generated node lists; it must not grow with the list's length.
#include "host/net/clsXMLParser.h"

#include <benchmark/benchmark.h>

#include <memory>

#include <QString>

namespace {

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

} // namespace

BENCHMARK(parseNodeList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
