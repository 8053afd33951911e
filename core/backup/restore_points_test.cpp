// Restore points here and in the store, and examining one of them.
#include "core/backup/restore_points.hpp"

#include <gtest/gtest.h>

#include "core/backup/backup_testing.hpp"
#include "core/backup/offsite_copies.hpp"
#include "core/backup/take_snapshot.hpp"

namespace velk::core::backup {
namespace restore_points_test {

using testing::make_shop;
using testing::run_sql;
using testing::TestFolder;

struct Points : ::testing::Test {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  BackupSettings settings = default_backup_settings(db);
  std::shared_ptr<testing::MemoryStore> store = std::make_shared<testing::MemoryStore>();
  void SetUp() override { make_shop(db); }

  // A real snapshot of the database as it is now, renamed to the stamp.
  std::filesystem::path snapshot(const std::string& stamp) {
    auto outcome = take_snapshot(db, settings, {});
    EXPECT_TRUE(outcome);
    const auto& taken = std::get<snapshot_outcome::Taken>(outcome->kind);
    const std::filesystem::path named = settings.folder / ("Shop-" + stamp + ".vlk");
    std::filesystem::rename(taken.path, named);
    return named;
  }
};

std::vector<std::string> stamps(const RestorePoints& p) {
  std::vector<std::string> out;
  for (const RestorePoint& point : p.points) out.push_back(point.stamp);
  return out;
}

TEST_F(Points, LocalAndOffMachinePointsMeetByStampNewestFirst) {
  std::filesystem::create_directories(settings.folder);
  testing::write_file(settings.folder / "Shop-20261231-100000.vlk", "abcd");
  testing::write_file(settings.folder / "Shop-20270101-090000.vlk", "ab");
  testing::write_file(settings.folder / "Shop-20270101-090000-02.vlk", "ab");
  settings.store = store;
  settings.key_prefix = "shop/";
  const std::string id = live_database_id(db);
  store->put("shop/Shop-20261231-100000.vlk", 9, id);
  store->put("shop/Shop-20261230-100000.vlk", 7, id);
  store->put("shop/deeper/Shop-20261229-100000.vlk", 7);  // not directly under the prefix
  store->put("shop/Shopping-20261229-100000.vlk", 7);

  const RestorePoints points = restore_points_on(db, settings, "20270101-120000");
  EXPECT_EQ(stamps(points),
            (std::vector<std::string>{"20270101-090000-02", "20270101-090000", "20261231-100000", "20261230-100000"}));
  const RestorePoint& both = points.points[2];
  EXPECT_EQ(both.days_ago, 1);
  EXPECT_EQ(both.bytes, 4u);
  EXPECT_EQ(both.on_this_computer, settings.folder / "Shop-20261231-100000.vlk");
  EXPECT_EQ(both.off_machine, "shop/Shop-20261231-100000.vlk");
  EXPECT_EQ(points.points[3].on_this_computer, std::nullopt);
  EXPECT_EQ(points.points[3].bytes, 7u);
  EXPECT_EQ(points.points[0].at, points.points[1].at);
  EXPECT_EQ(points.off_machine, store->describe());
  EXPECT_EQ(points.off_machine_error, std::nullopt);

  store->fail_list = true;
  const RestorePoints failed = restore_points_on(db, settings, "garbage");
  EXPECT_EQ(failed.points.size(), 3u);
  EXPECT_EQ(failed.points[0].days_ago, 0);
  EXPECT_EQ(failed.off_machine_error, "AccessDenied");
  EXPECT_EQ(failed.off_machine, store->describe());
}

TEST_F(Points, TheCopiesHereAreListedWithoutAskingTheStoreAndTheStoresApart) {
  std::filesystem::create_directories(settings.folder);
  testing::write_file(settings.folder / "Shop-20261231-100000.vlk", "abcd");
  testing::write_file(settings.folder / "Shop-20270101-090000.vlk", "ab");
  settings.store = store;
  settings.key_prefix = "shop/";
  const std::string id = live_database_id(db);
  store->put("shop/Shop-20261231-100000.vlk", 9, id);
  store->put("shop/Shop-20261230-100000.vlk", 7, id);

  // The store is never asked: it may be slow, silent or refusing, and the copies here show all the same.
  for (const bool refusing : {false, true}) {
    store->fail_list = refusing;
    store->calls.clear();
    const RestorePoints here = local_restore_points(db, settings);
    EXPECT_EQ(stamps(here), (std::vector<std::string>{"20270101-090000", "20261231-100000"}));
    EXPECT_EQ(here.points[1].off_machine, std::nullopt);
    EXPECT_EQ(here.off_machine, store->describe()) << "the page knows there is a store to ask";
    EXPECT_EQ(here.off_machine_error, std::nullopt);
    EXPECT_TRUE(store->calls.empty());
  }

  store->fail_list = false;
  const RestorePoints there = offsite_restore_points_on(db, settings, "20270101-120000");
  EXPECT_EQ(stamps(there), (std::vector<std::string>{"20261231-100000", "20261230-100000"}));
  for (const RestorePoint& point : there.points) EXPECT_EQ(point.on_this_computer, std::nullopt);
  EXPECT_EQ(there.points[0].off_machine, "shop/Shop-20261231-100000.vlk");
  EXPECT_EQ(there.points[1].days_ago, 2);
  EXPECT_EQ(there.off_machine, store->describe());
  EXPECT_EQ(there.pending, std::nullopt);

  store->fail_list = true;
  const RestorePoints refused = offsite_restore_points_on(db, settings, "20270101-120000");
  EXPECT_TRUE(refused.points.empty());
  EXPECT_EQ(refused.off_machine_error, "AccessDenied");

  settings.store.reset();
  EXPECT_EQ(offsite_restore_points(db, settings), RestorePoints{});
  EXPECT_EQ(local_restore_points(db, settings).off_machine, std::nullopt);
}

TEST_F(Points, DayNumbersCountFrom1970) {
  EXPECT_EQ(day_number(1970, 1, 1), 0);
  EXPECT_EQ(day_number(2000, 3, 1), 11017);
  EXPECT_EQ(day_number(1969, 12, 31), -1);
  EXPECT_EQ(day_number(2027, 1, 1) - day_number(2026, 12, 31), 1);
}

TEST_F(Points, ExaminingWarnsOfNewerPointsAndLostRecords) {
  snapshot("20260101-100000");
  run_sql(db, "DELETE FROM t_customers WHERE \"_id\" = 3");
  snapshot("20260102-100000");
  run_sql(db, "INSERT INTO t_customers (\"_id\", name, visits) VALUES (7, 'Di', 2), (8, 'Ed', 2)");
  snapshot("20260103-100000");

  auto newest = examine_restore_point(db, settings, "20260103-100000");
  ASSERT_TRUE(newest) << backup_error_text(newest.error());
  EXPECT_TRUE(newest->warnings.empty());
  EXPECT_TRUE(newest->can_restore);
  EXPECT_EQ(newest->report.total_rows, 4);
  EXPECT_EQ(newest->report.database_name, "Shop");
  EXPECT_EQ(newest->report.tables, 1u);

  auto oldest = examine_restore_point(db, settings, "20260101-100000");
  ASSERT_TRUE(oldest);
  EXPECT_EQ(oldest->warnings,
            (std::vector<RestoreCheck>{restore_check::NotTheNewest{2}, restore_check::RowsLost{4, 3}}));

  auto missing = examine_restore_point(db, settings, "20250101-100000");
  ASSERT_FALSE(missing);
  EXPECT_EQ(backup_error_text(missing.error()), "there is no backup stamped 20250101-100000 to restore from");
}

TEST_F(Points, APointOnlyInTheBucketIsFetchedBesideTheOthers) {
  const std::filesystem::path local = snapshot("20260101-100000");
  settings.store = store;
  ASSERT_TRUE(
      std::holds_alternative<upload_outcome::Uploaded>(upload_snapshot(settings, local, "Shop", live_database_id(db))));
  std::filesystem::remove_all(settings.folder);

  auto examined = examine_restore_point(db, settings, "20260101-100000");
  ASSERT_TRUE(examined) << backup_error_text(examined.error());
  EXPECT_EQ(examined->file, settings.folder / "Shop-fetched-20260101-100000.vlk");
  ASSERT_FALSE(examined->warnings.empty());
  EXPECT_EQ(examined->warnings[0], RestoreCheck{restore_check::CameFromOffMachine{store->describe()}});
  EXPECT_TRUE(examined->can_restore);

  settings.store.reset();
  auto refused = examine_restore_point(db, settings, "20260101-100000");
  EXPECT_FALSE(refused);
}

// Two databases of one file name back up to one bucket with no prefix: the other's copies are no
// restore points of this one, nor is one that carries no tag (sent before copies were tagged, or
// copied in by hand) unless this database's own folder holds the same snapshot with its id; the
// others are listed apart (other_copies_test.cpp).
TEST_F(Points, AnotherDatabasesCopiesOfTheSameNameAreNoRestorePointsOfThisOne) {
  snapshot("20260101-100000");
  TestFolder elsewhere;
  const std::filesystem::path other = elsewhere / "Shop.vlk";
  make_shop(other);
  BackupSettings theirs = default_backup_settings(other);
  theirs.store = store;
  settings.store = store;
  auto their_snapshot = [&](const std::string& stamp) {
    auto outcome = take_snapshot(other, theirs, {});
    EXPECT_TRUE(outcome);
    const std::filesystem::path named = theirs.folder / ("Shop-" + stamp + ".vlk");
    std::filesystem::rename(std::get<snapshot_outcome::Taken>(outcome->kind).path, named);
    return named;
  };
  const std::string their_id = live_database_id(other);
  ASSERT_FALSE(their_id.empty());
  ASSERT_NE(their_id, live_database_id(db));
  ASSERT_TRUE(std::holds_alternative<upload_outcome::Uploaded>(
      upload_snapshot(theirs, their_snapshot("20260202-100000"), "Shop", their_id)));
  EXPECT_EQ(stamps(restore_points(db, settings)), (std::vector<std::string>{"20260101-100000"}));
  auto tagged = examine_restore_point(db, settings, "20260202-100000");
  EXPECT_FALSE(tagged);

  ASSERT_TRUE(std::holds_alternative<upload_outcome::Uploaded>(
      upload_snapshot(theirs, their_snapshot("20260203-100000"), "Shop", "")));
  auto untagged = examine_restore_point(db, settings, "20260203-100000");
  ASSERT_FALSE(untagged);
  EXPECT_EQ(backup_error_text(untagged.error()), "there is no backup stamped 20260203-100000 to restore from");
  // This database's own copy in the bucket is still one, tagged or not: its own folder holds the
  // same snapshot with its id.
  auto own = examine_restore_point(db, settings, "20260101-100000");
  EXPECT_TRUE(own) << (own ? "" : backup_error_text(own.error()));
  const std::filesystem::path mine = settings.folder / "Shop-20260101-100000.vlk";
  store->remove("Shop-20260101-100000.vlk").value();
  ASSERT_TRUE(store->upload("Shop-20260101-100000.vlk", mine, {}));
  std::filesystem::rename(mine, mine.string() + ".away");
  EXPECT_EQ(stamps(restore_points(db, settings)), std::vector<std::string>{});
  std::filesystem::rename(mine.string() + ".away", mine);
  EXPECT_EQ(stamps(restore_points(db, settings)), (std::vector<std::string>{"20260101-100000"}));
  EXPECT_EQ(restore_points(db, settings).points[0].off_machine, "Shop-20260101-100000.vlk");
}

TEST_F(Points, ACopyWithAForeignTriggerCannotBeRestored) {
  // A bucket others can write may hold a file that would run code of theirs in the live file.
  const std::filesystem::path local = snapshot("20260101-100000");
  testing::make_writable(local);
  run_sql(local, "CREATE TRIGGER _sys_spy AFTER UPDATE ON t_customers BEGIN DELETE FROM _sys_meta; END");
  auto examined = examine_restore_point(db, settings, "20260101-100000");
  ASSERT_TRUE(examined);
  EXPECT_FALSE(examined->can_restore);
  ASSERT_FALSE(examined->warnings.empty());
  EXPECT_TRUE(std::holds_alternative<restore_check::Damaged>(examined->warnings[0]));
}

TEST_F(Points, ADamagedFileExaminesAsAnErrorOrDamaged) {
  const std::filesystem::path local = snapshot("20260101-100000");
  // Overwrite the middle of the file: SQLite finds the damage.
  testing::make_writable(local);
  std::filesystem::resize_file(local, std::filesystem::file_size(local) / 2);
  auto examined = examine_restore_point(db, settings, "20260101-100000");
  if (examined) {
    EXPECT_FALSE(examined->can_restore);
  } else {
    EXPECT_TRUE(backup_error_text(examined.error()).starts_with("database: "));
  }
}

}  // namespace restore_points_test
}  // namespace velk::core::backup
