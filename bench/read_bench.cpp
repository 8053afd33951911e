// Reading a large table through the engine beside plain SQLite's best for the same answer on the
// same file: 50-record pages sorted by a text, a number and a date field (the first page, a deep
// page read afresh, and the page after it, before it and the last page once it was read; the first
// page asked of an engine just opened on the file, beside SQLite's count(*) and LIMIT 50 on a
// connection just opened, also with the opening timed, as a window opens the file, and in a process
// started for it; the first and the last page with nothing kept, the last right after the
// first, the one before the last right after the last; a jump to 1% of the order right after the
// first look (beside SQLite's own bounded reading of that page) and late in the reading of the
// order it set going, asked as the grid asks until its rows come), the place of the record at 70%
// of the order (once a deep page was read, and the first time after it), a find's count, and how
// long another request waits while a deep page builds its order (also with every core kept busy,
// beside that request's longest wait under the same load alone); on a table with an index for
// each sort and on the same records without any. The file is kept between runs, one per size.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/opening/open_in_window.hpp"
#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/sqlite/mapped_reads.hpp"
#include "core/engine/engine.hpp"
#include "core/schema/tables/table_view.hpp"

namespace read_bench {

using namespace velk::core::engine;
using velk::app::BackupStarter;
using velk::app::ClaimIdentity;
using velk::app::core_engine_factory;
using velk::app::open_in_window;
using velk::app::OpenRequest;

constexpr std::string_view indexed_table = "t_big";
constexpr std::string_view plain_table = "t_plain";

// One of the benchmark's tables, filled with `count` records in an order unlike any sort's.
std::string big_table(std::string_view table, std::int64_t count, bool indexed) {
  std::string sql = fmt::format(
      "CREATE TABLE {0} (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, qty "
      "INTEGER, born TEXT);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('{0}', '{0}');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('{0}', 'name', 'Name', 'text', '{{\"kind\":\"text\"}}', 1),"
      " ('{0}', 'qty', 'Qty', 'integer', '{{\"kind\":\"integer\"}}', 2),"
      " ('{0}', 'born', 'Born', 'date', '{{\"kind\":\"date\"}}', 3);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {1}) "
      "INSERT INTO {0} (name, qty, born) SELECT printf('name %08d', (x * 7919) % {1}), (x * 104729) % 1000003, "
      "date((7000 + (x * 31) % 20000) * 86400, 'unixepoch') FROM c;",
      table, count);
  if (indexed) {
    sql += fmt::format(
        "CREATE INDEX idx_{0}_name ON {0} (name COLLATE velk_text);"
        "CREATE INDEX idx_{0}_qty ON {0} (qty); CREATE INDEX idx_{0}_born ON {0} (born);",
        table);
  }
  return sql;
}

std::filesystem::path kept_file(std::int64_t records) {
  return std::filesystem::temp_directory_path() / fmt::format("velk-read-bench-{}.vlk", records);
}

// The file of `records` records in each table, made the first time and opened after.
std::unique_ptr<Engine> open_bench_engine(std::int64_t records) {
  const auto path = kept_file(records);
  if (!std::filesystem::exists(path)) {
    const auto making = fmt::format("{}.{}.making", path.string(), ::getpid());
    std::filesystem::remove(making);
    {
      auto made = create_database_file(making, "Bench");
      if (!made ||
          !made->connection.exec(big_table(indexed_table, records, true) + big_table(plain_table, records, false))) {
        std::abort();
      }
    }
    std::filesystem::rename(making, path);
  }
  auto db = open_database_file(path, rebuild_view_at_opening);
  if (!db) std::abort();
  return new_engine(std::move(*db));
}

struct Bench {
  std::int64_t records = 0;
  // The smoke run, beside the other tests: the loads it makes are kept light.
  bool small = false;
  std::unique_ptr<Engine> engine;
  Caller caller{"Bench", 0, false, true};  // this computer's window: full rights
};

Bench* bench = nullptr;

// Argument 0: the sort field (0 name, 1 qty, 2 born); argument 1: the table (0 indexed, 1 plain).
std::string_view field_of(const benchmark::State& state) {
  static constexpr std::string_view fields[] = {"name", "qty", "born"};
  return fields[state.range(0)];
}
std::string_view table_of(const benchmark::State& state) { return state.range(1) == 0 ? indexed_table : plain_table; }
std::string order_of(const benchmark::State& state) {
  return state.range(0) == 0 ? "\"name\" COLLATE velk_text" : fmt::format("\"{}\"", field_of(state));
}

std::uint64_t deep() { return static_cast<std::uint64_t>(bench->records) / 2; }
std::uint64_t last() { return static_cast<std::uint64_t>(bench->records) - 50; }

std::string page_request(const benchmark::State& state, std::uint64_t offset) {
  return fmt::format(
      R"({{"command":"query_rows","args":{{"table":"{}","find":null,"sort":[{{"field":"{}","descending":false}}],"offset":{},"limit":50}}}})",
      table_of(state), field_of(state), offset);
}

std::string page(const benchmark::State& state, std::uint64_t offset) {
  return velk::bench::page_answer(*bench->engine, bench->caller, page_request(state, offset));
}

void check(bool ok, benchmark::State& state, std::string_view what) {
  if (!ok) state.SkipWithError(std::string(what).c_str());
}

// The resident memory of this process in megabytes.
double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

// Plain SQLite's page: a statement prepared once, stepped over 50 records.
void direct_page(benchmark::State& state, std::uint64_t offset) {
  auto stmt = bench->engine->database.connection.prepare(
      fmt::format("SELECT \"_id\", \"_version\", \"name\", \"qty\", \"born\" FROM \"{}\" ORDER BY {} ASC, \"_id\" ASC "
                  "LIMIT 50 OFFSET ?1",
                  table_of(state), order_of(state)));
  if (!stmt) std::abort();
  for (auto _ : state) {
    stmt->reset();
    stmt->bind(1, static_cast<std::int64_t>(offset));
    std::int64_t sum = 0;
    while (stmt->step().value_or(false)) {
      sum += stmt->column_int64(0) + static_cast<std::int64_t>(stmt->column_text(2).size());
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_FirstPage(benchmark::State& state) {
  check(page(state, 0).starts_with("{\"response\":\"rows\""), state, page(state, 0).substr(0, 200));
  for (auto _ : state) benchmark::DoNotOptimize(page(state, 0));
}
void BM_DirectFirstPage(benchmark::State& state) { direct_page(state, 0); }

// A deep page with nothing kept: each time the engine and its read lanes start from empty memos.
void BM_FirstDeepPage(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    forget_kept_readings(*bench->engine);
    state.ResumeTiming();
    benchmark::DoNotOptimize(page(state, deep()));
  }
  state.counters["rss_mb"] = resident_mb();
}
void BM_DirectDeepPage(benchmark::State& state) { direct_page(state, deep()); }
// SQLite's own bounded reading of the page a jump to 1% of the order shows.
void BM_DirectJump(benchmark::State& state) { direct_page(state, static_cast<std::uint64_t>(bench->records) / 100); }

// The first look at a sorted table with nothing kept: its first page, its last page, the last
// page asked right after the first, while the order the first page set going is still being read,
// and the page before the last asked right after it.
void fresh_page(benchmark::State& state, std::uint64_t offset, std::optional<std::uint64_t> after) {
  for (auto _ : state) {
    state.PauseTiming();
    forget_kept_readings(*bench->engine);
    if (after) page(state, *after);
    state.ResumeTiming();
    benchmark::DoNotOptimize(page(state, offset));
  }
}
void BM_FirstLook(benchmark::State& state) { fresh_page(state, 0, std::nullopt); }
void BM_FirstLookAtEnd(benchmark::State& state) { fresh_page(state, last(), std::nullopt); }
void BM_EndAfterFirstLook(benchmark::State& state) { fresh_page(state, last(), 0); }
void BM_BeforeEndAfterEnd(benchmark::State& state) { fresh_page(state, last() - 50, last()); }

// The first look as a person meets it: the first page asked of an engine just opened on the file,
// with nothing learnt of it at all (the tables' totals included), beside SQLite's own count(*) and
// bounded sort for that page on a connection just opened. The opening itself is not timed, in
// either. The page carries the exact count of the table, which the engine makes through a mapping
// of the file; while the bench's own engine holds the file, the mapping an engine let go of is kept
// for the next to be handed (core/db/sqlite/mapped_reads.hpp), its pages mapped already, which no
// window opening the file meets: it is unmapped before each look.
void BM_FreshFirstLook(benchmark::State& state) {
  const std::string request = page_request(state, 0);
  const std::string counted = fmt::format("\"total\":{0},\"table_total\":{0}", bench->records);
  for (auto _ : state) {
    state.PauseTiming();
    unmap_kept_mappings();
    std::unique_ptr<Engine> fresh = open_bench_engine(bench->records);
    state.ResumeTiming();
    const std::string answer = velk::bench::page_answer(*fresh, bench->caller, request);
    state.PauseTiming();
    check(answer.starts_with("{\"response\":\"rows\"") && answer.find(counted) != std::string::npos, state,
          answer.substr(0, 200));
    fresh.reset();
    state.ResumeTiming();
  }
}
void BM_DirectFreshFirstLook(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<Database> db;
    if (auto opened = open_database_file(kept_file(bench->records), rebuild_view_at_opening)) {
      db.emplace(std::move(*opened));
    } else {
      std::abort();
    }
    state.ResumeTiming();
    {
      auto count = db->connection.prepare(fmt::format("SELECT count(*) FROM \"{}\"", table_of(state)));
      auto list = db->connection.prepare(fmt::format(
          "SELECT \"_id\", \"_version\", \"name\", \"qty\", \"born\" FROM \"{}\" ORDER BY {}, \"_id\" LIMIT 50",
          table_of(state), order_of(state)));
      if (!count || !list || !count->step().value_or(false)) std::abort();
      std::int64_t sum = count->column_int64(0);
      while (list->step().value_or(false)) {
        sum += list->column_int64(0) + static_cast<std::int64_t>(list->column_text(2).size());
      }
      benchmark::DoNotOptimize(sum);
    }
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
}

// The first look as a person meets it, the opening timed too: the file opened as a window opens
// it (claimed, its leftovers and logs looked at, checked, its engine made; no backups started),
// then its first page asked, beside SQLite opening a connection of its own (with the collation the
// sort names) and counting and sorting for that page.
ClaimIdentity bench_identity() { return ClaimIdentity{"Bench", "bench"}; }
std::string opened_first_look(std::int64_t records, const std::string& request) {
  auto opened = open_in_window(OpenRequest{kept_file(records), std::nullopt}, bench_identity(), core_engine_factory(),
                               BackupStarter());
  if (!opened) return "{\"error\":\"" + velk::app::window_error_text(opened.error()) + "\"}";
  return velk::bench::page_answer(*opened->local.engine->shared_engine(), Caller{"Bench", 0, false, true}, request);
}
std::int64_t direct_opened_first_look(std::int64_t records, std::string_view table, std::string_view order) {
  auto db = Connection::open(kept_file(records).native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!db || !register_text_functions(*db)) std::abort();
  auto count = db->prepare(fmt::format("SELECT count(*) FROM \"{}\"", table));
  auto list = db->prepare(
      fmt::format("SELECT \"_id\", \"_version\", \"name\", \"qty\", \"born\" FROM \"{}\" ORDER BY {}, \"_id\" LIMIT 50",
                  table, order));
  if (!count || !list || !count->step().value_or(false)) std::abort();
  std::int64_t sum = count->column_int64(0);
  while (list->step().value_or(false)) {
    sum += list->column_int64(0) + static_cast<std::int64_t>(list->column_text(2).size());
  }
  return sum;
}
void BM_OpenedFirstLook(benchmark::State& state) {
  const std::string request = page_request(state, 0);
  // The bench's own engine lets go of the file, as no other window would hold it.
  bench->engine.reset();
  for (auto _ : state) {
    const std::string answer = opened_first_look(bench->records, request);
    state.PauseTiming();
    check(answer.starts_with("{\"response\":\"rows\""), state, answer.substr(0, 200));
    state.ResumeTiming();
  }
  bench->engine = open_bench_engine(bench->records);
}
void BM_DirectOpenedFirstLook(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(direct_opened_first_look(bench->records, table_of(state), order_of(state)));
  }
}

// The same in a process of its own: this program started again to open the file and answer the
// first page once (`--velk_first_look=engine|direct,<field>,<plain>`), timed from its start to its end,
// beside the same for SQLite's own.
constexpr std::string_view first_look_flag = "--velk_first_look=";
void first_look_in_process(benchmark::State& state, std::string_view side) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string flag = fmt::format("{}{},{},{}", first_look_flag, side, state.range(0), state.range(1));
  const std::string records = fmt::format("--velk_records={}", bench->records);
  std::string suite = "read";
  std::vector<char*> args{self.data(), suite.data(), const_cast<char*>(flag.c_str()),
                          const_cast<char*>(records.c_str()), nullptr};
  if (side == "engine") bench->engine.reset();
  for (auto _ : state) {
    pid_t child = 0;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, args.data(), environ) != 0) std::abort();
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the first look's process failed");
      break;
    }
  }
  if (!bench->engine) bench->engine = open_bench_engine(bench->records);
}
void BM_ProcessFirstLook(benchmark::State& state) { first_look_in_process(state, "engine"); }
void BM_DirectProcessFirstLook(benchmark::State& state) { first_look_in_process(state, "direct"); }

