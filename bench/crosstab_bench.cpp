// A crosstab through the engine against plain SQLite on the same file: run_report of a crosstab
// down two levels (1,000 rows and their subtotals) by one level across (40 columns), summing an
// amount, beside the plain GROUP BY of the same three keys prepared directly, and beside the same
// crosstab's figures worked out with one grouped query per pair of key depths (the way taken
// where summing up in memory would not be exact). The whole run holds the engine's lock, so its
// longest run is the longest hold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/report/crosstab/crosstab_run.hpp"
#include "core/schema/tables/load_table_def.hpp"

namespace crosstab_bench {

using velk::core::db::Statement;

std::string sales(std::int64_t count) {
  return fmt::format(
      "CREATE TABLE t_sales (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, region TEXT, "
      "city TEXT, week INTEGER, amount INTEGER);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_sales', 'Sales');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_sales', 'region', 'Region', 'text', '{{\"kind\":\"text\"}}', 1),"
      " ('t_sales', 'city', 'City', 'text', '{{\"kind\":\"text\"}}', 2),"
      " ('t_sales', 'week', 'Week', 'integer', '{{\"kind\":\"integer\"}}', 3),"
      " ('t_sales', 'amount', 'Amount', 'integer', '{{\"kind\":\"integer\"}}', 4);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {0}) "
      "INSERT INTO t_sales (region, city, week, amount) SELECT printf('Region %d', x % 50), printf('City %d', (x / 50) % 20), "
      "x % 40, x % 1000 FROM c;",
      count);
}

velk::bench::BenchEngine* bench = nullptr;

void BM_RunCrosstab(benchmark::State& state) {
  const std::string request =
      R"({"command":"run_report","args":{"report":{"name":"Weeks","table":"t_sales","every_record":true,)"
      R"("layout":{"layout":"crosstab","down":"region","down_inner":["city"],"across":"week","subtotals":true,)"
      R"("cell":{"field":"amount","summary":"sum","label":null}}},"answers":[]}})";
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = velk::bench::page_answer(*bench->engine, bench->caller, request);
    if (answer.find("\"ran\"") == std::string::npos) std::abort();
    benchmark::DoNotOptimize(answer);
    longest =
        std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["longest_hold_ms"] = longest;
}

void BM_PerDepthQueries(benchmark::State& state) {
  namespace core = velk::core;
  const auto& db = bench->engine->database.connection;
  auto table = core::schema::load_table_def(db, "t_sales");
  if (!table) std::abort();
  core::report::layout::Crosstab cross;
  cross.down = "region";
  cross.down_inner = {"city"};
  cross.across = "week";
  cross.subtotals = true;
  cross.cell = core::report::Total{"amount", core::report::Summary::sum, std::nullopt, std::nullopt};
  core::report::RunReport run;
  run.report.name = "Weeks";
  run.report.table = "t_sales";
  run.report.layout = cross;
  const std::string source = core::db::quote_ident("t_sales");
  for (auto _ : state) {
    auto figures = core::report::crosstab_figures(db, run, cross, *table, source, core::report::Selection{},
                                                  core::report::CrosstabGrouping::per_depth);
    if (!figures || !figures->crosstab) std::abort();
    benchmark::DoNotOptimize(figures);
  }
}

void BM_PlainGroupBy(benchmark::State& state) {
  const auto& db = bench->engine->database.connection;
  auto groups = db.prepare(
      "SELECT \"region\", \"city\", \"week\", coalesce(sum(\"amount\"), 0) FROM \"t_sales\" GROUP BY 1, 2, 3");
  if (!groups) std::abort();
  for (auto _ : state) {
    std::int64_t sum = 0;
    groups->reset();
    while (true) {
      auto row = groups->step();
      if (!row || !*row) break;
      sum += groups->column_int64(3) + static_cast<std::int64_t>(groups->column_text(0).size());
    }
    benchmark::DoNotOptimize(sum);
  }
}

int run(int argc, char** argv) {
  std::int64_t records = velk::bench::take_records_flag(argc, argv, 1'000'000);
  if (velk::bench::take_small_flag(argc, argv)) records = 2000;
  velk::bench::BenchEngine b("crosstab", sales(records));
  bench = &b;
  for (auto* registered : {benchmark::RegisterBenchmark("engine/run_report_crosstab", BM_RunCrosstab),
                           benchmark::RegisterBenchmark("core/crosstab_per_depth_queries", BM_PerDepthQueries),
                           benchmark::RegisterBenchmark("direct/group_by_three_keys", BM_PlainGroupBy)}) {
    registered->Unit(benchmark::kMillisecond);
  }
  return velk::bench::run_registered(argc, argv);
}

}  // namespace crosstab_bench
