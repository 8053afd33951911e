// What every benchmark program's main shares: the smoke-run flag and the run itself.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>

namespace velk::bench {

// Takes "--velk_small" out of the arguments, so Google Benchmark never sees it; true when it was
// given (CI's smoke run on small sizes).
inline bool take_small_flag(int& argc, char** argv) {
  bool small = false;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--velk_small") == 0) {
      small = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return small;
}

// Runs the benchmarks registered so far with the remaining arguments.
inline int run_registered(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace velk::bench