// A process started for one first look: opens the file, answers the page, and says whether it came.
int first_look_process(std::string_view what, std::int64_t records) {
  const auto comma = what.find(',');
  const auto second = what.find(',', comma + 1);
  if (comma == std::string_view::npos || second == std::string_view::npos) return 2;
  const int field = std::atoi(std::string(what.substr(comma + 1, second - comma - 1)).c_str());
  const bool plain = what.substr(second + 1) == "1";
  static constexpr std::string_view fields[] = {"name", "qty", "born"};
  if (field < 0 || field > 2) return 2;
  const std::string_view table = plain ? plain_table : indexed_table;
  if (what.starts_with("direct")) {
    const std::string order = field == 0 ? "\"name\" COLLATE velk_text" : fmt::format("\"{}\"", fields[field]);
    return direct_opened_first_look(records, table, order) > 0 ? 0 : 1;
  }
  const std::string request = fmt::format(
      R"({{"command":"query_rows","args":{{"table":"{}","find":null,"sort":[{{"field":"{}","descending":false}}],"offset":0,"limit":50}}}})",
      table, fields[field]);
  return opened_first_look(records, request).starts_with("{\"response\":\"rows\"") ? 0 : 1;
}

// A jump of the grid to 1% of the order, asked as the grid asks for a place it scrolls to (`early`),
// or as an older desk asks, waiting for the order.
std::string jump_request(const benchmark::State& state, bool early) {
  return fmt::format(
      R"({{"command":"query_rows","args":{{"table":"{}","find":null,"sort":[{{"field":"{}","descending":false}}],"offset":{},"limit":50,"early":{}}}}})",
      table_of(state), field_of(state), bench->records / 100, early);
}

