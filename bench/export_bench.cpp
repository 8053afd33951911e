// export_csv of a large table through the engine, against the sqlite3 command line writing the
// same records in its CSV mode, on the same file in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/files/create_database.hpp"
#include "core/engine/engine.hpp"

namespace export_bench {

using namespace velk::core::engine;

// The benchmark's table, filled with `count` records.
std::string big_table(std::int64_t count) {
  return fmt::format(
      "CREATE TABLE t_big (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, "
      "qty INTEGER, price REAL);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_big', 'Big');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_big', 'name', 'Name', 'text', '{{\"kind\":\"text\"}}', 1),"
      " ('t_big', 'qty', 'Qty', 'integer', '{{\"kind\":\"integer\"}}', 2),"
      " ('t_big', 'price', 'Price', 'number', '{{\"kind\":\"number\"}}', 3);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {}) "
      "INSERT INTO t_big (name, qty, price) SELECT printf('name, %08d', (x * 7919) % {}), x, x / 8.0 FROM c;",
      count, count);
}

struct Bench : velk::bench::BenchEngine {
  explicit Bench(std::int64_t count) : BenchEngine("export", big_table(count)) {}
};

Bench* bench = nullptr;

void BM_ExportCsv(benchmark::State& state) {
  const std::string path = (bench->folder / "engine.csv").string();
  const std::string request = fmt::format(
      R"({{"command":"export_csv","args":{{"table":"t_big","find":null,"sort":[],"path":"{}","columns":null}}}})",
      path);
  for (auto _ : state) {
    const std::string answer = velk::bench::page_answer(*bench->engine, bench->caller, request);
    if (answer.find("\"exported\"") == std::string::npos) state.SkipWithError(answer.c_str());
  }
}

void BM_Sqlite3Cli(benchmark::State& state) {
  // The same records and columns, written by the command line in its own CSV mode.
  const std::string command = fmt::format(
      "sqlite3 -csv -header '{}' 'SELECT name AS Name, qty AS Qty, price AS Price FROM t_big ORDER BY _id' > '{}'",
      (bench->folder / "bench.vlk").string(), (bench->folder / "cli.csv").string());
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
    state.SkipWithError("the sqlite3 command line is not installed");
    return;
  }
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
  }
}

int run(int argc, char** argv) {
  std::int64_t records = velk::bench::take_records_flag(argc, argv, 1'000'000);
  if (velk::bench::take_small_flag(argc, argv)) {
    records = 500;
  }
  Bench b(records);
  bench = &b;
  benchmark::RegisterBenchmark("engine/export_csv", BM_ExportCsv)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("baseline/sqlite3_cli_csv", BM_Sqlite3Cli)->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace export_bench
