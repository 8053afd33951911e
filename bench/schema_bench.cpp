// Changing a field's type and adding a field on a large table, against the plain SQLite rebuild
// (CREATE ... AS SELECT, then rename) of the same table in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "bench/bench_main.hpp"
#include "core/db/files/create_database.hpp"
#include "core/schema_change/add_table.hpp"
#include "core/schema_change/field_changes.hpp"

namespace schema_bench {

using namespace velk::core::engine;

FieldDef field(std::string ident, FieldType type, std::int64_t order) {
  FieldDef f;
  f.ident = ident;
  f.display_name = ident;
  f.field_type = std::move(type);
  f.display_order = order;
  return f;
}

Database filled(const std::filesystem::path& path, std::int64_t rows) {
  std::filesystem::remove(path);
  auto made = create_database_file(path, "Bench");
  Database db = std::move(*made);
  TableDef t;
  t.ident = "orders";
  t.display_name = "Orders";
  t.fields = {field("name", field_type::Text{}, 0), field("amount", field_type::Integer{}, 1),
              field("ratio", field_type::Number{}, 2)};
  (void)add_table(db, t);
  (void)db.connection.run("CREATE TABLE plain (_id INTEGER PRIMARY KEY, name TEXT, amount INTEGER, ratio REAL)");
  (void)db.connection.run("BEGIN");
  auto insert = db.connection.prepare("INSERT INTO orders (name, amount, ratio) VALUES (?1, ?2, ?3)");
  auto plain = db.connection.prepare("INSERT INTO plain (name, amount, ratio) VALUES (?1, ?2, ?3)");
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::string name = "customer " + std::to_string(i % 9973);
    for (auto* stmt : {&*insert, &*plain}) {
      stmt->reset();
      stmt->bind_all(name, i, static_cast<double>(i) / 7.0);
      (void)stmt->run();
    }
  }
  (void)db.connection.run("COMMIT");
  return db;
}

int run(int argc, char** argv) {
  std::int64_t rows = 1000000;
  if (velk::bench::take_small_flag(argc, argv)) {
    rows = 1000;
  }
  const auto path =
      std::filesystem::temp_directory_path() / ("velk-schema-bench-" + std::to_string(::getpid()) + ".vlk");
  Database db = filled(path, rows);

  // The benchmark runs its body more than once; the type keeps alternating across the runs, or a
  // run would start by asking for the type the field already has, which changes nothing.
  bool to_number = true;
  benchmark::RegisterBenchmark("retype/engine", [&db, &to_number](benchmark::State& state) {
    for (auto _ : state) {
      const FieldType to = to_number ? FieldType{field_type::Number{}} : FieldType{field_type::Integer{}};
      auto done = change_field_type(db, "orders", "amount", to);
      if (!done) state.SkipWithError(done.error().text().c_str());
      to_number = !to_number;
    }
  })->Unit(benchmark::kMillisecond);
  bool plain_to_number = true;
  benchmark::RegisterBenchmark("retype/plain_sqlite", [&db, &plain_to_number](benchmark::State& state) {
    for (auto _ : state) {
      const char* cast = plain_to_number ? "CAST(amount AS REAL)" : "CAST(amount AS INTEGER)";
      (void)db.connection.run("BEGIN");
      (void)db.connection.run(std::string("CREATE TABLE plain_new AS SELECT _id, name, ") + cast +
                              " AS amount, ratio FROM plain");
      (void)db.connection.run("DROP TABLE plain");
      (void)db.connection.run("ALTER TABLE plain_new RENAME TO plain");
      (void)db.connection.run("COMMIT");
      plain_to_number = !plain_to_number;
    }
  })->Unit(benchmark::kMillisecond);
  // Names count on across the runs for the same reason.
  int added = 0;
  benchmark::RegisterBenchmark("add_field/engine", [&db, &added](benchmark::State& state) {
    for (auto _ : state) {
      auto done = add_field(db, "orders", field("extra" + std::to_string(++added), field_type::Integer{}, 0));
      if (!done) state.SkipWithError(done.error().text().c_str());
    }
  })->Unit(benchmark::kMillisecond);
  int plain_added = 0;
  benchmark::RegisterBenchmark("add_field/plain_sqlite", [&db, &plain_added](benchmark::State& state) {
    for (auto _ : state) {
      const std::string extra = "extra" + std::to_string(++plain_added);
      (void)db.connection.run("BEGIN");
      (void)db.connection.run("CREATE TABLE plain_new AS SELECT *, NULL AS " + extra + " FROM plain");
      (void)db.connection.run("DROP TABLE plain");
      (void)db.connection.run("ALTER TABLE plain_new RENAME TO plain");
      (void)db.connection.run("COMMIT");
    }
  })->Unit(benchmark::kMillisecond);

  const int status = velk::bench::run_registered(argc, argv);
  std::filesystem::remove(path);
  return status;
}

}  // namespace schema_bench