// Asks for the jump until its rows come, again every 10 ms while it is answered as still being read;
// gives how many times it was asked.
std::int64_t jump_until_rows(benchmark::State& state, const std::string& request) {
  for (std::int64_t asked = 1;; ++asked) {
    const std::string answer = velk::bench::page_answer(*bench->engine, bench->caller, request);
    if (!answer.starts_with("{\"response\":\"rows\"")) {
      state.SkipWithError(answer.substr(0, 200).c_str());
      return asked;
    }
    if (answer.find("\"order_reading\":true") == std::string::npos) return asked;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The jump right after the first look, while the whole order the first look set going is still
// being read: how long until its rows come.
void BM_JumpAfterFirstLook(benchmark::State& state) {
  const std::string request = jump_request(state, true);
  std::int64_t asked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    forget_kept_readings(*bench->engine);
    page(state, 0);
    state.ResumeTiming();
    asked += jump_until_rows(state, request);
  }
  state.counters["asked"] = static_cast<double>(asked) / static_cast<double>(state.iterations());
}

// The same jump landing late in the order's reading, four fifths of the time the whole order takes
// after the first look (timed first by the jump waiting for it): how long until its rows come.
void BM_JumpLateInTheOrder(benchmark::State& state) {
  forget_kept_readings(*bench->engine);
  page(state, 0);
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, jump_request(state, false)));
  const auto whole = std::chrono::steady_clock::now() - start;
  const std::string request = jump_request(state, true);
  for (auto _ : state) {
    state.PauseTiming();
    forget_kept_readings(*bench->engine);
    page(state, 0);
    std::this_thread::sleep_for(whole * 4 / 5);
    state.ResumeTiming();
    jump_until_rows(state, request);
  }
  state.counters["order_s"] = std::chrono::duration<double>(whole).count();
}

