// The day the computer is gone: the database made again under the same name on a new computer, with
// the same bucket, still reaches every copy the old one left, in the bucket and in a backups folder
// carried across, listed apart from its own restore points and restored as a new file or into the
// new database while it is still empty, never over one that holds work.
#include <gtest/gtest.h>

#include <map>

#include "cloud/s3_store.hpp"
#include "cloud/s3_server_testing.hpp"
#include "core/backup/backup_status.hpp"
#include "core/backup/backup_testing.hpp"
#include "core/backup/offsite_copies.hpp"
#include "core/backup/other_copies.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/restore_points.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/integrity/fingerprint.hpp"
#include "core/db/files/open_database.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::cloud {
namespace lost_computer_test {

namespace b = core::backup;

// The records of every table, but for _sys_meta, where a restored file keeps its backup's stamps.
std::map<std::string, std::int64_t> records_in(const std::filesystem::path& file) {
  auto db = core::db::open_read_only(file);
  if (!db) return {};
  auto f = core::db::database_fingerprint(db->connection);
  if (!f) return {};
  auto counts = f->row_counts;
  counts.erase("_sys_meta");
  return counts;
}

std::vector<std::string> stamps_of(const b::RestorePoints& points) {
  std::vector<std::string> out;
  for (const b::RestorePoint& p : points.points) out.push_back(p.stamp);
  return out;
}

std::vector<std::string> stamps_of(const b::OtherCopies& copies) {
  std::vector<std::string> out;
  for (const b::OtherCopy& c : copies.copies) out.push_back(c.stamp);
  return out;
}

std::string said_key(const b::BackupError& error) { return error.said ? error.said->key : "no key: " + error.text; }

struct LostComputer : core::engine::LivedInFixture {
  testing::S3TestServer server{true};  // listings: see offsite_restore_test.cpp
  std::shared_ptr<const b::OffsiteStore> store;
  core::testing::TestFolder new_computer;
  std::filesystem::path old_db;
  b::BackupSettings old_settings;
  std::string old_id;
  std::map<std::string, std::int64_t> old_records;
  std::vector<std::string> working;

  void SetUp() override {
    LivedInFixture::SetUp();
    ASSERT_TRUE(server.port()) << "the S3 test server did not start: run tools/setup";
    store = new_s3_store(server.settings());
    old_db = engine->database.path;
    old_settings = b::default_backup_settings(old_db);
    old_settings.store = store;
    old_settings.computer = "old-laptop";
    old_id = b::live_database_id(old_db);
    ASSERT_FALSE(old_id.empty());
    working = core::engine::designs_at_work(*engine, lived);
    // Two snapshots of the lived-in database, sent as every automatic run sends them, each under a
    // stamp of its own long before today's.
    for (const char* stamp : {"20250101-100000", "20250102-100000"}) {
      b::BackupSettings here = old_settings;
      here.store.reset();
      auto taken = b::take_snapshot(old_db, here, {});
      ASSERT_TRUE(taken) << b::backup_error_text(taken.error());
      const std::filesystem::path named = old_settings.folder / (std::string("test-") + stamp + ".vlk");
      std::filesystem::rename(std::get<b::snapshot_outcome::Taken>(taken->kind).path, named);
      ASSERT_TRUE(
          std::holds_alternative<b::upload_outcome::Uploaded>(b::upload_snapshot(old_settings, named, "test", old_id)));
    }
    old_records = records_in(old_settings.folder / "test-20250102-100000.vlk");
    ASSERT_FALSE(old_records.empty());
  }

  // The database made again, same name, same bucket, on the new computer: its settings.
  b::BackupSettings settings_of(const std::filesystem::path& db, bool with_store = true) const {
    b::BackupSettings s = b::default_backup_settings(db);
    if (with_store) s.store = store;
    s.computer = "new-desk";
    return s;
  }

  // A new database of that name, still empty, with its own first copy sent, as the first
  // automatic run sends it.
  void make_again(const std::filesystem::path& db) {
    ASSERT_TRUE(core::db::create_database_file(db, "Test Base"));
    auto first = b::take_snapshot(db, settings_of(db), {});
    ASSERT_TRUE(first) << b::backup_error_text(first.error());
    const auto& taken = std::get<b::snapshot_outcome::Taken>(first->kind);
    ASSERT_TRUE(std::holds_alternative<b::upload_outcome::Uploaded>(taken.upload))
        << std::get<b::upload_outcome::Failed>(taken.upload).message;
  }

  // The lost computer takes its file and backups folder with it.
  void lose_the_old_computer() {
    engine.reset();
    std::filesystem::remove_all(old_settings.folder);
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(old_db.string() + end);
  }

