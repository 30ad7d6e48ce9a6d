// Cost of chat lines: the two markup passes on lines of growing length, and 100,000 formatted
// lines appended to a chat view that keeps cutting its oldest line. The cost of a line must stay
// flat once the view is full, since a line is read on its own and never with the whole body.
#include "BenchMeasure.h"
#include "BenchWindows.h"

#include "messenger/chat/ChatMarkup.h"
#include "messenger/chat/IRCWin.h"
#include "messenger/core/MessengerContext.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

// A line with every kind of formatting: bold, colours, an address, a swap, Greek text.
QString formattedLine(int i, int repeat = 1) {
    QString part = QStringLiteral("\x02nick\x02: \x03"
                                  "4,8colour\x0f and \x1funderline\x1f see http://example.org/x ") +
                   QString::fromUtf8("\xce\xb3\xce\xb5\xce\xb9\xce\xb1 ") +
                   QStringLiteral("\x1c swap {brace} \\ %1 ").arg(i);
    return part.repeated(repeat);
}

void BM_MarkupPasses(benchmark::State& state) {
    telvora::modEmotions none;
    const QString line = formattedLine(7, int(state.range(0)));
    for (auto _ : state) {
        const QString markup = telvora::ChatMarkup::fromIrc(line, 3, 2);
        const telvora::ChatMarkup::Rtf rtf = telvora::ChatMarkup::toRtf(markup);
        benchmark::DoNotOptimize(none.ReplaceEmotion(rtf.text));
    }
    state.SetBytesProcessed(state.iterations() * line.size());
    state.counters["chars"] = double(line.size());
}
BENCHMARK(BM_MarkupPasses)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// 100,000 lines into one view with the default limit of 1 MiB: reports the time a line costs
// in the first and the last 10,000 lines, and the memory once the view has been cutting for
// most of the run.
void BM_IRCWinAppend(benchmark::State& state) {
    const int lines = int(state.range(0));
    constexpr int chunk = 10000;
    for (auto _ : state) {
        QTemporaryDir folder;
        telvora::MessengerContext context(folder.path());
        context.ensureFolders();
        context.emotions().LoadEmotions(context.path(telvora::modEmotions::fileName()));
        telvora::IRCWin view(context);
        view.resize(600, 400);
        std::vector<double> perLine;
        for (int done = 0; done < lines; done += chunk) {
            const bench::Stopwatch took;
            for (int i = done; i < done + chunk && i < lines; ++i)
                view.AddIRCLine(formattedLine(i) + QStringLiteral(" :)"), 3, 2);
            perLine.push_back(took.us() / chunk);
        }
        state.counters["us_per_line_first_10k"] = perLine.front();
        state.counters["us_per_line_last_10k"] = perLine.back();
        state.counters["body_chars"] = double(view.document().bodyLength());
        state.counters["view_chars"] = double(view.view()->document()->characterCount());
        state.counters["rss_MiB"] = bench::residentMiB();
    }
}
BENCHMARK(BM_IRCWinAppend)
    ->Arg(qEnvironmentVariableIntValue("IRCWIN_LINES")
              ? qEnvironmentVariableIntValue("IRCWIN_LINES")
              : 100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runWindowBenchmarks(argc, argv);
}