// Another request (catch_up, as every window and desk asks for news) while a deep page with
// nothing kept builds its whole order: the longest any of them waited, asked one after another
// from the deep page's start to its answer, against the same request with nothing else running.
constexpr std::string_view news_request = R"({"command":"catch_up","args":{"seen":0}})";
void BM_AnswerWhileOrderBuilds(benchmark::State& state) {
  for (auto _ : state) {
    forget_kept_readings(*bench->engine);
    std::atomic<bool> answered{false};
    std::thread deep_page([&] {
      benchmark::DoNotOptimize(page(state, deep()));
      answered.store(true);
    });
    double longest = 0;
    std::int64_t asked = 0;
    while (!answered.load()) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, news_request));
      longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      ++asked;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    deep_page.join();
    state.SetIterationTime(longest);
    state.counters["asked"] = static_cast<double>(asked);
  }
}
// Every core kept busy by threads that spin while they live, as a machine under a heavy load is;
// one thread in the smoke run.
class CoreLoad {
 public:
  CoreLoad() {
    const unsigned threads = bench->small ? 1u : std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) {
      spinners_.emplace_back([this] {
        std::uint64_t spun = 0;
        while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++spun);
      });
    }
  }
  ~CoreLoad() {
    stop_.store(true);
    for (std::thread& spinner : spinners_) spinner.join();
  }
  CoreLoad(const CoreLoad&) = delete;
  CoreLoad& operator=(const CoreLoad&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> spinners_;
};

