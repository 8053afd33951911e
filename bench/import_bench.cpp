// run_import of a large CSV file into a new table with type detection, against the sqlite3 command
// line's `.import --csv` of the same file, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "import/run/import_run.hpp"

namespace {

namespace import = velk::import;
namespace core = velk::core;

// The engine as the import's target, as a database open in the window is.
class EngineTarget final : public import::CommandTarget {
 public:
  explicit EngineTarget(core::Engine& engine) : engine_(engine) {}
  import::TargetAnswer run_command(const core::Caller& caller, const core::Command& command) override {
    return core::handle_request(engine_, caller, command);
  }
  std::optional<std::uint64_t> request_limit() const override { return std::nullopt; }

 private:
  core::Engine& engine_;
};

struct Bench : velk::bench::BenchEngine {
  std::filesystem::path csv;
  explicit Bench(std::int64_t rows) : BenchEngine("import", "") {
    csv = folder / "orders.csv";
    std::ofstream out(csv, std::ios::binary);
    out << "Customer,Item,Qty,Price,Ordered\n";
    for (std::int64_t i = 1; i <= rows; ++i) {
      out << fmt::format("C{:06},Item {},{},{}.{:02},2026-{:02}-{:02}\n", i % 5000, i % 977, i % 40, i % 300, i % 100,
                         1 + i % 12, 1 + i % 28);
    }
  }
};

Bench* bench = nullptr;

void BM_RunImport(benchmark::State& state) {
  EngineTarget target(*bench->engine);
  int round = 0;
  for (auto _ : state) {
    auto preview = import::preview_import(bench->csv, {});
    if (!preview) {
      state.SkipWithError(import::import_error_text(preview.error()).c_str());
      return;
    }
    import::ImportPlan plan = preview->plan;
    plan.table_name = fmt::format("Orders {}", ++round);
    auto outcome = import::import_into_database(target, bench->caller, bench->csv, {}, plan);
    if (!outcome) state.SkipWithError(import::import_error_text(outcome.error()).c_str());
  }
}

void BM_Sqlite3Import(benchmark::State& state) {
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
    state.SkipWithError("the sqlite3 command line is not installed");
    return;
  }
  int round = 0;
  for (auto _ : state) {
    const std::string command = fmt::format("sqlite3 '{}' \".import --csv '{}' cli_{}\"", (bench->folder / "cli.db").string(),
                                            bench->csv.string(), ++round);
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t rows = velk::bench::take_records_flag(argc, argv, 1'000'000);
  if (velk::bench::take_small_flag(argc, argv)) rows = 500;
  Bench b(rows);
  bench = &b;
  benchmark::RegisterBenchmark("engine/run_import_csv", BM_RunImport)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("baseline/sqlite3_import_csv", BM_Sqlite3Import)->Unit(benchmark::kMillisecond)->Iterations(1);
  return velk::bench::run_registered(argc, argv);
}
