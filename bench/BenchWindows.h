#pragma once

namespace bench {

// The whole main() of a Google Benchmark program that builds real windows: an offscreen
// QApplication, every box answered with Abort at once (nothing may wait for a person during a
// run), then the registered benchmarks.
int runWindowBenchmarks(int argc, char** argv);

} // namespace bench
