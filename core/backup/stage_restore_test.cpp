// Staging, cancelling and completing a restore on real files.
#include "core/backup/stage_restore.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/backup/backup_testing.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/places/read_only_place.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/kill_child_testing.hpp"

namespace velk::core::backup {
namespace stage_restore_test {

using testing::make_shop;
using testing::run_sql;
using testing::TestFolder;

struct Staging : ::testing::Test {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  BackupSettings settings = default_backup_settings(db);
  std::string stamp;
  void SetUp() override {
    make_shop(db);
    auto outcome = take_snapshot(db, settings, {});
    ASSERT_TRUE(outcome);
    const auto& taken = std::get<snapshot_outcome::Taken>(outcome->kind);
    stamp = list_snapshots(settings.folder, "Shop").back().stamp;
    (void)taken;
  }
  std::int64_t records(const std::filesystem::path& file) {
    auto opened = open_read_only(file);
    EXPECT_TRUE(opened);
    return opened ? count_all_records(opened->connection).value_or(-1) : -1;
  }
};

TEST_F(Staging, StagingWritesThePendingCopyAndTheMarkerBesideTheDatabase) {
  testing::write_file(replaced_copy_path(db, 1000), "taken");
  auto staged = stage_restore(db, settings, stamp, [] { return std::int64_t{1000}; });
  ASSERT_TRUE(staged) << backup_error_text(staged.error());
  EXPECT_EQ(staged->pending, folder / "Shop.vlk.restore-pending");
  EXPECT_EQ(staged->replaced, folder / "Shop.vlk.replaced-1001.vlk");
  EXPECT_EQ(staged->source, settings.folder / ("Shop-" + stamp + ".vlk"));
  EXPECT_EQ(staged->staged_at.size(), 19u);
  EXPECT_EQ(read_restore_marker(db), *staged);
  EXPECT_TRUE(std::filesystem::exists(staged->pending));

  ASSERT_TRUE(cancel_restore(db, settings));
  EXPECT_FALSE(std::filesystem::exists(staged->pending));
  EXPECT_FALSE(read_restore_marker(db));
  EXPECT_TRUE(cancel_restore(db, settings));  // nothing staged: still fine
}

TEST_F(Staging, ADamagedPointIsRefusedBeforeAnyFileIsTouched) {
  const std::filesystem::path local = settings.folder / ("Shop-" + stamp + ".vlk");
  testing::make_writable(local);
  run_sql(local, "CREATE TRIGGER _sys_spy AFTER UPDATE ON t_customers BEGIN DELETE FROM _sys_meta; END");
  auto staged = stage_restore(db, settings, stamp);
  ASSERT_FALSE(staged);
  EXPECT_EQ(backup_error_text(staged.error()),
            "the backup from " + stamp + " is damaged and was not restored. Nothing has been changed.");
  EXPECT_FALSE(std::filesystem::exists(pending_copy_path(db)));
  EXPECT_FALSE(std::filesystem::exists(restore_marker_path(db)));
}

TEST_F(Staging, OpeningAfterStagingPutsTheSnapshotInPlaceAndKeepsTheFormerFile) {
  auto staged = stage_restore(db, settings, stamp);
  ASSERT_TRUE(staged);
  run_sql(db, "DELETE FROM t_customers");
  testing::write_file(folder / "Shop.vlk-wal", "");
  testing::write_file(folder / "Shop.vlk-shm", "");
  auto done = complete_pending_restore(db);
  ASSERT_TRUE(done) << backup_error_text(done.error());
  ASSERT_TRUE(*done);
  EXPECT_EQ((*done)->restored_from, staged->source);
  EXPECT_EQ((*done)->previous_database, staged->replaced);
  EXPECT_EQ(records(db), 3);
  EXPECT_EQ(records(staged->replaced), 0);
  EXPECT_TRUE(std::filesystem::exists(staged->replaced.string() + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(restore_marker_path(db)));
  EXPECT_TRUE(is_replaced_copy(staged->replaced));
}

// A snapshot is read-only on the disk; the file a restore puts in the database's place is one to work
// in, with the mode the database had (here one shared with its group).
TEST_F(Staging, ARestoreFromAReadOnlySnapshotGivesADatabaseToWorkIn) {
  namespace fs = std::filesystem;
  const fs::path point = settings.folder / ("Shop-" + stamp + ".vlk");
  EXPECT_EQ(
      fs::status(point).permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
      fs::perms::none);
  const fs::perms shared =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
  fs::permissions(db, shared);
  auto staged = stage_restore(db, settings, stamp);
  ASSERT_TRUE(staged) << backup_error_text(staged.error());
  EXPECT_EQ(fs::status(staged->pending).permissions() & fs::perms::all, shared);
  run_sql(db, "DELETE FROM t_customers");
  auto done = complete_pending_restore(db);
  ASSERT_TRUE(done) << backup_error_text(done.error());
  EXPECT_EQ(fs::status(db).permissions() & fs::perms::all, shared);
  EXPECT_FALSE(db::is_read_only_place(db));
  run_sql(db, "INSERT INTO t_customers (\"_id\", name, visits) VALUES (4, 'Di', 2)");
  EXPECT_EQ(records(db), 4);
  // The point itself is as it was: read-only, and still a point to restore from.
  EXPECT_EQ(fs::status(point).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(records(point), 3);
}

// The marker names its files relative to the database: a copy of the whole folder, opened, finishes
// its own restore from its own staged copy and leaves the original folder as it was; a marker
// written with whole paths (as older ones were) is read the same way.
TEST_F(Staging, ACopyOfTheFolderFinishesItsOwnRestoreAndLeavesTheOriginalAlone) {
  auto staged = stage_restore(db, settings, stamp);
  ASSERT_TRUE(staged);
  std::ifstream in(restore_marker_path(db), std::ios::binary);
  const std::string marker((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(marker.find(folder.path().string()), std::string::npos) << marker;
  for (const bool whole_paths : {false, true}) {
    SCOPED_TRACE(whole_paths);
    TestFolder elsewhere;
    const std::filesystem::path copied = elsewhere / "Office";
    std::filesystem::copy(folder.path(), copied, std::filesystem::copy_options::recursive);
    if (whole_paths)
      testing::write_file(restore_marker_path(copied / "Shop.vlk"), [&] {
        std::string text;
        EXPECT_TRUE(json::write_indented_text(*staged, text));
        return text;
      }());
    run_sql(copied / "Shop.vlk", "DELETE FROM t_customers");
    auto read = read_restore_marker(copied / "Shop.vlk");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pending, copied / "Shop.vlk.restore-pending");
    EXPECT_EQ(read->replaced.parent_path(), copied);
    auto done = complete_pending_restore(copied / "Shop.vlk");
    ASSERT_TRUE(done) << backup_error_text(done.error());
    EXPECT_EQ(records(copied / "Shop.vlk"), 3);
    EXPECT_EQ(records((*done)->previous_database.value()), 0);
    EXPECT_EQ((*done)->previous_database->parent_path(), copied);
  }
  // The original folder still holds its own staged restore, untouched.
  EXPECT_TRUE(std::filesystem::exists(staged->pending));
  EXPECT_FALSE(std::filesystem::exists(staged->replaced));
  EXPECT_EQ(read_restore_marker(db), std::optional(*staged));
}

TEST_F(Staging, ACompanionThatCannotBeMovedStopsTheCompletionAndKeepsTheMarker) {
  auto staged = stage_restore(db, settings, stamp);
  ASSERT_TRUE(staged);
  testing::write_file(folder / "Shop.vlk-wal", "log");
  // A folder in the companion's place, with something in it, refuses the rename.
  std::filesystem::create_directories(staged->replaced.string() + "-wal/inside");
  auto done = complete_pending_restore(db);
  ASSERT_FALSE(done);
  EXPECT_TRUE(backup_error_text(done.error()).starts_with("io: "));
  EXPECT_TRUE(read_restore_marker(db));
  EXPECT_TRUE(std::filesystem::exists(staged->pending));
  EXPECT_TRUE(std::filesystem::exists(folder / "Shop.vlk-wal"));
  EXPECT_EQ(records(db), 3);
  EXPECT_FALSE(std::filesystem::exists(staged->replaced));
}

TEST_F(Staging, AStagedCopyThatIsNoSoundDatabaseIsAbandoned) {
  auto staged = stage_restore(db, settings, stamp);
  ASSERT_TRUE(staged);
  testing::write_file(staged->pending, "not a database at all, only text of the same length or so");
  auto done = complete_pending_restore(db);
  ASSERT_FALSE(done);
  EXPECT_EQ(backup_error_text(done.error()),
            "the restore could not be completed and " + db.string() + " has been left as it was");
  EXPECT_EQ(records(db), 3);
  EXPECT_FALSE(read_restore_marker(db));
  EXPECT_FALSE(std::filesystem::exists(staged->replaced));
}

// Staging and completing killed at any moment leave the database whole: the next opening finds
// either the file as it was or the restored one, and never a marker over a half-written copy.
TEST_F(Staging, AKilledStagingOrCompletionLeavesAWholeDatabase) {
  run_sql(db, "DELETE FROM t_customers");
  for (const double fraction : testing::kill_fractions) {
    testing::run_and_kill(fraction, [&](const auto& report) {
      for (;;) {
        (void)stage_restore(db, settings, stamp);
        report();
        (void)complete_pending_restore(db);
        report();
      }
    });
    // A copy cut short under an older marker is abandoned, the database left as it was.
    auto resumed = complete_pending_restore(db);
    if (!resumed) {
      EXPECT_TRUE(backup_error_text(resumed.error()).ends_with("has been left as it was"));
    }
    const std::int64_t now = records(db);
    EXPECT_TRUE(now == 0 || now == 3) << now;
    EXPECT_FALSE(read_restore_marker(db));
  }
}

TEST(ReplacedCopies, OnlyTheNamesStagingWritesCount) {
  struct Case {
    const char* name;
    bool replaced;
  };
  for (const Case& c :
       {Case{"Shop.vlk.replaced-17.vlk", true}, Case{"Shop.vlk.replaced-.vlk", false},
        Case{"Shop.vlk.replaced-01.vlk", false}, Case{"Shop.vlk.replaced-x.vlk", false}, Case{".replaced-1.vlk", false},
        Case{"Shop.vlk.restore-pending", false}, Case{"Shop.vlk.replaced-99999999999999999999999.vlk", false}}) {
    EXPECT_EQ(is_replaced_copy(std::filesystem::path("/data") / c.name), c.replaced) << c.name;
  }
}

}  // namespace stage_restore_test
}  // namespace velk::core::backup
