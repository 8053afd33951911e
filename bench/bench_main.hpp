// What every benchmark program's main shares: the smoke-run flag and the run itself.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

// Takes "--velk_records=N" out of the arguments: the number of records the benchmark's tables
// hold, `fallback` when it is not given or is not a whole number above 0.
inline std::int64_t take_records_flag(int& argc, char** argv, std::int64_t fallback) {
  constexpr std::string_view flag = "--velk_records=";
  std::int64_t records = fallback;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg.starts_with(flag)) {
      const long long given = std::strtoll(argv[i] + flag.size(), nullptr, 10);
      if (given > 0) records = given;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return records;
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
