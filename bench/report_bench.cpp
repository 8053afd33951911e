// A list report through the engine against plain SQLite on the same file: run_report grouped by
// a text field with two sum totals (20,000 records listed) beside the same ordered SELECT with
// its LIMIT, the total count and the GROUP BY of the counts and sums, prepared directly. The
// whole run holds the engine's lock, so its longest run is the longest hold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"

namespace report_bench {

using velk::core::db::Statement;

std::string sales(std::int64_t count) {
  return fmt::format(
      "CREATE TABLE t_sales (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, region TEXT, "
      "month INTEGER, amount INTEGER, cost INTEGER);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_sales', 'Sales');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_sales', 'region', 'Region', 'text', '{{\"kind\":\"text\"}}', 1),"
      " ('t_sales', 'month', 'Month', 'integer', '{{\"kind\":\"integer\"}}', 2),"
      " ('t_sales', 'amount', 'Amount', 'integer', '{{\"kind\":\"integer\"}}', 3),"
      " ('t_sales', 'cost', 'Cost', 'integer', '{{\"kind\":\"integer\"}}', 4);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {0}) "
      "INSERT INTO t_sales (region, month, amount, cost) SELECT printf('Region %d', x % 50), 1 + x % 12, x % 1000, "
      "x % 77 FROM c;",
      count);
}

velk::bench::BenchEngine* bench = nullptr;

void BM_RunReport(benchmark::State& state) {
  const std::string request =
      R"({"command":"run_report","args":{"report":{"name":"By region","table":"t_sales","every_record":true,)"
      R"("layout":{"layout":"list","columns":[{"field":"region","width":2},{"field":"month","width":1},)"
      R"({"field":"amount","width":1}],"group_by":"region","totals":[{"field":"amount","summary":"sum","label":null},)"
      R"({"field":"cost","summary":"sum","label":null}]}},"answers":[]}})";
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, request));
    longest =
        std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["longest_hold_ms"] = longest;
}

void BM_PlainListing(benchmark::State& state) {
  const auto& db = bench->engine->database.connection;
  auto list = db.prepare(
      "SELECT \"region\", \"month\", \"amount\", \"region\" FROM \"t_sales\" ORDER BY velk_key(\"region\") ASC, "
      "\"region\" ASC, \"_id\" ASC LIMIT 20000");
  auto all = db.prepare("SELECT count(*), coalesce(sum(\"amount\"), 0), coalesce(sum(\"cost\"), 0) FROM \"t_sales\"");
  auto groups = db.prepare(
      "SELECT \"region\", count(*), coalesce(sum(\"amount\"), 0), coalesce(sum(\"cost\"), 0) FROM \"t_sales\" GROUP BY 1");
  if (!list || !all || !groups) std::abort();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (Statement* stmt : {&*list, &*all, &*groups}) {
      stmt->reset();
      while (true) {
        auto row = stmt->step();
        if (!row || !*row) break;
        sum += stmt->column_int64(1) + static_cast<std::int64_t>(stmt->column_text(0).size());
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

int run(int argc, char** argv) {
  std::int64_t records = velk::bench::take_records_flag(argc, argv, 1'000'000);
  if (velk::bench::take_small_flag(argc, argv)) records = 500;
  velk::bench::BenchEngine b("report", sales(records));
  bench = &b;
  for (auto* registered : {benchmark::RegisterBenchmark("engine/run_report_grouped_list", BM_RunReport),
                           benchmark::RegisterBenchmark("direct/listing_counts_sums", BM_PlainListing)}) {
    registered->Unit(benchmark::kMillisecond);
  }
  return velk::bench::run_registered(argc, argv);
}

}  // namespace report_bench
