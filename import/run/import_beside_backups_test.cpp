// A large import started the moment a lived-in database with a large table is opened, while the
// backup thread's opening snapshot opens the same file, copies it and lets it go: every batch is
// acknowledged, none is called a cut file, and the file holds every record afterwards.
// VELK_BESIDE_BACKUPS_ROWS sets the size of the table the file holds and of the import (20,000
// unless set), VELK_BESIDE_BACKUPS_RUNS how many openings are tried (3 unless set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/backup/backup_thread.hpp"
#include "core/db/files/open_database.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "import/run/import_testing.hpp"

namespace velk::import {
namespace import_beside_backups_test {

namespace fs = std::filesystem;

int from_environment(const char* name, int usual) {
  const char* set = std::getenv(name);
  if (set == nullptr || *set == '\0') return usual;
  const int value = std::atoi(set);
  return value > 0 ? value : usual;
}

std::string people_csv(int rows, int first) {
  std::string text = "Name,Town,Number,Note\n";
  for (int i = first; i < first + rows; ++i) {
    text += "Person " + std::to_string(i) + ",Town " + std::to_string(i % 40) + "," + std::to_string(i) +
            ",a note long enough that the records fill many pages of the file\n";
  }
  return text;
}

struct ImportBesideBackups : testing::ImportRun {
  core::engine::LivedIn lived;
  int rows = from_environment("VELK_BESIDE_BACKUPS_ROWS", 20000);

  void SetUp() override {
    testing::ImportRun::SetUp();
    lived = core::engine::live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
    // The large table the database already holds, made by an import as a person would.
    const fs::path csv = write("customers.csv", people_csv(rows, 0));
    ImportPlan plan = planned(csv);
    plan.table_name = "Customers";
    auto done = import_into_database(*target, core::testing::full_caller, csv, {}, plan);
    ASSERT_TRUE(done) << import_error_text(done.error());
  }
};

TEST_F(ImportBesideBackups, AnImportRightAfterOpeningWhileTheOpeningSnapshotRunsIsAcknowledgedWhole) {
  const int runs = from_environment("VELK_BESIDE_BACKUPS_RUNS", 3);
  const fs::path csv = write("orders.csv", people_csv(rows, 1000000));
  ImportPlan plan = planned(csv);
  engine.reset();  // closed, as the window that made the file was
  int whole = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    const fs::path file = folder / ("opened-" + std::to_string(run) + ".vlk");
    fs::copy_file(folder / "test.vlk", file);
    auto db = core::db::open_database_file(file, [](const core::db::Database&, std::string_view) {
      return velk::Expected<void, core::value::CoreError>{};
    });
    ASSERT_TRUE(db) << db.error().text();
    auto opened = core::engine::new_engine(std::move(*db), {}, {});
    core::backup::BackupSettings settings;
    settings.folder = folder / ("opened-" + std::to_string(run) + " Backups");
    core::backup::BackupThread backups(file, settings);
    testing::EngineTarget into(*opened);
    plan.table_name = "Orders";
    auto done = import_into_database(into, core::testing::full_caller, csv, {}, plan);
    backups.stop();
    if (!done) {
      ADD_FAILURE() << import_error_text(done.error());
      continue;
    }
    const auto& c = opened->database.connection;
    auto ident = c.first_text("SELECT table_ident FROM _sys_table_meta WHERE display_name = 'Orders'");
    ASSERT_TRUE(ident && *ident);
    EXPECT_EQ(c.first_int64("SELECT count(*) FROM \"" + **ident + "\"")->value_or(-1), rows);
    EXPECT_EQ(c.first_text("PRAGMA integrity_check")->value_or(""), "ok");
    ++whole;
  }
  std::cout << "[ beside   ] " << whole << " of " << runs << " imports of " << rows
            << " records right after opening, beside the opening snapshot, acknowledged whole\n";
  EXPECT_EQ(whole, runs);
}

}  // namespace import_beside_backups_test
}  // namespace velk::import
