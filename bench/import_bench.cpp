// run_import of a large CSV file into a new table with type detection, against the sqlite3 command
// line's `.import --csv` of the same file and against plain SQLite writing the same rows and the
// same history rows with prepared statements in one transaction; and an update import matched on
// one field, against plain SQLite updating the same rows from a temporary table in one
// transaction; in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/connection.hpp"
#include "core/db/schema_sql.hpp"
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
  std::filesystem::path xlsx;
  std::int64_t update_rows = 0;
  std::int64_t sheet_rows = 0;
  int round = 0;  // each run of a benchmark, repetitions too, makes tables and files of its own
  explicit Bench(std::int64_t rows)
      : BenchEngine("import", ""),
        update_rows(std::max<std::int64_t>(1, rows / 10)),
        sheet_rows(std::max<std::int64_t>(1, rows / 10)) {
    csv = folder / "orders.csv";
    xlsx = folder / "orders.xlsx";
    std::ofstream out(csv, std::ios::binary);
    out << "Customer,Item,Qty,Price,Ordered\n";
    for (std::int64_t i = 1; i <= rows; ++i) {
      out << fmt::format("C{:06},Item {},{},{}.{:02},2026-{:02}-{:02}\n", i % 5000, i % 977, i % 40, i % 300, i % 100,
                         1 + i % 12, 1 + i % 28);
    }
  }
};

Bench* bench = nullptr;

bool has_openpyxl() { return std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") == 0; }

// The workbook is written by openpyxl, not by us, with the same columns as the CSV file.
bool write_workbook(const std::filesystem::path& path, std::int64_t rows) {
  const std::string script = fmt::format(
      "import datetime, openpyxl\n"
      "wb = openpyxl.Workbook(write_only=True)\n"
      "ws = wb.create_sheet('Orders')\n"
      "ws.append(['Customer', 'Item', 'Qty', 'Price', 'Ordered'])\n"
      "for i in range(1, {} + 1):\n"
      "    ws.append(['C%06d' % (i % 5000), 'Item %d' % (i % 977), i % 40, (i % 300) + (i % 100) / 100,\n"
      "               datetime.date(2026, 1 + i % 12, 1 + i % 28)])\n"
      "wb.save('{}')\n",
      rows, path.string());
  const auto script_path = path.parent_path() / "write_workbook.py";
  std::ofstream(script_path, std::ios::binary) << script;
  return std::system(fmt::format("/usr/bin/python3 '{}'", script_path.string()).c_str()) == 0;
}

bool ensure_workbook() {
  if (std::filesystem::exists(bench->xlsx)) return true;
  return has_openpyxl() && write_workbook(bench->xlsx, bench->sheet_rows);
}

void import_file(benchmark::State& state, const std::filesystem::path& path) {
  EngineTarget target(*bench->engine);
  for (auto _ : state) {
    auto preview = import::preview_import(path, {});
    if (!preview) {
      state.SkipWithError(import::import_error_text(preview.error()).c_str());
      return;
    }
    import::ImportPlan plan = preview->plan;
    plan.table_name = fmt::format("Orders {}", ++bench->round);
    auto outcome = import::import_into_database(target, bench->caller, path, {}, plan);
    if (!outcome) state.SkipWithError(import::import_error_text(outcome.error()).c_str());
  }
}

void BM_RunImport(benchmark::State& state) { import_file(state, bench->csv); }

void BM_RunImportXlsx(benchmark::State& state) {
  if (!ensure_workbook()) return state.SkipWithError("python3-openpyxl is not installed");
  import_file(state, bench->xlsx);
}

// openpyxl's read-only reading of every row of the same workbook, the values as Python objects.
void BM_OpenpyxlRead(benchmark::State& state) {
  if (!ensure_workbook()) return state.SkipWithError("python3-openpyxl is not installed");
  const std::string command = fmt::format(
      "/usr/bin/python3 -c \"import openpyxl, sys; wb = openpyxl.load_workbook(sys.argv[1], read_only=True); "
      "n = sum(1 for _ in wb.active.iter_rows(values_only=True)); sys.exit(0 if n == {} else 1)\" '{}'",
      bench->sheet_rows + 1, bench->xlsx.string());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("openpyxl failed");
  }
}

