// Sorting texts with velk_text (and by velk_key) against SQLite's NOCASE and BINARY in one run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <random>
#include <string>

#include "bench/bench_main.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/connection_setup.hpp"

namespace collation_bench {

using velk::core::db::Connection;

// Names as people type them: mixed case, some accents, some Greek, shared prefixes.
std::string generated_text(std::mt19937_64& random) {
  static const char* const parts[] = {
      "M\xC3\xBCller",
      "mueller",
      "Schmidt",
      "\xC3\x89"
      "cole",
      "ecole",
      "Stra\xC3\x9F"
      "e",
      "strasse",
      "\xCE\x9F\xCE\xB4\xCF\x8C\xCF\x82",
      "Anna",
      "anna",
      "ZOE",
      "zo\xC3\xAB",
      "Garc\xC3\xAD"
      "a",
      "garcia",
      "Oslo",
      "\xC3\x85"
      "lesund",
      "Nguy\xE1\xBB\x85n",
      "Kim",
      "O'Brien",
      "obrien",
      "van Dijk",
      "Van Dijk",
      "10",
      "9",
      "Item",
  };
  std::string text = parts[random() % std::size(parts)];
  text += ' ';
  text += parts[random() % std::size(parts)];
  text += ' ';
  text += std::to_string(random() % 100000);
  return text;
}

Connection filled(std::int64_t rows) {
  auto opened = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  Connection db = std::move(*opened);
  (void)velk::core::db::set_up_connection(db);
  (void)db.exec("CREATE TABLE t (x TEXT); BEGIN");
  auto insert = db.prepare("INSERT INTO t VALUES (?1)");
  std::mt19937_64 random(42);
  for (std::int64_t i = 0; i < rows; ++i) {
    insert->bind(1, generated_text(random));
    (void)insert->run();
    insert->reset();
  }
  (void)db.exec("COMMIT");
  return db;
}

void sort_all(benchmark::State& state, const Connection& db, const char* sql) {
  auto stmt = db.prepare(sql);
  for (auto _ : state) {
    std::int64_t n = 0;
    while (true) {
      auto row = stmt->step();
      if (!row || !*row) break;
      ++n;
    }
    stmt->reset();
    benchmark::DoNotOptimize(n);
  }
}

int run(int argc, char** argv) {
  std::int64_t rows = 1000000;
  if (velk::bench::take_small_flag(argc, argv)) {
    rows = 1000;
  }
  const Connection db = filled(rows);
  const struct {
    const char* name;
    const char* sql;
  } sorts[] = {
      {"sort/binary", "SELECT x FROM t ORDER BY x COLLATE BINARY"},
      {"sort/nocase", "SELECT x FROM t ORDER BY x COLLATE NOCASE"},
      {"sort/velk_text", "SELECT x FROM t ORDER BY x COLLATE velk_text"},
      {"sort/velk_key", "SELECT x FROM t ORDER BY velk_key(x)"},
  };
  for (const auto& sort : sorts) {
    benchmark::RegisterBenchmark(sort.name,
                                 [&db, sql = sort.sql](benchmark::State& state) { sort_all(state, db, sql); })
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond);
  }
  return velk::bench::run_registered(argc, argv);
}

}  // namespace collation_bench