// The same with every core kept busy meanwhile; beside it, the longest wait of the same request
// asked as often for as long with nothing but the load running, which is the machine's share.
void BM_AnswerWhileOrderBuildsLoaded(benchmark::State& state) {
  const CoreLoad load;
  BM_AnswerWhileOrderBuilds(state);
}
void BM_BareAnswerLoaded(benchmark::State& state) {
  const CoreLoad load;
  for (auto _ : state) {
    double longest = 0;
    const auto until =
        std::chrono::steady_clock::now() + (bench->small ? std::chrono::milliseconds(20) : std::chrono::seconds(2));
    while (std::chrono::steady_clock::now() < until) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, news_request));
      longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    state.SetIterationTime(longest);
  }
}
void BM_BareAnswer(benchmark::State& state) {
  check(velk::bench::page_answer(*bench->engine, bench->caller, news_request).starts_with("{\"response\":\"news\""),
        state, velk::bench::page_answer(*bench->engine, bench->caller, news_request).substr(0, 200));
  for (auto _ : state) benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, news_request));
}

// After one deep page: the one after it, the one before it, and the last.
void after_deep(benchmark::State& state, std::uint64_t offset) {
  page(state, deep());
  for (auto _ : state) benchmark::DoNotOptimize(page(state, offset));
  state.counters["rss_mb"] = resident_mb();
}
void BM_NextPage(benchmark::State& state) { after_deep(state, deep() + 50); }
void BM_PageBefore(benchmark::State& state) { after_deep(state, deep() - 50); }
void BM_LastPage(benchmark::State& state) { after_deep(state, last()); }
void BM_DirectNextPage(benchmark::State& state) { direct_page(state, deep() + 50); }
void BM_DirectPageBefore(benchmark::State& state) { direct_page(state, deep() - 50); }
void BM_DirectLastPage(benchmark::State& state) { direct_page(state, last()); }

