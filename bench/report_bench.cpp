// A list report through the engine against plain SQLite on the same file: run_report grouped by
// a text field with two sum totals (20,000 records listed) beside the same ordered SELECT with
// its LIMIT, the total count and the GROUP BY of the counts and sums, prepared directly. Then the
// longest wait of another person's requests (a catch_up and a one-record commit, both through the
// engine's lock) while a list report, a crosstab, a chart, a query or a CSV export reads the whole
// table, beside the run's own time (run_ms), with the run under the lock (aside:0, as runs used to
// be) and beside it (aside:1); and the first save beside the first such reading, on a file just made
// and after a large change.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/files/open_database.hpp"
#include "core/schema/tables/table_view.hpp"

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

const std::string list_request =
    R"({"command":"run_report","args":{"report":{"name":"By region","table":"t_sales","every_record":true,)"
    R"("layout":{"layout":"list","columns":[{"field":"region","width":2},{"field":"month","width":1},)"
    R"({"field":"amount","width":1}],"group_by":"region","totals":[{"field":"amount","summary":"sum","label":null},)"
    R"({"field":"cost","summary":"sum","label":null}]}},"answers":[]}})";
const std::string crosstab_request =
    R"({"command":"run_report","args":{"report":{"name":"Months","table":"t_sales","every_record":true,)"
    R"("layout":{"layout":"crosstab","down":"region","across":"month","subtotals":true,)"
    R"("cell":{"field":"amount","summary":"sum","label":null}}},"answers":[]}})";
const std::string chart_request =
    R"({"command":"run_report","args":{"report":{"name":"Pay","table":"t_sales","every_record":true,)"
    R"("layout":{"layout":"chart","kind":"bar","label":"month",)"
    R"("cell":{"field":"amount","summary":"sum","label":null}}},"answers":[]}})";
const std::string query_request =
    R"({"command":"run_query","args":{"query":{"table":"t_sales","group_by":["region","month"],"summaries":[)"
    R"({"field":"amount","summary":"count","label":null},{"field":"cost","summary":"sum","label":null}],)"
    R"("find":null,"sort":[]}}})";
std::string export_request() {
  const auto file = std::filesystem::temp_directory_path() / fmt::format("velk-bench-export-{}.csv", ::getpid());
  return fmt::format(R"({{"command":"export_csv","args":{{"table":"t_sales","find":null,"sort":[],"path":"{}"}}}})",
                     file.string());
}
constexpr std::string_view news_request = R"({"command":"catch_up","args":{"seen":0}})";
constexpr std::string_view commit_request =
    R"({"command":"commit_edit","args":{"table":"t_sales","edits":[{"edit":"insert","values":{"amount":{"type":"integer","value":5}}}]}})";

