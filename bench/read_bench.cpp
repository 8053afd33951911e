// query_rows of 50 records sorted by a text field, at the first page and at the middle page, through
// the engine, against a prepared SELECT ... ORDER BY ... LIMIT 50 OFFSET ... on the same file; once
// on a table with an index in the text collation and once on the same records without one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/create_database.hpp"
#include "core/engine/engine.hpp"

namespace {

using namespace velk::core;

// One of the benchmark's tables, filled with `count` records; `indexed` adds an index on the
// sorted field in the text collation.
std::string big_table(std::string_view table, std::int64_t count, bool indexed) {
  std::string sql = fmt::format(
      "CREATE TABLE {0} (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, qty INTEGER);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('{0}', '{0}');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('{0}', 'name', 'Name', 'text', '{{\"kind\":\"text\"}}', 1),"
      " ('{0}', 'qty', 'Qty', 'integer', '{{\"kind\":\"integer\"}}', 2);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {1}) "
      "INSERT INTO {0} (name, qty) SELECT printf('name %08d', (x * 7919) % {1}), x FROM c;",
      table, count);
  if (indexed) sql += fmt::format("CREATE INDEX idx_{0}_name ON {0} (name COLLATE velk_text);", table);
  return sql;
}

constexpr std::string_view indexed_table = "t_big";
constexpr std::string_view plain_table = "t_plain";

struct Bench : velk::bench::BenchEngine {
  std::int64_t records = 0;

  explicit Bench(std::int64_t count)
      : BenchEngine("read", big_table(indexed_table, count, true) + big_table(plain_table, count, false)),
        records(count) {}
  std::uint64_t deep() const { return static_cast<std::uint64_t>(records) / 2; }
};

Bench* bench = nullptr;

// Argument 0: the table (0 indexed, 1 plain); argument 1: the page (0 the first, 1 the middle).
std::string_view table_of(const benchmark::State& state) { return state.range(0) == 0 ? indexed_table : plain_table; }
std::uint64_t offset_of(const benchmark::State& state) { return state.range(1) == 0 ? 0 : bench->deep(); }

void BM_QueryRows(benchmark::State& state) {
  const std::string request = fmt::format(
      R"({{"command":"query_rows","args":{{"table":"{}","find":null,"sort":[{{"field":"name","descending":false}}],"offset":{},"limit":50}}}})",
      table_of(state), offset_of(state));
  for (auto _ : state) benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, request));
}

void BM_PreparedSelect(benchmark::State& state) {
  auto stmt = bench->engine->database.connection.prepare(fmt::format(
      "SELECT \"_id\", \"_version\", \"name\", \"qty\" FROM \"{}\" ORDER BY \"name\" COLLATE velk_text ASC, "
      "\"_id\" ASC LIMIT 50 OFFSET ?1",
      table_of(state)));
  if (!stmt) std::abort();
  const auto offset = static_cast<std::int64_t>(offset_of(state));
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
  std::int64_t records = velk::bench::take_records_flag(argc, argv, 1'000'000);
  if (velk::bench::take_small_flag(argc, argv)) {
    records = 500;
  }
  Bench b(records);
  bench = &b;
  for (auto* registered : {benchmark::RegisterBenchmark("engine/query_rows_text", BM_QueryRows),
                           benchmark::RegisterBenchmark("direct/prepared_select", BM_PreparedSelect)}) {
    registered->ArgNames({"plain", "middle"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
  }
  return velk::bench::run_registered(argc, argv);
}