// The record at 70% of the order, and its sort value.
struct Placed {
  std::int64_t id = 0;
  std::string value;
};
Placed placed_at(benchmark::State& state, std::uint64_t place) {
  auto stmt = bench->engine->database.connection.prepare(
      fmt::format("SELECT \"_id\", \"{}\" FROM \"{}\" ORDER BY {}, \"_id\" LIMIT 1 OFFSET ?1", field_of(state),
                  indexed_table, order_of(state)));
  if (!stmt) std::abort();
  stmt->bind(1, static_cast<std::int64_t>(place));
  if (!stmt->step().value_or(false)) std::abort();
  return {stmt->column_int64(0), stmt->column_text(1)};
}
std::uint64_t seventy() { return static_cast<std::uint64_t>(bench->records) * 7 / 10; }

void BM_LocateRecord(benchmark::State& state) {
  const Placed at = placed_at(state, seventy());
  const std::string request = fmt::format(
      R"({{"command":"locate_record","args":{{"table":"{}","id":{},"find":null,"sort":[{{"field":"{}","descending":false}}]}}}})",
      table_of(state), at.id, field_of(state));
  page(state, deep());
  const std::string want = fmt::format("{}", seventy());
  check(velk::bench::page_answer(*bench->engine, bench->caller, request).find(want) != std::string::npos, state,
        velk::bench::page_answer(*bench->engine, bench->caller, request).substr(0, 200));
  for (auto _ : state) benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, request));
}

// The same place asked once right after the first deep page, with nothing else kept: what a
// person pays who jumps deep and then asks for a record far from there.
void BM_FirstLocateAfterDeepPage(benchmark::State& state) {
  const Placed at = placed_at(state, seventy());
  const std::string request = fmt::format(
      R"({{"command":"locate_record","args":{{"table":"{}","id":{},"find":null,"sort":[{{"field":"{}","descending":false}}]}}}})",
      table_of(state), at.id, field_of(state));
  for (auto _ : state) {
    state.PauseTiming();
    forget_kept_readings(*bench->engine);
    page(state, deep());
    state.ResumeTiming();
    benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, request));
  }
}

// Plain SQLite's place: the records before it in the order, counted along the index.
void BM_DirectLocateRecord(benchmark::State& state) {
  const Placed at = placed_at(state, seventy());
  auto stmt = bench->engine->database.connection.prepare(
      fmt::format("SELECT count(*) FROM \"{}\" WHERE ({}, \"_id\") < (?1, ?2)", table_of(state), order_of(state)));
  if (!stmt) std::abort();
  for (auto _ : state) {
    stmt->reset();
    stmt->bind(1, at.value);
    stmt->bind(2, at.id);
    if (!stmt->step().value_or(false)) std::abort();
    benchmark::DoNotOptimize(stmt->column_int64(0));
  }
}

// A find's count: the total of a one-record page of the records with a quantity below a third
// of the largest, once the find was read; against SQLite counting along the index.
void BM_FoundCount(benchmark::State& state) {
  const std::string request = fmt::format(
      R"({{"command":"query_rows","args":{{"table":"{}","find":{{"requests":[{{"criteria":[{{"field":"qty","test":"less_than","value":{{"type":"integer","value":333334}}}}]}}]}},"sort":[{{"field":"{}","descending":false}}],"offset":0,"limit":1}}}})",
      table_of(state), field_of(state));
  const std::string first = velk::bench::page_answer(*bench->engine, bench->caller, request);
  check(first.starts_with("{\"response\":\"rows\""), state, first.substr(0, 300));
  for (auto _ : state) benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, request));
}
void BM_DirectFoundCount(benchmark::State& state) {
  auto stmt = bench->engine->database.connection.prepare(
      fmt::format("SELECT count(*) FROM \"{}\" WHERE \"qty\" < ?1", table_of(state)));
  if (!stmt) std::abort();
  for (auto _ : state) {
    stmt->reset();
    stmt->bind(1, std::int64_t{333334});
    if (!stmt->step().value_or(false)) std::abort();
    benchmark::DoNotOptimize(stmt->column_int64(0));
  }
}

