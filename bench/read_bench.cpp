// query_rows of 50 records sorted by a text field, at the first page and at a deep page, through
// the engine, against a prepared SELECT ... ORDER BY ... LIMIT 50 OFFSET ... on the same file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/create_database.hpp"
#include "core/engine/engine.hpp"

namespace {

using namespace velk::core;

// The benchmark's table, filled with `count` records.
std::string big_table(std::int64_t count) {
  return fmt::format(
      "CREATE TABLE t_big (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, qty INTEGER);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_big', 'Big');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_big', 'name', 'Name', 'text', '{{\"kind\":\"text\"}}', 1),"
      " ('t_big', 'qty', 'Qty', 'integer', '{{\"kind\":\"integer\"}}', 2);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {}) "
      "INSERT INTO t_big (name, qty) SELECT printf('name %08d', (x * 7919) % {}), x FROM c;"
      "CREATE INDEX idx_big_name ON t_big (name COLLATE velk_text);",
      count, count);
}

struct Bench : velk::bench::BenchEngine {
  std::int64_t records = 0;

  explicit Bench(std::int64_t count) : BenchEngine("read", big_table(count)), records(count) {}
  std::uint64_t deep() const { return static_cast<std::uint64_t>(records) * 2 / 5; }
};

Bench* bench = nullptr;

void BM_QueryRows(benchmark::State& state) {
  const std::string request = fmt::format(
      R"({{"command":"query_rows","args":{{"table":"t_big","find":null,"sort":[{{"field":"name","descending":false}}],"offset":{},"limit":50}}}})",
      state.range(0) == 0 ? 0 : bench->deep());
  for (auto _ : state) benchmark::DoNotOptimize(handle_request_text(*bench->engine, bench->caller, request));
}

void BM_PreparedSelect(benchmark::State& state) {
  auto stmt = bench->engine->database.connection.prepare(
      "SELECT \"_id\", \"_version\", \"name\", \"qty\" FROM \"t_big\" ORDER BY \"name\" COLLATE velk_text ASC, "
      "\"_id\" ASC LIMIT 50 OFFSET ?1");
  if (!stmt) std::abort();
  const auto offset = static_cast<std::int64_t>(state.range(0) == 0 ? 0 : bench->deep());
  for (auto _ : state) {
    stmt->reset();
    stmt->bind(1, offset);
    std::int64_t sum = 0;
    while (true) {
      auto row = stmt->step();
      if (!row || !*row) break;
      sum += stmt->column_int64(0) + static_cast<std::int64_t>(stmt->column_text(2).size());
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t records = 200'000;
  if (velk::bench::take_small_flag(argc, argv)) {
    records = 500;
  }
  Bench b(records);
  bench = &b;
  // Argument 0: the first page; 1: a page two fifths of the way in.
  benchmark::RegisterBenchmark("engine/query_rows_text", BM_QueryRows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("direct/prepared_select", BM_PreparedSelect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
  return velk::bench::run_registered(argc, argv);
}
