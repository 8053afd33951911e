// run_import of a large CSV file into a new table with type detection, against the sqlite3 command
// line's `.import --csv` of the same file; and an update import matched on one field, against plain
// SQLite updating the same rows from a temporary table in one transaction; in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/connection.hpp"
#include "import/run/import_run.hpp"
#include "import/run/target_steps.hpp"

namespace import_bench {

namespace import = velk::import;
namespace core = velk::core;

// The engine as the import's target, as a database open in the window is.
class EngineTarget final : public import::CommandTarget {
 public:
  explicit EngineTarget(core::engine::Engine& engine) : engine_(engine) {}
  import::TargetAnswer run_command(const core::access::Caller& caller,
                                   const core::protocol::Command& command) override {
    return core::engine::handle_request(engine_, caller, command);
  }
  std::optional<std::uint64_t> request_limit() const override { return std::nullopt; }

 private:
  core::engine::Engine& engine_;
};

struct Bench : velk::bench::BenchEngine {
  std::filesystem::path csv;
  std::int64_t update_rows = 0;
  explicit Bench(std::int64_t rows) : BenchEngine("import", ""), update_rows(std::max<std::int64_t>(1, rows / 10)) {
    csv = folder / "orders.csv";
    std::ofstream out(csv, std::ios::binary);
    out << "Customer,Item,Qty,Price,Ordered\n";
    for (std::int64_t i = 1; i <= rows; ++i) {
      out << fmt::format("C{:06},Item {},{},{}.{:02},2026-{:02}-{:02}\n", i % 5000, i % 977, i % 40, i % 300, i % 100,
                         1 + i % 12, 1 + i % 28);
    }
  }
};

Bench* bench = nullptr;

void BM_RunImport(benchmark::State& state) {
  EngineTarget target(*bench->engine);
  int round = 0;
  for (auto _ : state) {
    auto preview = import::preview_import(bench->csv, {});
    if (!preview) {
      state.SkipWithError(import::import_error_text(preview.error()).c_str());
      return;
    }
    import::ImportPlan plan = preview->plan;
    plan.table_name = fmt::format("Orders {}", ++round);
    auto outcome = import::import_into_database(target, bench->caller, bench->csv, {}, plan);
    if (!outcome) state.SkipWithError(import::import_error_text(outcome.error()).c_str());
  }
}

void BM_Sqlite3Import(benchmark::State& state) {
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
    state.SkipWithError("the sqlite3 command line is not installed");
    return;
  }
  int round = 0;
  for (auto _ : state) {
    const std::string command = fmt::format("sqlite3 '{}' \".import --csv '{}' cli_{}\"",
                                            (bench->folder / "cli.db").string(), bench->csv.string(), ++round);
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
  }
}

// The stock file of the update: every quantity of the first file changed.
void write_stock(const std::filesystem::path& path, std::int64_t rows, int shift) {
  std::ofstream out(path, std::ios::binary);
  out << "No,Name,Qty\n";
  for (std::int64_t i = 1; i <= rows; ++i) out << fmt::format("{},Item {},{}\n", i, i % 977, (i + shift) % 40);
}

void BM_UpdateImport(benchmark::State& state) {
  EngineTarget target(*bench->engine);
  const auto first = bench->folder / "stock.csv";
  const auto changed = bench->folder / "stock2.csv";
  write_stock(first, bench->update_rows, 0);
  write_stock(changed, bench->update_rows, 1);
  auto preview = import::preview_import(first, {});
  if (!preview) return state.SkipWithError(import::import_error_text(preview.error()).c_str());
  auto made = import::import_into_database(target, bench->caller, first, {}, preview->plan);
  if (!made) return state.SkipWithError(import::import_error_text(made.error()).c_str());
  auto tables = core::engine::handle_request(*bench->engine, bench->caller,
                                             core::protocol::Command::make<core::protocol::CommandKind::list_tables>());
  std::string ident;
  for (const auto& t : tables->data<core::protocol::ResponseKind::tables>())
    if (t.display_name == made->table) ident = t.ident;
  auto table = import::describe_into_table(target, bench->caller, ident);
  if (!table) return state.SkipWithError("the stock table cannot be described");
  import::ImportPlan plan = preview->plan;
  plan.into = ident;
  for (std::size_t i = 0; i < plan.fields.size() && i < table->fields.size(); ++i)
    plan.fields[i].target = table->fields[i].ident;
  plan.update = import::Updating{{table->fields[0].ident}, false, false, std::nullopt};
  for (auto _ : state) {
    state.PauseTiming();
    auto check = import::check_import_in_database(target, bench->caller, changed, {}, plan);
    if (!check || !check->update) return state.SkipWithError("the update check failed");
    plan.update->read = check->update->reading;
    state.ResumeTiming();
    auto outcome = import::import_into_database(target, bench->caller, changed, {}, plan);
    if (!outcome) return state.SkipWithError(import::import_error_text(outcome.error()).c_str());
    if (outcome->updated != static_cast<std::uint64_t>(bench->update_rows))
      state.SkipWithError("not every row was updated");
  }
}

void BM_SqliteUpdate(benchmark::State& state) {
  auto db =
      core::db::Connection::open((bench->folder / "plain.db").native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !db->exec("CREATE TABLE stock (id INTEGER PRIMARY KEY, no INTEGER, name TEXT, qty INTEGER)")) {
    return state.SkipWithError("the plain database cannot be made");
  }
  const auto fill = [&](const char* sql, int shift) {
    auto stmt = db->prepare(sql);
    for (std::int64_t i = 1; i <= bench->update_rows && stmt; ++i) {
      stmt->reset();
      stmt->bind(1, i).bind(2, fmt::format("Item {}", i % 977)).bind(3, (i + shift) % 40);
      (void)stmt->run();
    }
  };
  (void)db->exec("BEGIN");
  fill("INSERT INTO stock (no, name, qty) VALUES (?1, ?2, ?3)", 0);
  (void)db->exec("COMMIT");
  for (auto _ : state) {
    (void)db->exec("BEGIN");
    (void)db->exec("CREATE TEMP TABLE file (no INTEGER PRIMARY KEY, name TEXT, qty INTEGER)");
    fill("INSERT INTO file (no, name, qty) VALUES (?1, ?2, ?3)", 1);
    (void)db->exec("UPDATE stock SET name = file.name, qty = file.qty FROM file WHERE file.no = stock.no");
    (void)db->exec("DROP TABLE file");
    if (!db->exec("COMMIT")) state.SkipWithError("the plain update failed");
  }
}

int run(int argc, char** argv) {
  std::int64_t rows = velk::bench::take_records_flag(argc, argv, 1'000'000);
  if (velk::bench::take_small_flag(argc, argv)) rows = 500;
  Bench b(rows);
  bench = &b;
  benchmark::RegisterBenchmark("engine/run_import_csv", BM_RunImport)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("baseline/sqlite3_import_csv", BM_Sqlite3Import)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("engine/update_import_csv", BM_UpdateImport)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("baseline/sqlite_update_from_temp", BM_SqliteUpdate)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace import_bench
