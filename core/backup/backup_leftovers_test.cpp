// What killed staging and snapshot runs leave is removed at the next opening, by its exact names.
#include "core/backup/backup_leftovers.hpp"

#include <gtest/gtest.h>

#include "core/backup/backup_testing.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/stage_restore.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/files/carry_identity.hpp"
#include "core/db/files/kill_child_testing.hpp"

namespace velk::core::backup {
namespace backup_leftovers_test {

namespace fs = std::filesystem;
using testing::make_shop;
using testing::TestFolder;
using testing::write_file;

TEST(BackupLeftovers, OnlyAMarkerlessPendingCopyAndUnfinishedCopiesWithTheirSideFilesGo) {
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
      {"Shop-20240101-090000.vlk.unfinished", true},
      {"Shop-20240102-090000Z-03.vlk.unfinished", true},
      // A finished snapshot, and names a run never writes.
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
  EXPECT_EQ(removed.size(), 6u);
  EXPECT_TRUE(fs::exists(db));
}

// An unfinished copy is told by the id it holds: this database's goes, as does one whose id cannot
// be read (cut before it held one), while one of another database of the same stem (Shop.db beside
// Shop.vlk, sharing "Shop Backups") stays with its journal, since its own window may be making it.
TEST(BackupLeftovers, AnUnfinishedCopyOfAnotherDatabaseOfTheStemStays) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  const fs::path other = folder / "Shop.db";
  make_shop(db);
  make_shop(other);
  const fs::path backups = backup_folder_for(db);
  const auto copy_of = [&](const fs::path& source, const std::string& stamp) {
    auto opened = open_database_file(
        source, [](const Database&, std::string_view) -> velk::Expected<void, CoreError> { return {}; });
    EXPECT_TRUE(opened);
    const fs::path target = backups / ("Shop-" + stamp + ".vlk");
    EXPECT_TRUE(copy_database(*opened, target));
    return unfinished_copy_path(target);
  };
  const fs::path own = copy_of(db, "20240101-090000Z");
  const fs::path theirs = copy_of(other, "20240101-100000Z");
  const fs::path cut = backups / "Shop-20240101-110000Z.vlk.unfinished";
  write_file(cut, "");
  for (const fs::path& copy : {own, theirs, cut}) write_file(copy.string() + "-journal", "");
  const std::string id = db::read_file_database_id(db).value_or("");
  ASSERT_FALSE(id.empty());

  (void)remove_backup_leftovers(db, backups, id);
  EXPECT_FALSE(fs::exists(own));
  EXPECT_FALSE(fs::exists(own.string() + "-journal"));
  EXPECT_FALSE(fs::exists(cut));
  EXPECT_TRUE(fs::exists(theirs));
  EXPECT_TRUE(fs::exists(theirs.string() + "-journal"));
}

// Real kills of snapshot runs: whatever moment the kill lands, the sweep leaves nothing unfinished in
// the folder and every finished snapshot whole and read-only.
TEST(BackupLeftovers, AKilledSnapshotRunLeavesNothingUnfinishedAfterTheSweep) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  make_shop(db);
  BackupSettings settings = default_backup_settings(db);
  const std::string id = db::read_file_database_id(db).value_or("");
  int left = 0;
  for (const double fraction : testing::kill_fractions) {
    testing::run_and_kill(fraction, [&](const auto& report) {
      for (;;) {
        (void)take_snapshot(db, settings, {});
        report();
      }
    });
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(settings.folder, ec))
      left += entry.path().filename().string().find(".unfinished") != std::string::npos;
    (void)remove_backup_leftovers(db, settings.folder, id);
    for (const auto& entry : fs::directory_iterator(settings.folder, ec))
      EXPECT_EQ(entry.path().filename().string().find(".unfinished"), std::string::npos) << entry.path();
    for (const Snapshot& s : list_snapshots(settings.folder, "Shop")) {
      auto copy = open_read_only(s.name);
      ASSERT_TRUE(copy) << s.name;
      EXPECT_EQ(count_all_records(copy->connection).value_or(-1), 3) << s.name;
      EXPECT_EQ(fs::status(s.name).permissions() & fs::perms::all & ~fs::perms::owner_read & ~fs::perms::group_read &
                    ~fs::perms::others_read,
                fs::perms::none)
          << s.name;
    }
  }
  RecordProperty("unfinished_before_the_sweep", left);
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
