// number_records over a text counter field of many empty records, and save_macro of 8 steps on a
// table full of macros, forms and finds, each against plain SQLite doing the same work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <fmt/format.h>
#include <sqlite3.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/engine/engine.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"

namespace numbering_bench {

using namespace velk::core::engine;

constexpr const char* setup =
    "CREATE TABLE t_invoices (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, number TEXT UNIQUE, amount INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_invoices', 'Invoices');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_invoices', 'number', 'Number', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_invoices', 'amount', 'Amount', 'integer', '{\"kind\":\"integer\"}', 2);";

struct Bench : velk::bench::BenchEngine {
  int records = 0;
  int designs = 0;
  explicit Bench(int n, int d) : BenchEngine("numbering", setup), records(n), designs(d) {
    const Command counter = Command::make<kinds::set_field_default>(
        {"t_invoices", "number", std::nullopt, Counter{1, 1, "INV-", 6, std::nullopt}});
    if (!handle_request(*engine, caller, counter)) std::abort();
    if (!db().exec(fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
                               "INSERT INTO t_invoices (amount) SELECT i FROM n",
                               records))) {
      std::abort();
    }
    const std::string steps =
        R"([{"step":"set_field","field":"amount","formula":"Amount + 1"},{"step":"save_record"}])";
    for (int i = 0; i < designs * 3; ++i) {
      if (!db().run("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_invoices', ?1, ?2)",
                    fmt::format("m{}", i), fmt::format(R"({{"name":"m{}","steps":{},"key":null}})", i, steps))) {
        std::abort();
      }
    }
    for (int i = 0; i < designs; ++i) {
      if (!db().run("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_invoices', ?1, ?2)",
                    fmt::format("f{}", i), fmt::format(R"({{"name":"f{}","items":[],"when_opened":"m{}"}})", i, i)) ||
          !db().run(
              "INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('t_invoices', ?1, '{\"requests\":[]}')",
              fmt::format("q{}", i))) {
        std::abort();
      }
    }
  }
  const Connection& db() const { return engine->database.connection; }
  void empty_numbers() const {
    if (!db().exec("UPDATE t_invoices SET number = NULL; DELETE FROM _sys_history; "
                   "UPDATE _sys_field_meta SET counts = '{\"letters\":\"INV-\",\"start\":1,\"step\":1,\"digits\":6}' "
                   "WHERE field_ident = 'number'")) {
      std::abort();
    }
  }
};

Bench* bench = nullptr;

void BM_NumberRecordsThroughEngine(benchmark::State& state) {
  const Command command = Command::make<kinds::number_records>({"t_invoices", "number"});
  for (auto _ : state) {
    state.PauseTiming();
    bench->empty_numbers();
    state.ResumeTiming();
    auto answer = handle_request(*bench->engine, bench->caller, command);
    if (!answer) state.SkipWithError("the numbering failed");
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * bench->records);
}

// The floor: the same numbers, version and history rows in one transaction.
void BM_NumberRecordsDirect(benchmark::State& state) {
  const Connection& db = bench->db();
  for (auto _ : state) {
    state.PauseTiming();
    bench->empty_numbers();
    state.ResumeTiming();
    if (!db.exec("BEGIN; CREATE TEMP TABLE numbering (id INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
                 "INSERT INTO temp.numbering (id, n) SELECT \"_id\", row_number() OVER (ORDER BY \"_id\") "
                 "FROM t_invoices WHERE number IS NULL OR number = '';"
                 "UPDATE t_invoices SET number = 'INV-' || printf('%06d', k.n), \"_version\" = \"_version\" + 1 "
                 "FROM temp.numbering AS k WHERE t_invoices.\"_id\" = k.id;"
                 "INSERT INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", by_user_id, old, new, kind) "
                 "SELECT 't_invoices', k.id, 'number', datetime('now'), 'Bench', NULL, NULL, json_object('type', "
                 "'text', 'value', 'INV-' || printf('%06d', k.n)), 'changed' FROM temp.numbering AS k ORDER BY k.id;"
                 "DROP TABLE temp.numbering; COMMIT")) {
      std::abort();
    }
  }
  state.SetItemsProcessed(state.iterations() * bench->records);
}

Macro eight_steps() {
  Macro m{"Saved", {}, std::string("F5")};
  for (int i = 0; i < 7; ++i) m.steps.push_back(step::SetField{"amount", "Amount + 1"});
  m.steps.push_back(step::SaveRecord{});
  return m;
}

void BM_SaveMacroThroughEngine(benchmark::State& state) {
  const Command command = Command::make<kinds::save_macro>({"t_invoices", eight_steps(), std::nullopt});
  for (auto _ : state) {
    state.PauseTiming();
    if (!bench->db().exec("DELETE FROM _sys_macros WHERE name = 'Saved'")) std::abort();
    state.ResumeTiming();
    auto answer = handle_request(*bench->engine, bench->caller, command);
    if (!answer) state.SkipWithError("the save failed");
    benchmark::DoNotOptimize(answer);
  }
}

// The floor: reading the rows a save looks at and inserting one macro row; with `checkpoint`, the
// passive checkpoint of the log the engine runs after every change follows the insert.
void save_macro_direct(benchmark::State& state, bool checkpoint) {
  const Connection& db = bench->db();
  const std::string definition = velk::core::json::to_text(eight_steps());
  for (auto _ : state) {
    state.PauseTiming();
    if (!db.exec("DELETE FROM _sys_macros WHERE name = 'Saved'")) std::abort();
    state.ResumeTiming();
    std::size_t bytes = 0;
    for (const char* sql : {"SELECT definition FROM _sys_macros WHERE table_ident = 't_invoices'",
                            "SELECT definition FROM _sys_forms WHERE table_ident = 't_invoices'",
                            "SELECT definition FROM _sys_finds WHERE table_ident = 't_invoices'"}) {
      auto stmt = db.prepare(sql);
      if (!stmt) std::abort();
      while (*stmt->step()) bytes += stmt->column_optional_text(0).value_or("").size();
    }
    benchmark::DoNotOptimize(bytes);
    if (!db.run("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_invoices', 'Saved', ?1)",
                definition)) {
      std::abort();
    }
    if (checkpoint) {
      int log = 0;
      int done = 0;
      (void)sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done);
    }
  }
}

void BM_SaveMacroDirect(benchmark::State& state) { save_macro_direct(state, false); }
void BM_SaveMacroDirectThenCheckpoint(benchmark::State& state) { save_macro_direct(state, true); }

int run(int argc, char** argv) {
  int records = 200000;
  int designs = 100;
  if (velk::bench::take_small_flag(argc, argv)) {
    records = 50;
    designs = 3;
  }
  Bench b(records, designs);
  bench = &b;
  benchmark::RegisterBenchmark("engine/number_records", BM_NumberRecordsThroughEngine)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("direct/number_records", BM_NumberRecordsDirect)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("engine/save_macro", BM_SaveMacroThroughEngine)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("direct/save_macro", BM_SaveMacroDirect)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("direct/save_macro_then_checkpoint", BM_SaveMacroDirectThenCheckpoint)
      ->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace numbering_bench
