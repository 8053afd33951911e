// A snapshot run (copy, check, fingerprint, rename) against plain VACUUM INTO of the same file,
// side by side in one run: the ratio of the two is the figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "bench/bench_main.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace snapshot_bench {

using namespace velk::core::engine;

struct Shop {
  velk::core::testing::TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  explicit Shop(std::int64_t count) {
    auto made = create_database_file(db, "Shop");
    if (!made) return;
    (void)made->connection.exec(fmt::format(
        "CREATE TABLE t_big (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, "
        "qty INTEGER, price REAL);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_big', 'Big');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) "
        "VALUES ('t_big', 'name', 'Name', 'text', '{{\"kind\":\"text\"}}', 1),"
        " ('t_big', 'qty', 'Qty', 'integer', '{{\"kind\":\"integer\"}}', 2),"
        " ('t_big', 'price', 'Price', 'number', '{{\"kind\":\"number\"}}', 3);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {}) "
        "INSERT INTO t_big (name, qty, price) SELECT printf('%.80c %08d', 'n', x), x, x / 8.0 FROM c;",
        count));
  }
};

Shop* shop = nullptr;

void BM_Snapshot(benchmark::State& state) {
  const BackupSettings settings = default_backup_settings(shop->db);
  for (auto _ : state) {
    auto outcome = take_snapshot(shop->db, settings, {});
    if (!outcome) {
      state.SkipWithError(backup_error_text(outcome.error()).c_str());
      return;
    }
    state.PauseTiming();
    std::filesystem::remove_all(settings.folder);
    state.ResumeTiming();
  }
}

void BM_VacuumInto(benchmark::State& state) {
  const std::filesystem::path target = shop->folder / "plain.vlk";
  auto db = open_read_only(shop->db);
  if (!db) {
    state.SkipWithError("the database could not be opened");
    return;
  }
  for (auto _ : state) {
    if (!db->connection.run("VACUUM INTO ?1", target.string())) state.SkipWithError("VACUUM INTO failed");
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
  }
}

int run(int argc, char** argv) {
  // About 200 MB by default.
  std::int64_t records = velk::bench::take_records_flag(argc, argv, 1'800'000);
  if (velk::bench::take_small_flag(argc, argv)) records = 500;
  Shop s(records);
  shop = &s;
  benchmark::RegisterBenchmark("backup/snapshot", BM_Snapshot)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("baseline/vacuum_into", BM_VacuumInto)->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace snapshot_bench
