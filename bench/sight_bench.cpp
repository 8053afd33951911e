// A 50-record page of a 100,000-record table for a clerk holding two roles (a row filter each, a
// field hidden by both, one kept read-only), the sight as the engine has it on every request
// (worked out again whenever the file moved, else kept), against a prepared plain SQLite SELECT
// with the same WHERE and columns; and the clerk's one-record save, in an office of 41 accounts
// holding those roles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/access/sight.hpp"
#include "core/engine/engine.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/command.hpp"
#include "core/engine/sight/gates.hpp"

namespace sight_bench {

using namespace velk::core::engine;

std::string setup(std::int64_t records) {
  return fmt::format(
      "CREATE TABLE t_staff (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, "
      "city TEXT, salary INTEGER, notes TEXT);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_staff', 'Staff');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_staff', 'name', 'Name', 'text', '{{\"kind\":\"text\"}}', 1),"
      " ('t_staff', 'city', 'City', 'text', '{{\"kind\":\"text\"}}', 2),"
      " ('t_staff', 'salary', 'Salary', 'integer', '{{\"kind\":\"integer\"}}', 3),"
      " ('t_staff', 'notes', 'Notes', 'text', '{{\"kind\":\"text\"}}', 4);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {0}) "
      "INSERT INTO t_staff (name, city, salary, notes) SELECT printf('person %06d', x), "
      "CASE x % 4 WHEN 0 THEN 'Oslo' WHEN 1 THEN 'Bergen' WHEN 2 THEN 'Tromsø' ELSE 'Bodø' END, "
      "(x * 7919) % 100000, 'note ' || x FROM c;"
      "INSERT INTO _sys_roles (id, name, is_admin) VALUES (5, 'Oslo desk', 0), (6, 'Payroll', 0);"
      "INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_update, row_filter, field_access) VALUES"
      " (5, 't_staff', 1, 1, '[City] = \"Oslo\"', '{{\"notes\":\"hidden\"}}'),"
      " (6, 't_staff', 1, 0, '[Salary] > 90000', '{{\"notes\":\"hidden\",\"salary\":\"read_only\"}}');"
      "INSERT INTO _sys_users (id, login, display_name, is_active) VALUES (20, 'clerk', 'Clerk', 1);"
      "INSERT INTO _sys_user_roles (user_id, role_id) VALUES (20, 5), (20, 6);"
      "WITH RECURSIVE c(x) AS (SELECT 21 UNION ALL SELECT x + 1 FROM c WHERE x < 60) "
      "INSERT INTO _sys_users (id, login, display_name, is_active) SELECT x, 'clerk' || x, 'Clerk ' || x, 1 FROM c;"
      "INSERT INTO _sys_user_roles (user_id, role_id) SELECT id, 5 + id % 2 FROM _sys_users WHERE id > 20;",
      records);
}

struct Bench : velk::bench::BenchEngine {
  Caller clerk{"Clerk", 20, false, false};
  std::string where;  // the sight's filter, as the engine puts it into its WHERE clause
  explicit Bench(std::int64_t records) : BenchEngine("sight", setup(records)) {
    const Connection& db = engine->database.connection;
    auto sight = user_sight(db, clerk.user_id, "t_staff", sight_readers(db));
    if (!sight || !sight->row_filter || !sight->hidden.contains("notes")) std::abort();
    where = *sight->row_filter;
  }
};

Bench* bench = nullptr;

const std::string page_request =
    R"({"command":"query_rows","args":{"table":"t_staff","find":null,"sort":[],"offset":0,"limit":50}})";

void BM_ClerksPage(benchmark::State& state) {
  for (auto _ : state) {
    const std::string answer = velk::bench::page_answer(*bench->engine, bench->clerk, page_request);
    if (!answer.starts_with(R"({"response":"rows")")) state.SkipWithError(answer.c_str());
    benchmark::DoNotOptimize(answer);
  }
}

// For reading the figures: the same page with nothing kept from the requests before, so the
// sight, the table's definition, the counts and the statements are all worked out afresh.
void BM_ClerksPageAfresh(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    bench->engine->read_memo = velk::core::data::ReadMemo();
    state.ResumeTiming();
    const std::string answer = velk::bench::page_answer(*bench->engine, bench->clerk, page_request);
    if (!answer.starts_with(R"({"response":"rows")")) state.SkipWithError(answer.c_str());
    benchmark::DoNotOptimize(answer);
  }
}

// The clerk's save of one field he sees on a record in his sight (one of Oslo's), at the version
// the last save gave; each save finds which sights the office's accounts see the table in.
void BM_ClerksSave(benchmark::State& state) {
  using velk::core::value::Value;
  auto read = bench->engine->database.connection.prepare("SELECT \"_version\" FROM \"t_staff\" WHERE \"_id\" = 4");
  if (!read || !read->step().value_or(false)) std::abort();
  std::int64_t version = read->column_int64(0);
  read->reset();
  for (auto _ : state) {
    const auto command = velk::core::protocol::Command::make<velk::core::protocol::kinds::commit_edit>(
        {"t_staff",
         {velk::core::data::row_edit::Update{4, version, {{"name", Value::text(fmt::format("v{}", version))}}}}});
    auto answer = handle_request(*bench->engine, bench->clerk, command);
    if (!answer) {
      std::string said;
      velk::core::value::write_command_error(answer.error(), said);
      state.SkipWithError(said.c_str());
      break;
    }
    ++version;
  }
  state.SetItemsProcessed(state.iterations());
}

// The floor: the same WHERE and the same columns from a statement prepared once.
void BM_DirectPage(benchmark::State& state) {
  auto stmt = bench->engine->database.connection.prepare(
      "SELECT \"_id\", \"_version\", \"name\", \"city\", \"salary\" FROM \"t_staff\" WHERE (" + bench->where +
      ") ORDER BY \"_id\" LIMIT 50");
  if (!stmt) std::abort();
  for (auto _ : state) {
    stmt->reset();
    std::int64_t sum = 0;
    while (stmt->step().value_or(false)) {
      sum += stmt->column_int64(0) + static_cast<std::int64_t>(stmt->column_text(2).size());
    }
    benchmark::DoNotOptimize(sum);
  }
}

// For reading the figures: the same page for this computer's window (no sight at all), and the
// count of the clerk's records that the answer carries.
void BM_FullRightsPage(benchmark::State& state) {
  for (auto _ : state) {
    const std::string answer = velk::bench::page_answer(*bench->engine, bench->caller, page_request);
    if (!answer.starts_with(R"({"response":"rows")")) state.SkipWithError(answer.c_str());
    benchmark::DoNotOptimize(answer);
  }
}

void BM_DirectCount(benchmark::State& state) {
  auto stmt =
      bench->engine->database.connection.prepare("SELECT count(*) FROM \"t_staff\" WHERE (" + bench->where + ")");
  if (!stmt) std::abort();
  for (auto _ : state) {
    stmt->reset();
    std::int64_t n = stmt->step().value_or(false) ? stmt->column_int64(0) : 0;
    benchmark::DoNotOptimize(n);
  }
}

int run(int argc, char** argv) {
  const bool small = velk::bench::take_small_flag(argc, argv);
  Bench b(small ? 500 : 100000);
  bench = &b;
  benchmark::RegisterBenchmark("engine/clerks_page", BM_ClerksPage)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("direct/page", BM_DirectPage)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("engine/clerks_page_afresh", BM_ClerksPageAfresh)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("engine/full_rights_page", BM_FullRightsPage)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("direct/count", BM_DirectCount)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("engine/clerks_save", BM_ClerksSave)->Unit(benchmark::kMicrosecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace sight_bench