  // The file holds the old database: its records, its id and designs that answer as before.
  void expect_the_old_database(const std::filesystem::path& file) {
    EXPECT_EQ(records_in(file), old_records);
    auto reopened = core::db::open_database_file(file, core::engine::rebuild_view_at_opening);
    ASSERT_TRUE(reopened) << reopened.error().text();
    auto restored = core::engine::new_engine(std::move(*reopened));
    EXPECT_EQ(core::engine::designs_at_work(*restored, lived), working);
  }
};

// The computer that made the copies sees them as its own restore points, as ever, and nothing apart.
TEST_F(LostComputer, TheComputerThatMadeThemSeesItsOwnCopiesOnAnOrdinaryDay) {
  const b::RestorePoints points = b::restore_points(old_db, old_settings);
  EXPECT_EQ(stamps_of(points), (std::vector<std::string>{"20250102-100000", "20250101-100000"}));
  for (const b::RestorePoint& p : points.points) {
    EXPECT_TRUE(p.on_this_computer) << p.stamp;
    EXPECT_EQ(p.off_machine, "test-" + p.stamp + ".vlk");
  }
  EXPECT_EQ(points.off_machine_error, std::nullopt);
  const b::OtherCopies apart = b::other_copies(old_db, old_settings);
  EXPECT_TRUE(apart.copies.empty());
  EXPECT_EQ(apart.off_machine_error, std::nullopt);
  EXPECT_FALSE(apart.this_one_empty);
  EXPECT_EQ(b::read_backup_status(old_db, old_settings).remote_snapshots, 2u);
  auto examined = b::examine_restore_point(old_db, old_settings, "20250101-100000");
  ASSERT_TRUE(examined) << b::backup_error_text(examined.error());
  EXPECT_TRUE(examined->can_restore);
}

TEST_F(LostComputer, TheOldCopiesAreListedApartAndRestoredAsANewFileOrIntoTheEmptyDatabase) {
  lose_the_old_computer();
  const std::filesystem::path db = new_computer / "test.vlk";
  make_again(db);
  const b::BackupSettings settings = settings_of(db);

  // Its restore points and its status are its own first copy alone.
  const b::RestorePoints own = b::offsite_restore_points(db, settings);
  ASSERT_EQ(own.points.size(), 1u);
  EXPECT_GT(own.points[0].stamp, std::string("20250102-100000"));
  EXPECT_EQ(b::read_backup_status(db, settings).remote_snapshots, 1u);

  // The old computer's copies are listed apart, with the computer and the time they came from.
  const b::OtherCopies apart = b::other_copies(db, settings);
  EXPECT_EQ(stamps_of(apart), (std::vector<std::string>{"20250102-100000", "20250101-100000"}));
  EXPECT_TRUE(apart.this_one_empty);
  for (const b::OtherCopy& c : apart.copies) {
    EXPECT_EQ(c.computer, "old-laptop");
    EXPECT_EQ(c.database_id, old_id);
    EXPECT_EQ(c.off_machine, "test-" + c.stamp + ".vlk");
    EXPECT_EQ(c.on_this_computer, std::nullopt);
  }
  const std::string newest = "test-20250102-100000.vlk";
  auto examined = b::examine_other_copy(db, settings, newest);
  ASSERT_TRUE(examined) << b::backup_error_text(examined.error());
  EXPECT_TRUE(examined->can_restore);
  EXPECT_EQ(examined->warnings.front(), b::RestoreCheck{b::restore_check::CameFromOffMachine{store->describe()}});
  EXPECT_EQ(examined->report.total_rows, b::examine_other_copy(db, settings, newest)->report.total_rows);
  EXPECT_EQ(said_key(b::examine_other_copy(db, settings, "test-20240101-100000.vlk").error()), "backup.noSuchCopy");

  // As a new database file: it is the old database, whose copies are its own restore points again.
  const std::filesystem::path again = new_computer / "Recovered" / "test.vlk";
  std::filesystem::create_directories(again.parent_path());
  auto written = b::restore_other_copy_as_new(db, settings, newest, again);
  ASSERT_TRUE(written) << b::backup_error_text(written.error());
  expect_the_old_database(again);
  // From a read-only copy, a database to work in.
  EXPECT_NE(std::filesystem::status(again).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
  EXPECT_EQ(b::live_database_id(again), old_id);
  b::BackupSettings recovered = settings_of(again);
  EXPECT_EQ(stamps_of(b::offsite_restore_points(again, recovered)),
            (std::vector<std::string>{"20250102-100000", "20250101-100000"}));
  // Never over a file that is there.
  const auto before = std::filesystem::file_size(again);
  auto over = b::restore_other_copy_as_new(db, settings, "test-20250101-100000.vlk", again);
  ASSERT_FALSE(over);
  EXPECT_EQ(said_key(over.error()), "backup.newFileThere");
  EXPECT_EQ(std::filesystem::file_size(again), before);

  // Over a database that holds work: refused, and nothing is staged.
  core::testing::TestFolder third;
  const std::filesystem::path busy = third / "test.vlk";
  core::testing::make_shop(busy);
  EXPECT_FALSE(b::other_copies(busy, settings_of(busy)).this_one_empty);
  auto refused = b::stage_other_copy(busy, settings_of(busy), newest);
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key(refused.error()), "backup.otherCopyOverWork");
  EXPECT_EQ(b::read_restore_marker(busy), std::nullopt);
  EXPECT_EQ(records_in(busy).at("t_customers"), 3);

  // Into the database still empty: staged, and put in place at the next opening.
  auto staged = b::stage_other_copy(db, settings, newest);
  ASSERT_TRUE(staged) << b::backup_error_text(staged.error());
  auto done = b::complete_pending_restore(db);
  ASSERT_TRUE(done) << b::backup_error_text(done.error());
  ASSERT_TRUE(done->has_value());
  EXPECT_TRUE((*done)->other_database);
  expect_the_old_database(db);
}

// The old backups folder carried across beside the database made again: its points are no restore
// points of the new database, yet are listed apart, one with its copy in the bucket as one copy.
TEST_F(LostComputer, ACarriedBackupsFolderIsListedApartAndRestoredTheSameWay) {
  const std::filesystem::path carried = new_computer / "test Backups";
  std::filesystem::copy(old_settings.folder, carried, std::filesystem::copy_options::recursive);
  lose_the_old_computer();
  const std::filesystem::path db = new_computer / "test.vlk";
  make_again(db);

  for (const bool with_store : {false, true}) {
    SCOPED_TRACE(with_store ? "with the bucket" : "without a bucket");
    const b::BackupSettings settings = settings_of(db, with_store);
    const b::RestorePoints own = b::restore_points(db, settings);
    ASSERT_EQ(own.points.size(), 1u);
    EXPECT_GT(own.points[0].stamp, std::string("20250102-100000"));
    const b::BackupStatus status = b::read_backup_status(db, settings);
    EXPECT_EQ(status.snapshots, 1u);
    EXPECT_EQ(status.remote_snapshots, with_store ? 1u : 0u);
    auto refused = b::examine_restore_point(db, settings, "20250101-100000");
    ASSERT_FALSE(refused);

    const b::OtherCopies apart = b::other_copies(db, settings);
    EXPECT_EQ(stamps_of(apart), (std::vector<std::string>{"20250102-100000", "20250101-100000"}));
    for (const b::OtherCopy& c : apart.copies) {
      EXPECT_EQ(c.on_this_computer, carried / ("test-" + c.stamp + ".vlk"));
      EXPECT_EQ(c.database_id, old_id);
      EXPECT_EQ(c.off_machine, with_store ? std::optional<std::string>("test-" + c.stamp + ".vlk") : std::nullopt);
      EXPECT_EQ(c.computer, with_store ? std::optional<std::string>("old-laptop") : std::nullopt);
    }
    const std::string copy = (carried / "test-20250101-100000.vlk").string();
    auto examined = b::examine_other_copy(db, settings, copy);
    ASSERT_TRUE(examined) << b::backup_error_text(examined.error());
    EXPECT_TRUE(examined->warnings.empty());  // read where it lies, nothing fetched
    const std::filesystem::path again = new_computer / (with_store ? "from the bucket.vlk" : "from the folder.vlk");
    auto written = b::restore_other_copy_as_new(db, settings, copy, again);
    ASSERT_TRUE(written) << b::backup_error_text(written.error());
    EXPECT_EQ(records_in(again), records_in(carried / "test-20250101-100000.vlk"));
  }
  const b::BackupSettings settings = settings_of(db, false);
  auto staged = b::stage_other_copy(db, settings, (carried / "test-20250102-100000.vlk").string());
  ASSERT_TRUE(staged) << b::backup_error_text(staged.error());
  ASSERT_TRUE(b::complete_pending_restore(db));
  expect_the_old_database(db);
  // Once it holds work, another copy is not put over it.
  auto refused = b::stage_other_copy(db, settings, (carried / "test-20250101-100000.vlk").string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key(refused.error()), "backup.otherCopyOverWork");

  // The new database's own backups are thinned as ever; the carried ones neither fill its quota
  // nor are thinned with them.
  b::BackupSettings thin = settings;
  thin.keep_recent = 1;
  thin.keep_days = 1;
  for (int run = 0; run < 2; ++run) ASSERT_TRUE(b::take_snapshot(db, thin, {}));
  const std::vector<b::Snapshot> left = b::list_snapshots(carried, "test");
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].stamp, "20250101-100000");
  EXPECT_EQ(left[1].stamp, "20250102-100000");
  EXPECT_EQ(b::restore_points(db, thin).points.size(), 1u);
}

}  // namespace lost_computer_test
}  // namespace velk::cloud