int run(int argc, char** argv) {
  std::int64_t records = velk::bench::take_records_flag(argc, argv, 1'000'000);
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg.starts_with(first_look_flag)) return first_look_process(arg.substr(first_look_flag.size()), records);
  }
  const bool small = velk::bench::take_small_flag(argc, argv);
  if (small) records = 500;
  Bench b{records, small, open_bench_engine(records)};
  bench = &b;
  const auto each = [](benchmark::internal::Benchmark* registered) {
    registered->ArgNames({"field", "plain"})->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
  };
  each(benchmark::RegisterBenchmark("engine/first_page", BM_FirstPage));
  each(benchmark::RegisterBenchmark("direct/first_page", BM_DirectFirstPage));
  each(benchmark::RegisterBenchmark("engine/first_deep_page", BM_FirstDeepPage)->Iterations(3));
  each(benchmark::RegisterBenchmark("direct/deep_page", BM_DirectDeepPage)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/first_look", BM_FirstLook)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/first_look_fresh", BM_FreshFirstLook)->Iterations(3));
  each(benchmark::RegisterBenchmark("direct/first_look_fresh", BM_DirectFreshFirstLook)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/first_look_opened", BM_OpenedFirstLook)->Iterations(3));
  each(benchmark::RegisterBenchmark("direct/first_look_opened", BM_DirectOpenedFirstLook)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/first_look_process", BM_ProcessFirstLook)->Iterations(3));
  each(benchmark::RegisterBenchmark("direct/first_look_process", BM_DirectProcessFirstLook)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/first_look_at_end", BM_FirstLookAtEnd)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/end_after_first_look", BM_EndAfterFirstLook)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/before_end_after_end", BM_BeforeEndAfterEnd)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/jump_after_first_look", BM_JumpAfterFirstLook)->Iterations(3));
  each(benchmark::RegisterBenchmark("direct/jump", BM_DirectJump)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/jump_late_in_the_order", BM_JumpLateInTheOrder)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/answer_while_order_builds", BM_AnswerWhileOrderBuilds)
           ->Iterations(1)
           ->UseManualTime());
  each(benchmark::RegisterBenchmark("engine/answer_while_order_builds_loaded", BM_AnswerWhileOrderBuildsLoaded)
           ->Iterations(1)
           ->UseManualTime());
  each(benchmark::RegisterBenchmark("engine/bare_answer_loaded", BM_BareAnswerLoaded)->Iterations(1)->UseManualTime());
  each(benchmark::RegisterBenchmark("engine/bare_answer", BM_BareAnswer));
  each(benchmark::RegisterBenchmark("engine/next_page", BM_NextPage));
  each(benchmark::RegisterBenchmark("direct/next_page", BM_DirectNextPage));
  each(benchmark::RegisterBenchmark("engine/page_before", BM_PageBefore));
  each(benchmark::RegisterBenchmark("direct/page_before", BM_DirectPageBefore));
  each(benchmark::RegisterBenchmark("engine/last_page", BM_LastPage));
  each(benchmark::RegisterBenchmark("direct/last_page", BM_DirectLastPage));
  each(benchmark::RegisterBenchmark("engine/locate_record", BM_LocateRecord));
  each(benchmark::RegisterBenchmark("direct/locate_record", BM_DirectLocateRecord));
  each(benchmark::RegisterBenchmark("engine/first_locate_after_deep_page", BM_FirstLocateAfterDeepPage)->Iterations(3));
  each(benchmark::RegisterBenchmark("engine/found_count", BM_FoundCount));
  each(benchmark::RegisterBenchmark("direct/found_count", BM_DirectFoundCount));
  return velk::bench::run_registered(argc, argv);
}

}  // namespace read_bench
