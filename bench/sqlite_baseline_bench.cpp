// Plain SQLite inserting and reading rows: the baseline the engine's own paths are measured against.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_main.hpp"

namespace sqlite_baseline_bench {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Stmt = std::unique_ptr<sqlite3_stmt, Finalize>;

Db open_filled(int64_t rows) {
  sqlite3* raw = nullptr;
  sqlite3_open(":memory:", &raw);
  Db db(raw);
  sqlite3_exec(raw, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount REAL)", nullptr, nullptr, nullptr);
  sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(raw, "INSERT INTO t(name, amount) VALUES (?1, ?2)", -1, &ins, nullptr);
  Stmt insert(ins);
  for (int64_t i = 0; i < rows; ++i) {
    const std::string name = "customer " + std::to_string(i % 9973);
    sqlite3_bind_text(ins, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 2, static_cast<double>(i) * 1.25);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  return db;
}

void BM_InsertRows(benchmark::State& state) {
  const int64_t rows = state.range(0);
  for (auto _ : state) {
    Db db = open_filled(rows);
    benchmark::DoNotOptimize(db.get());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_ReadSortedPage(benchmark::State& state) {
  const int64_t rows = state.range(0);
  Db db = open_filled(rows);
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db.get(), "SELECT id, name, amount FROM t ORDER BY name, id LIMIT 50 OFFSET ?1", -1, &raw,
                     nullptr);
  Stmt page(raw);
  int64_t offset = 0;
  for (auto _ : state) {
    sqlite3_bind_int64(raw, 1, offset);
    int n = 0;
    while (sqlite3_step(raw) == SQLITE_ROW) ++n;
    sqlite3_reset(raw);
    benchmark::DoNotOptimize(n);
    offset = (offset + 50) % rows;
  }
}

int run(int argc, char** argv) {
  int64_t rows = 100000;
  if (velk::bench::take_small_flag(argc, argv)) {
    rows = 1000;
  }
  benchmark::RegisterBenchmark("sqlite/insert_rows", BM_InsertRows)->Arg(rows)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sqlite/read_sorted_page", BM_ReadSortedPage)->Arg(rows)->Unit(benchmark::kMicrosecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace sqlite_baseline_bench
