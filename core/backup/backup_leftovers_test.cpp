// What killed staging and snapshot runs leave is removed at the next opening, by its exact names.
#include "core/backup/backup_leftovers.hpp"

#include <gtest/gtest.h>

#include "core/backup/backup_testing.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/stage_restore.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/files/kill_child_testing.hpp"

namespace velk::core::backup {
namespace backup_leftovers_test {

namespace fs = std::filesystem;
using testing::make_shop;
using testing::TestFolder;
using testing::write_file;

TEST(BackupLeftovers, OnlyAMarkerlessPendingCopyAndUnfinishedSideFilesGo) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  make_shop(db);
  const fs::path backups = backup_folder_for(db);
  fs::create_directories(backups);
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {"Shop-20240101-090000.vlk.unfinished-journal", true},
      {"Shop-20240101-090000-02.vlk.unfinished-wal", true},
      {"Shop-20240101-090000.vlk.unfinished-shm", true},
      // The unfinished copy itself is the snapshot run's to tidy; the rest are not names it writes.
      {"Shop-20240101-090000.vlk.unfinished", false},
      {"Shop-20240101-090000.vlk", false},
      {"Shop-20240101-090000.vlk-journal", false},
      {"Shop-2024.vlk.unfinished-journal", false},
      {"Other-20240101-090000.vlk.unfinished-journal", false},
      {"Shop-20240101-090000.vlk.unfinished-journal.txt", false},
      {"notes.txt", false},
  };
  for (const Case& c : cases) write_file(backups / c.name, "x");
  write_file(pending_copy_path(db), "half a copy");

  auto removed = remove_backup_leftovers(db, backups);
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(backups / c.name), c.removed) << c.name;
  EXPECT_FALSE(fs::exists(pending_copy_path(db)));
  EXPECT_EQ(removed.size(), 4u);
  EXPECT_TRUE(fs::exists(db));
}

TEST(BackupLeftovers, AMarkerCutWhileItWasWrittenGoesWithItsCopy) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  make_shop(db);
  write_file(pending_copy_path(db), "a whole copy");
  write_file(restore_marker_path(db), "{\"pending\": \"/x/Shop.vlk.rest");
  auto removed = remove_backup_leftovers(db, backup_folder_for(db));
  EXPECT_EQ(removed.size(), 2u);
  EXPECT_FALSE(fs::exists(pending_copy_path(db)));
  EXPECT_FALSE(fs::exists(restore_marker_path(db)));
}

TEST(BackupLeftovers, APendingCopyAMarkerNamesIsKeptForTheRestore) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  make_shop(db);
  BackupSettings settings = default_backup_settings(db);
  ASSERT_TRUE(take_snapshot(db, settings, {}));
  const std::string stamp = list_snapshots(settings.folder, "Shop").back().stamp;
  auto staged = stage_restore(db, settings, stamp);
  ASSERT_TRUE(staged);
  EXPECT_TRUE(remove_backup_leftovers(db, settings.folder).empty());
  EXPECT_TRUE(fs::exists(staged->pending));
  EXPECT_TRUE(complete_pending_restore(db));
}

// Real kills of staging: whatever moment the kill lands, after the sweep no pending copy lies
// there without its marker, and one with its marker still completes.
TEST(BackupLeftovers, AKilledStagingLeavesNoOrphanAfterTheSweep) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  make_shop(db);
  BackupSettings settings = default_backup_settings(db);
  ASSERT_TRUE(take_snapshot(db, settings, {}));
  const std::string stamp = list_snapshots(settings.folder, "Shop").back().stamp;
  int orphans = 0;
  for (const double fraction : testing::kill_fractions) {
    testing::run_and_kill(fraction, [&](const auto& report) {
      for (;;) {
        (void)stage_restore(db, settings, stamp);
        report();
        (void)cancel_restore(db, settings);
        report();
      }
    });
    const bool marker = read_restore_marker(db).has_value();  // a marker cut by the kill reads as none
    // A kill inside cancelling can leave the marker without its copy; the opening's restore
    // handles that, and the sweep keeps whatever a marker names.
    const bool pending = fs::exists(pending_copy_path(db));
    if (!marker && pending) ++orphans;
    (void)remove_backup_leftovers(db, settings.folder);
    if (marker) {
      EXPECT_EQ(fs::exists(pending_copy_path(db)), pending);
      EXPECT_TRUE(cancel_restore(db, settings));
    } else {
      EXPECT_FALSE(fs::exists(pending_copy_path(db)));
    }
  }
  RecordProperty("orphans", orphans);
}

}  // namespace backup_leftovers_test
}  // namespace velk::core::backup
