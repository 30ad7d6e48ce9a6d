/*
 * Sets the offscreen platform before the QApplication exists so that it takes effect, makes every
 * prompt return Abort at once, then runs the registered benchmarks and returns 0.
 */
#include "BenchWindows.h"

#include "platform/ui/Prompts.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace bench {

int runWindowBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::ui::Prompts::setHandler([](const platform::ui::PromptRequest&) {
        return platform::ui::PromptReply{platform::ui::PromptAnswer::Abort, {}};
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
