// A commit_edit of many inserts with change history, through the engine, against the same rows
// written by prepared inserts in one transaction; and a commit of one record each way, beside the
// check every commit makes that the file is still the one the engine has been writing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/opening/open_in_window.hpp"
#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/file_still_here.hpp"
#include "core/engine/engine.hpp"
#include "core/protocol/catalogue/record_rows.hpp"

namespace commit_bench {

using namespace velk::core::engine;

constexpr const char* setup =
    "CREATE TABLE t_items (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, name TEXT, qty INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_items', 'Items');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_items', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_items', 'qty', 'Qty', 'integer', '{\"kind\":\"integer\"}', 2);";

struct Bench : velk::bench::BenchEngine {
  int rows = 0;

  explicit Bench(int n) : BenchEngine("commit", setup), rows(n) {}
  const Connection& db() const { return engine->database.connection; }
  void empty_table() const {
    if (!db().exec("DELETE FROM t_items; DELETE FROM _sys_history")) std::abort();
  }
};

Bench* bench = nullptr;

void BM_CommitInsertsThroughEngine(benchmark::State& state) {
  std::vector<RowEdit> edits;
  for (int i = 0; i < bench->rows; ++i) {
    edits.push_back(row_edit::Insert{{{"name", Value::text(fmt::format("item {}", i))}, {"qty", Value::integer(i)}}});
  }
  const Command command = Command::make<kinds::commit_edit>({"t_items", edits});
  for (auto _ : state) {
    state.PauseTiming();
    bench->empty_table();
    state.ResumeTiming();
    auto answer = handle_request(*bench->engine, bench->caller, command);
    if (!answer) state.SkipWithError("the commit failed");
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * bench->rows);
}

// The floor: the rows and their two history rows each, from prepared statements in one transaction.
void BM_PreparedInsertsDirect(benchmark::State& state) {
  const Connection& db = bench->db();
  for (auto _ : state) {
    state.PauseTiming();
    bench->empty_table();
    state.ResumeTiming();
    if (!db.exec("BEGIN")) std::abort();
    auto row = db.prepare(
        "INSERT INTO t_items (\"_id\", name, qty, \"_created_at\", \"_updated_at\", \"_created_by\", \"_updated_by\") "
        "VALUES (?1, ?2, ?3, datetime('now'), datetime('now'), ?4, ?4)");
    auto history = db.prepare(
        "INSERT INTO _sys_history (table_ident, row_id, field_ident, at, by, by_user_id, old, new, kind) "
        "VALUES ('t_items', ?1, ?2, datetime('now'), 'Bench', NULL, NULL, ?3, 'added')");
    if (!row || !history) std::abort();
    for (int i = 0; i < bench->rows; ++i) {
      const std::string name = fmt::format("item {}", i);
      row->reset();
      row->bind_all(std::int64_t{i + 1}, name, std::int64_t{i}, "Bench");
      if (!row->run()) std::abort();
      history->reset();
      history->bind_all(std::int64_t{i + 1}, "name", fmt::format("{{\"type\":\"text\",\"value\":\"{}\"}}", name));
      if (!history->run()) std::abort();
      history->reset();
      history->bind_all(std::int64_t{i + 1}, "qty", fmt::format("{{\"type\":\"integer\",\"value\":{}}}", i));
      if (!history->run()) std::abort();
    }
    if (!db.exec("COMMIT")) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * bench->rows);
}

// One record a commit, each acknowledged only after the file's check.
void BM_OneRecordCommitThroughEngine(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    const Command command = Command::make<kinds::commit_edit>(
        {"t_items",
         {row_edit::Insert{{{"name", Value::text(fmt::format("one {}", ++n))}, {"qty", Value::integer(n)}}}}});
    auto answer = handle_request(*bench->engine, bench->caller, command);
    if (!answer) state.SkipWithError("the commit failed");
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

// The floor: one row and its two history rows in a transaction of their own.
void BM_OneRecordCommitDirect(benchmark::State& state) {
  const Connection& db = bench->db();
  auto row = db.prepare("INSERT INTO t_items (name, qty, \"_created_at\") VALUES (?1, ?2, datetime('now'))");
  auto history = db.prepare(
      "INSERT INTO _sys_history (table_ident, row_id, field_ident, at, by, by_user_id, old, new, kind) "
      "VALUES ('t_items', ?1, ?2, datetime('now'), 'Bench', NULL, NULL, ?3, 'added')");
  if (!row || !history) std::abort();
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    if (!db.exec("BEGIN")) std::abort();
    row->reset();
    row->bind_all(fmt::format("one {}", n), n);
    if (!row->run()) std::abort();
    for (const char* field : {"name", "qty"}) {
      history->reset();
      history->bind_all(n, field, "{\"type\":\"integer\",\"value\":1}");
      if (!history->run()) std::abort();
    }
    if (!db.exec("COMMIT")) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
}

// A database opened as a window opens it (its lock file, its marks of the log kept there and made
// durable after each checkpoint, its claim on the file), beside the engine's own bench file.
struct WindowBench {
  std::filesystem::path file;
  std::optional<velk::app::OpenedInWindow> opened;
  Engine* engine = nullptr;
  velk::core::db::Connection direct;

  WindowBench(const std::filesystem::path& folder) : file(folder / "window.vlk") {
    {
      auto db = velk::core::db::create_database_file(file, "Window");
      if (!db || !db->connection.exec(setup)) std::abort();
    }
    auto got = velk::app::open_in_window({file, std::nullopt}, velk::app::ClaimIdentity{"Bench", "bench"},
                                         velk::app::core_engine_factory());
    if (!got) std::abort();
    opened.emplace(std::move(*got));
    engine = opened->local.engine->shared_engine().get();
    auto floor =
        velk::core::db::Connection::open((folder / "floor.vlk").native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!floor || !floor->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                               "PRAGMA wal_autocheckpoint = 0; CREATE TABLE t (name TEXT, qty INTEGER)"))
      std::abort();
    direct = std::move(*floor);
  }
};

WindowBench* window = nullptr;

// One record a commit as a clerk saves at the window, each followed by the checkpoint it asks for
// (on the turn's own thread, after the answer) and the mark made durable beside it.
void BM_OneRecordCommitAtTheWindow(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    const Command command = Command::make<kinds::commit_edit>(
        {"t_items",
         {row_edit::Insert{{{"name", Value::text(fmt::format("one {}", ++n))}, {"qty", Value::integer(n)}}}}});
    auto answer = handle_request(*window->engine, bench->caller, command);
    if (!answer) state.SkipWithError("the commit failed");
    window->engine->checkpoint_turn.settle();
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

// The floor: SQLite alone, a row a transaction, each followed by a checkpoint of the log.
void BM_OneRecordCommitCheckpointedDirect(benchmark::State& state) {
  auto row = window->direct.prepare("INSERT INTO t (name, qty) VALUES (?1, ?2)");
  if (!row) std::abort();
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    row->reset();
    row->bind_all(fmt::format("one {}", n), n);
    if (!row->run()) std::abort();
    if (!window->direct.exec("PRAGMA wal_checkpoint(PASSIVE)")) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
}

// The check alone, as a commit makes it: the file at its path, its header and what it holds.
void BM_FileCheck(benchmark::State& state) {
  for (auto _ : state) {
    auto gone = velk::core::db::file_left_its_path(bench->db(), bench->engine->file_seen);
    if (gone) state.SkipWithError("the file was found gone");
    benchmark::DoNotOptimize(gone);
  }
  state.SetItemsProcessed(state.iterations());
}

int run(int argc, char** argv) {
  int rows = 10000;
  if (velk::bench::take_small_flag(argc, argv)) {
    rows = 20;
  }
  Bench b(rows);
  bench = &b;
  WindowBench w(b.folder);
  window = &w;
  benchmark::RegisterBenchmark("engine/commit_inserts", BM_CommitInsertsThroughEngine)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("direct/prepared_inserts", BM_PreparedInsertsDirect)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("engine/one_record_commit", BM_OneRecordCommitThroughEngine)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("direct/one_record_commit", BM_OneRecordCommitDirect)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("check/file_still_here", BM_FileCheck)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("window/one_record_commit_checkpointed", BM_OneRecordCommitAtTheWindow)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("direct/one_record_commit_checkpointed", BM_OneRecordCommitCheckpointedDirect)
      ->Unit(benchmark::kMicrosecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace commit_bench
