// A grid's page of a whole table in id order at random offsets, through the engine, beside plain
// SQLite reading the same 50 records from an id it already knows (what the page costs beyond
// finding where it starts), at 10 K, 1 M and 10 M records; the table has deleted ranges, as one
// that has lived does. Each size also pages with a commit of one new record before every page, as
// a desk pages while others save, and on a file nobody wrote to since it was opened, and times the
// first deep page, which reads where the records stand once. The files are kept between runs, one per size.
//
//   velk_bench id_page [--velk_small] [Google Benchmark's flags]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_main.hpp"
#include "core/data/reading/read_args.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/open_database.hpp"
#include "core/engine/engine.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/command.hpp"
#include "core/schema/tables/table_view.hpp"

namespace id_page_bench {

using namespace velk;
using namespace velk::core::engine;

constexpr const char* page_table = "t_rows";

// `count` records, less a tenth of them in two ranges (one in the middle, one near the end).
std::string rows_table(std::int64_t count) {
  return fmt::format(
      "CREATE TABLE t_rows (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
      "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, name TEXT, qty INTEGER);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_rows', 'Rows');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_rows', 'name', 'Name', 'text', '{{\"kind\":\"text\"}}', 1),"
      " ('t_rows', 'qty', 'Qty', 'integer', '{{\"kind\":\"integer\"}}', 2);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {0}) "
      "INSERT INTO t_rows (name, qty) SELECT printf('record %09d', x), x % 1000 FROM c;"
      "DELETE FROM t_rows WHERE \"_id\" > {0} / 2 AND \"_id\" <= {0} / 2 + {0} / 20;"
      "DELETE FROM t_rows WHERE \"_id\" > {0} - {0} / 10 AND \"_id\" <= {0} - {0} / 20;"
      "UPDATE _sys_table_meta SET last_id = {0} WHERE table_ident = 't_rows';",
      count);
}

std::filesystem::path kept_file(std::int64_t records) {
  return std::filesystem::temp_directory_path() / fmt::format("velk-id-page-bench-{}.vlk", records);
}

// A copy of the kept file of `records` records, made the first time, for one benchmark to change.
std::filesystem::path fresh_copy(std::int64_t records) {
  const auto path = kept_file(records);
  if (!std::filesystem::exists(path)) {
    const auto making = fmt::format("{}.{}.making", path.string(), ::getpid());
    std::filesystem::remove(making);
    {
      auto made = core::db::create_database_file(making, "Bench");
      if (!made || !made->connection.exec(rows_table(records))) std::abort();
    }
    std::filesystem::rename(making, path);
  }
  const auto copy =
      std::filesystem::temp_directory_path() / fmt::format("velk-id-page-bench-{}-{}.vlk", records, ::getpid());
  std::filesystem::remove(copy);
  std::filesystem::copy_file(path, copy);
  return copy;
}

struct Opened {
  std::filesystem::path path;
  std::unique_ptr<Engine> engine;
  Caller caller{"Bench", 0, false, true};  // this computer's window: full rights
  std::uint64_t total = 0;
  ~Opened() {
    engine.reset();
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
  }
};

core::protocol::Command page_command(std::uint64_t offset) {
  core::data::QueryRowsArgs args;
  args.table = page_table;
  args.offset = offset;
  args.limit = 50;
  return core::protocol::Command::make<core::protocol::kinds::query_rows>(std::move(args));
}

std::uint64_t page_rows(Opened& at, std::uint64_t offset) {
  auto answer = handle_request(*at.engine, at.caller, page_command(offset));
  const auto* page = answer ? answer->data_if<core::protocol::ResponseKind::rows>() : nullptr;
  if (page == nullptr) std::abort();
  at.total = page->total;
  return page->rows.size();
}

void add_one(Opened& at, std::uint64_t n) {
  std::vector<core::data::RowEdit> edits{core::data::row_edit::Insert{
      {{"name", core::value::Value::text(fmt::format("added {}", n))}, {"qty", core::value::Value::integer(1)}}}};
  auto done =
      handle_request(*at.engine, at.caller,
                     core::protocol::Command::make<core::protocol::kinds::commit_edit>({page_table, std::move(edits)}));
  if (!done) std::abort();
}

// The copy opened, with one commit first unless `written` is false. A file nobody wrote to since
// it opened has an empty log, whose state has no name, so the places are kept in the memo of the
// connection that reads them instead of by state.
std::unique_ptr<Opened> open_copy(benchmark::State& state, bool written = true) {
  auto at = std::make_unique<Opened>();
  at->path = fresh_copy(state.range(0));
  // The first opening may still write (the file's id, upgrades); the engine's close checkpoints
  // the log and takes it away, so the second finds a file nobody wrote to since.
  for (int opening = 0; opening < (written ? 1 : 2); ++opening) {
    at->engine.reset();
    auto db = core::db::open_database_file(at->path, core::schema::rebuild_view_at_opening);
    if (!db) std::abort();
    at->engine = new_engine(std::move(*db));
  }
  if (written) add_one(*at, 0);
  page_rows(*at, 0);
  // The first deep page reads where the records stand, once.
  const auto started = std::chrono::steady_clock::now();
  page_rows(*at, at->total / 2);
  state.counters["first_deep_page_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return at;
}

void BM_PageAtRandom(benchmark::State& state) {
  auto at = open_copy(state);
  std::mt19937_64 random(5);
  for (auto _ : state) benchmark::DoNotOptimize(page_rows(*at, random() % (at->total - 50)));
}

// The same on a file nobody wrote to since it was opened.
void BM_PageAtRandomUnwritten(benchmark::State& state) {
  auto at = open_copy(state, false);
  std::mt19937_64 random(5);
  for (auto _ : state) benchmark::DoNotOptimize(page_rows(*at, random() % (at->total - 50)));
}

// Every page follows a commit of one new record, so each reads at a state of the file no page read before.
void BM_PageAtRandomBetweenCommits(benchmark::State& state) {
  auto at = open_copy(state);
  std::mt19937_64 random(5);
  std::uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    add_one(*at, ++n);
    state.ResumeTiming();
    benchmark::DoNotOptimize(page_rows(*at, random() % (at->total - 50)));
  }
}

// SQLite alone reading 50 records from a random id it knows, on a connection of its own.
void BM_RowsFromKnownId(benchmark::State& state) {
  auto at = open_copy(state);
  auto stmt = at->engine->database.connection.prepare(
      "SELECT \"_id\", \"_version\", name, qty FROM t_rows WHERE \"_id\" >= ?1 ORDER BY \"_id\" LIMIT 50");
  if (!stmt) std::abort();
  std::mt19937_64 random(5);
  const auto most = static_cast<std::int64_t>(at->total);
  for (auto _ : state) {
    stmt->reset();
    stmt->bind(1, 1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(most)));
    std::int64_t sum = 0;
    while (stmt->step().value_or(false))
      sum += stmt->column_int64(0) + static_cast<std::int64_t>(stmt->column_text(2).size());
    benchmark::DoNotOptimize(sum);
  }
}

int run(int argc, char** argv) {
  const bool small = velk::bench::take_small_flag(argc, argv);
  const std::vector<std::int64_t> sizes =
      small ? std::vector<std::int64_t>{2000} : std::vector<std::int64_t>{10'000, 1'000'000, 10'000'000};
  // The first pages at a size cost far more than the rest, so each runs long enough to be timed past them.
  const double seconds = small ? 0.001 : 1.0;
  for (const std::int64_t size : sizes) {
    benchmark::RegisterBenchmark("engine/page_at_random", BM_PageAtRandom)
        ->Arg(size)
        ->MinTime(seconds)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("engine/page_at_random_unwritten", BM_PageAtRandomUnwritten)
        ->Arg(size)
        ->MinTime(seconds)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("engine/page_at_random_between_commits", BM_PageAtRandomBetweenCommits)
        ->Arg(size)
        ->MinTime(seconds)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("direct/rows_from_known_id", BM_RowsFromKnownId)
        ->Arg(size)
        ->MinTime(seconds)
        ->Unit(benchmark::kMicrosecond);
  }
  return velk::bench::run_registered(argc, argv);
}

}  // namespace id_page_bench