// Another person's catch_up and one-record commit asked every 5 ms while the run reads: the longest
// wait of each (the iteration's time is the longer of the two).
void answer_while(benchmark::State& state, const std::string& long_request, velk::bench::BenchEngine& on) {
  velk::core::data::MemoLimits limits;
  if (state.range(0) == 0) limits.run_aside_from = std::numeric_limits<std::uint64_t>::max();
  for (auto _ : state) {
    on.engine->read_memo = velk::core::data::ReadMemo(limits);
    std::atomic<bool> answered{false};
    double run_ms = 0;
    std::thread running([&] {
      const auto start = std::chrono::steady_clock::now();
      const std::string answer = velk::bench::page_answer(*on.engine, on.caller, long_request);
      run_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (!answer.starts_with("{\"response\"")) {
        std::fprintf(stderr, "%s\n", answer.substr(0, 300).c_str());
        std::abort();
      }
      answered.store(true);
    });
    double news = 0;
    double commit = 0;
    std::int64_t asked = 0;
    auto timed = [&on](std::string_view request) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(velk::bench::page_answer(*on.engine, on.caller, request));
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (!answered.load()) {
      news = std::max(news, timed(news_request));
      commit = std::max(commit, timed(commit_request));
      ++asked;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    running.join();
    state.SetIterationTime(std::max(news, commit));
    state.counters["news_ms"] = news * 1000;
    state.counters["commit_ms"] = commit * 1000;
    state.counters["run_ms"] = run_ms;
    state.counters["asked"] = static_cast<double>(asked);
  }
}
void BM_AnswerWhileReportRuns(benchmark::State& state) { answer_while(state, list_request, *bench); }
void BM_AnswerWhileCrosstabRuns(benchmark::State& state) { answer_while(state, crosstab_request, *bench); }
void BM_AnswerWhileChartRuns(benchmark::State& state) { answer_while(state, chart_request, *bench); }
void BM_AnswerWhileQueryRuns(benchmark::State& state) { answer_while(state, query_request, *bench); }
void BM_AnswerWhileExportRuns(benchmark::State& state) {
  const std::string request = export_request();
  answer_while(state, request, *bench);
  std::error_code gone;
  std::filesystem::remove(std::filesystem::temp_directory_path() / fmt::format("velk-bench-export-{}.csv", ::getpid()),
                          gone);
}

// The same, the first time in a process: each repetition fills a file of its own with the table
// and opens its engine (neither timed), so its first save comes beside its first reading, as a
// process that just made or opened a large file meets them.
std::int64_t records_made = 0;
void BM_FirstSaveBesideFirstReport(benchmark::State& state) {
  velk::bench::BenchEngine fresh("report-first", sales(records_made));
  // What the engine's opening costs on the file just filled, beside the first save's wait.
  // The set-up's engine goes only once the new one holds the file, so the log it left stays.
  auto db = velk::core::db::open_database_file(fresh.folder / "bench.vlk", velk::core::schema::rebuild_view_at_opening);
  if (!db) std::abort();
  const auto start = std::chrono::steady_clock::now();
  auto opened = velk::core::engine::new_engine(std::move(*db));
  const double open_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  fresh.engine = std::move(opened);
  answer_while(state, list_request, fresh);
  state.counters["engine_open_ms"] = open_ms;
}

// The same after a large change in a running engine: the table filled in one transaction on the
// engine's own file, and the checkpoint that follows a change (neither timed), so the first save
// meets the log that change left, copied whole.
void BM_FirstSaveAfterLargeChange(benchmark::State& state) {
  velk::bench::BenchEngine fresh("report-change", sales(500));
  auto& e = *fresh.engine;
  if (!e.database.connection.exec(fmt::format(
          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {0}) "
          "INSERT INTO t_sales (region, month, amount, cost) SELECT printf('Region %d', x % 50), 1 + x % 12, "
          "x % 1000, x % 77 FROM c;",
          records_made)))
    std::abort();
  e.checkpoint_turn.cover(e.checkpoint_turn.note_change());
  e.checkpoint_turn.settle();
  answer_while(state, list_request, fresh);
}

int run(int argc, char** argv) {
  std::int64_t records = velk::bench::take_records_flag(argc, argv, 1'000'000);
  if (velk::bench::take_small_flag(argc, argv)) records = 500;
  velk::bench::BenchEngine b("report", sales(records));
  bench = &b;
  records_made = records;
  for (auto* registered : {benchmark::RegisterBenchmark("engine/run_report_grouped_list", BM_RunReport),
                           benchmark::RegisterBenchmark("direct/listing_counts_sums", BM_PlainListing)}) {
    registered->Unit(benchmark::kMillisecond);
  }
  for (auto* registered :
       {benchmark::RegisterBenchmark("engine/answer_while_report_runs", BM_AnswerWhileReportRuns),
        benchmark::RegisterBenchmark("engine/answer_while_crosstab_runs", BM_AnswerWhileCrosstabRuns),
        benchmark::RegisterBenchmark("engine/answer_while_chart_runs", BM_AnswerWhileChartRuns),
        benchmark::RegisterBenchmark("engine/answer_while_query_runs", BM_AnswerWhileQueryRuns),
        benchmark::RegisterBenchmark("engine/answer_while_export_runs", BM_AnswerWhileExportRuns),
        benchmark::RegisterBenchmark("engine/first_save_beside_first_report", BM_FirstSaveBesideFirstReport),
        benchmark::RegisterBenchmark("engine/first_save_after_large_change", BM_FirstSaveAfterLargeChange)}) {
    registered->ArgName("aside")->Arg(0)->Arg(1)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(
        benchmark::kMillisecond);
  }
  return velk::bench::run_registered(argc, argv);
}

}  // namespace report_bench