void BM_Sqlite3Import(benchmark::State& state) {
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
    state.SkipWithError("the sqlite3 command line is not installed");
    return;
  }
  for (auto _ : state) {
    const std::string command = fmt::format("sqlite3 '{}' \".import --csv '{}' cli_{}\"",
                                            (bench->folder / "cli.db").string(), bench->csv.string(), ++bench->round);
    if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
  }
}

// What the import writes, done by hand: the file split into its five cells, each row inserted with
// one prepared statement and its five history rows (each with nine bound values and its value
// text) with another, all in one transaction.
void BM_SqlitePreparedWithHistory(benchmark::State& state) {
  for (auto _ : state) {
    const auto path = bench->folder / fmt::format("prepared_{}.db", ++bench->round);
    auto db = core::db::Connection::open(path.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The journal as the engine keeps its database.
    if (!db || !db->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL") ||
        !db->exec(core::db::schema_sql::history_batch()) ||
        !db->exec("CREATE TABLE orders (_id INTEGER PRIMARY KEY, _version INTEGER NOT NULL DEFAULT 1, customer TEXT, "
                  "item TEXT, qty INTEGER, price TEXT, ordered TEXT)")) {
      return state.SkipWithError("the plain database cannot be made");
    }
    std::ifstream in(bench->csv, std::ios::binary);
    std::string line;
    std::getline(in, line);
    (void)db->exec("BEGIN");
    auto insert =
        db->prepare("INSERT INTO orders (_id, customer, item, qty, price, ordered) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    auto history = db->prepare(
        "INSERT INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", by_user_id, old, new, kind) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    auto at = db->first_text("SELECT datetime('now')");
    if (!insert || !history || !at) return state.SkipWithError("the plain statements cannot be prepared");
    static constexpr std::array<const char*, 5> fields{"customer", "item", "qty", "price", "ordered"};
    static constexpr std::array<const char*, 5> kinds{"text", "text", "integer", "decimal", "date"};
    std::array<std::string_view, 5> cells;
    std::string text;
    std::int64_t id = 0;
    while (std::getline(in, line)) {
      std::string_view rest(line);
      for (std::size_t c = 0; c < cells.size(); ++c) {
        const auto comma = rest.find(',');
        cells[c] = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      insert->reset();
      insert->bind(1, ++id);
      for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c == 2) {
          insert->bind(static_cast<int>(c + 2),
                       static_cast<std::int64_t>(std::strtoll(std::string(cells[c]).c_str(), nullptr, 10)));
        } else {
          insert->bind(static_cast<int>(c + 2), cells[c]);
        }
      }
      if (!insert->run()) return state.SkipWithError("a plain insert failed");
      for (std::size_t c = 0; c < cells.size(); ++c) {
        text.clear();
        if (c == 2) {
          fmt::format_to(std::back_inserter(text), R"({{"type":"{}","value":{}}})", kinds[c], cells[c]);
        } else {
          fmt::format_to(std::back_inserter(text), R"({{"type":"{}","value":"{}"}})", kinds[c], cells[c]);
        }
        history->reset();
        history->bind_all("orders", id, fields[c], **at, "Bench", nullptr, nullptr, text, "added");
        if (!history->run()) return state.SkipWithError("a plain history row failed");
      }
    }
    if (!db->exec("COMMIT")) state.SkipWithError("the plain import failed");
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
  const int round = ++bench->round;
  const auto first = bench->folder / fmt::format("stock {}.csv", round);
  const auto changed = bench->folder / fmt::format("stock {} changed.csv", round);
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
  auto db = core::db::Connection::open((bench->folder / fmt::format("plain_{}.db", ++bench->round)).native(),
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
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
  benchmark::RegisterBenchmark("baseline/sqlite_prepared_with_history_csv", BM_SqlitePreparedWithHistory)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("engine/run_import_xlsx", BM_RunImportXlsx)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("baseline/openpyxl_read_only_xlsx", BM_OpenpyxlRead)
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
