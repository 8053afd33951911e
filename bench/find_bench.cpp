// Worksheets and finds through the engine against plain SQLite on the same file: run_query
// grouped by a text field with a count and a sum beside the same GROUP BY prepared directly, and
// a 50-record page of query_rows through a find of two requests and an omit request beside a
// prepared SELECT with the same velk_fold condition.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"

namespace find_bench {

using velk::core::db::Connection;
using velk::core::db::Statement;

std::string orders(std::int64_t count) {
  return fmt::format(
      "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, "
      "town TEXT, born TEXT, active INTEGER, amount INTEGER);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_orders', 'name', 'Name', 'text', '{{\"kind\":\"text\"}}', 1),"
      " ('t_orders', 'town', 'Town', 'text', '{{\"kind\":\"text\"}}', 2),"
      " ('t_orders', 'born', 'Born', 'date', '{{\"kind\":\"date\"}}', 3),"
      " ('t_orders', 'active', 'Active', 'boolean', '{{\"kind\":\"boolean\"}}', 4),"
      " ('t_orders', 'amount', 'Amount', 'integer', '{{\"kind\":\"integer\"}}', 5);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {0}) "
      "INSERT INTO t_orders (name, town, born, active, amount) SELECT "
      "CASE WHEN x % 97 = 0 THEN printf('Acme %d', x) ELSE printf('Firm %d', x) END, "
      "printf('Town %d', x % 200), date('2015-01-01', printf('+%d days', x % 3650)), x % 5 <> 0, x % 1000 FROM c;",
      count);
}

velk::bench::BenchEngine* bench = nullptr;

void answer_loop(benchmark::State& state, const std::string& request) {
  for (auto _ : state) benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, request));
}

void prepared_loop(benchmark::State& state, const char* sql, auto bind) {
  auto stmt = bench->engine->database.connection.prepare(sql);
  if (!stmt) std::abort();
  for (auto _ : state) {
    stmt->reset();
    bind(*stmt);
    std::int64_t sum = 0;
    while (true) {
      auto row = stmt->step();
      if (!row || !*row) break;
      sum += stmt->column_int64(1) + static_cast<std::int64_t>(stmt->column_text(0).size());
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_RunQuery(benchmark::State& state) {
  answer_loop(state,
              R"({"command":"run_query","args":{"query":{"table":"t_orders","group_by":["town"],"summaries":[)"
              R"({"field":"amount","summary":"count","label":null},{"field":"amount","summary":"sum","label":null}],)"
              R"("find":null,"sort":[]}}})");
}

void BM_GroupBy(benchmark::State& state) {
  prepared_loop(
      state,
      "SELECT \"t_orders\".\"town\", count(\"t_orders\".\"amount\"), coalesce(sum(\"t_orders\".\"amount\"), 0) "
      "FROM \"t_orders\" GROUP BY 1 LIMIT 1001",
      [](auto&) {});
}

void BM_FoundPage(benchmark::State& state) {
  answer_loop(state,
              R"({"command":"query_rows","args":{"table":"t_orders","find":{"requests":[)"
              R"({"criteria":[{"field":"name","test":"contains","value":"acme"}],"omit":false},)"
              R"({"criteria":[{"field":"born","test":"between","value":{"from":{"type":"date","value":"2016-03-01"},)"
              R"("to":{"type":"date","value":"2016-03-31"}}}],"omit":false},)"
              R"({"criteria":[{"field":"active","test":"is","value":{"type":"boolean","value":false}}],"omit":true}]},)"
              R"("sort":[],"offset":0,"limit":50}})");
}

// A page answer carries how many records the find found and how many the table holds, so the
// plain side counts them too, with the same condition, before it reads the page.
void BM_FoundSelect(benchmark::State& state) {
  const Connection& db = bench->engine->database.connection;
  constexpr const char* condition =
      "(velk_fold(\"name\") LIKE ?1 ESCAPE '\\' OR \"born\" BETWEEN ?2 AND ?3) AND NOT coalesce((\"active\" = ?4), 0)";
  auto page =
      db.prepare(fmt::format("SELECT \"name\", \"_id\", \"_version\", \"town\", \"born\", \"active\", "
                             "\"amount\" FROM \"t_orders\" WHERE {} ORDER BY \"_id\" LIMIT 50",
                             condition));
  auto found = db.prepare(fmt::format("SELECT count(*) FROM \"t_orders\" WHERE {}", condition));
  auto all = db.prepare("SELECT count(*) FROM \"t_orders\"");
  if (!page || !found || !all) std::abort();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (Statement* stmt : {&*all, &*found, &*page}) {
      stmt->reset();
      if (stmt != &*all) {
        stmt->bind(1, "%acme%");
        stmt->bind(2, "2016-03-01");
        stmt->bind(3, "2016-03-31");
        stmt->bind(4, std::int64_t{0});
      }
      while (true) {
        auto row = stmt->step();
        if (!row || !*row) break;
        sum += stmt->column_int64(stmt == &*page ? 1 : 0);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

int run(int argc, char** argv) {
  std::int64_t records = velk::bench::take_records_flag(argc, argv, 1'000'000);
  if (velk::bench::take_small_flag(argc, argv)) records = 500;
  velk::bench::BenchEngine b("find", orders(records));
  bench = &b;
  for (auto* registered : {benchmark::RegisterBenchmark("engine/run_query_grouped", BM_RunQuery),
                           benchmark::RegisterBenchmark("direct/group_by", BM_GroupBy),
                           benchmark::RegisterBenchmark("engine/query_rows_found", BM_FoundPage),
                           benchmark::RegisterBenchmark("direct/found_select", BM_FoundSelect)}) {
    registered->Unit(benchmark::kMillisecond);
  }
  return velk::bench::run_registered(argc, argv);
}

}  // namespace find_bench
