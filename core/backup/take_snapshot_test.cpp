// Snapshot runs on real files: naming, unchanged databases, checks of the copy and crashes.
#include "core/backup/take_snapshot.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include "core/backup/backup_status.hpp"
#include "core/backup/backup_testing.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/backup/snapshot_stamp.hpp"
#include "core/db/integrity/fingerprint_json.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/kill_child_testing.hpp"

namespace velk::core::backup {
namespace take_snapshot_test {

using testing::make_shop;
using testing::run_sql;
using testing::TestFolder;

struct Snapshots : ::testing::Test {
  TestFolder folder;
  std::filesystem::path db = folder / "Shop.vlk";
  BackupSettings settings = default_backup_settings(db);
  void SetUp() override { make_shop(db); }

  SnapshotOutcome run(const LastSnapshot& last = {}, const Connection* watching = nullptr) {
    auto outcome = take_snapshot(db, settings, last, watching);
    EXPECT_TRUE(outcome) << (outcome ? "" : backup_error_text(outcome.error()));
    return outcome ? std::move(*outcome) : SnapshotOutcome{};
  }
  Connection watcher() {
    auto c = Connection::open(db.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    EXPECT_TRUE(c);
    return std::move(*c);
  }
};

TEST_F(Snapshots, ATakenSnapshotIsNamedStampedAndCarriesWhereItCameFrom) {
  const SnapshotOutcome outcome = run();
  const auto* taken = std::get_if<snapshot_outcome::Taken>(&outcome.kind);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(settings.folder, folder / "Shop Backups");
  EXPECT_EQ(taken->path.parent_path(), settings.folder);
  EXPECT_TRUE(std::holds_alternative<upload_outcome::NotConfigured>(taken->upload));
  const auto listed = list_snapshots(settings.folder, "Shop");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, taken->path.string());

  auto copy = open_read_only(taken->path);
  ASSERT_TRUE(copy);
  EXPECT_EQ(meta_value(copy->connection, "backup_source").value(), db.string());
  EXPECT_EQ(meta_value(copy->connection, "backup_taken_at").value()->size(), 19u);
  auto recorded =
      json::from_text<Fingerprint>(meta_value(copy->connection, "backup_source_fingerprint").value().value());
  ASSERT_TRUE(recorded);
  EXPECT_EQ(*recorded, *outcome.fingerprint);
  EXPECT_EQ(count_all_records(copy->connection).value(), 3);
}

// A finished snapshot is read-only on the disk, and everything that reads it, lists it or thins the
// copies works on it as before.
TEST_F(Snapshots, AFinishedSnapshotIsReadOnlyAndRetentionStillPrunesIt) {
  namespace fs = std::filesystem;
  const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const SnapshotOutcome first = run();
  const auto* taken = std::get_if<snapshot_outcome::Taken>(&first.kind);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(fs::status(taken->path).permissions() & writable, fs::perms::none);
  EXPECT_NE(fs::status(taken->path).permissions() & fs::perms::owner_read, fs::perms::none);
  EXPECT_EQ(verify_snapshot(taken->path), std::nullopt);
  const fs::path oldest = taken->path;

  run_sql(db, "INSERT INTO t_customers (\"_id\", name, visits) VALUES (4, 'Di', 2)");
  const SnapshotOutcome second = run();
  ASSERT_TRUE(std::holds_alternative<snapshot_outcome::Taken>(second.kind));
  auto pruned = prune_snapshots(settings.folder, "Shop", 1, 0);
  ASSERT_TRUE(pruned) << backup_error_text(pruned.error());
  EXPECT_EQ(*pruned, std::vector<fs::path>{oldest});
  EXPECT_FALSE(fs::exists(oldest));
  ASSERT_EQ(list_snapshots(settings.folder, "Shop").size(), 1u);
}

// Each snapshot is one file in the rollback journal's mode, so reading it afterwards, as the status,
// the restore list and the next run do with read-only connections, leaves nothing beside it.
TEST_F(Snapshots, ASnapshotIsOneStandaloneFileThatItsReadingsLeaveAlone) {
  run();
  run_sql(db, "INSERT INTO t_customers (name, visits) VALUES ('Dee', 2)");
  run();
  ASSERT_TRUE(latest_snapshot_fingerprint(db, settings).has_value());
  EXPECT_EQ(read_backup_status(db, settings).snapshots, 2u);
  std::vector<std::string> names;
  for (const Snapshot& s : list_snapshots(settings.folder, "Shop")) {
    ASSERT_TRUE(read_snapshot_info(s.name));
    std::ifstream in(s.name, std::ios::binary);
    std::string header(20, '\0');
    in.read(header.data(), 20);
    // Bytes 18 and 19 of the header are the write and read versions: 1 for the rollback journal,
    // 2 for the write-ahead log.
    EXPECT_EQ(header.substr(18, 2), std::string("\x01\x01", 2)) << s.name;
  }
  for (const auto& entry : std::filesystem::directory_iterator(settings.folder)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names.size(), 2u);
  for (const std::string& name : names) EXPECT_TRUE(name.ends_with(".vlk")) << name;
}

TEST_F(Snapshots, AnUnchangedDatabaseIsNotCopiedAgain) {
  Connection watching = watcher();
  const SnapshotOutcome first = run({}, &watching);
  ASSERT_TRUE(std::holds_alternative<snapshot_outcome::Taken>(first.kind));
  const LastSnapshot last{first.fingerprint, first.data_version};
  const SnapshotOutcome second = run(last, &watching);
  EXPECT_TRUE(std::holds_alternative<snapshot_outcome::Unchanged>(second.kind));
  EXPECT_EQ(list_snapshots(settings.folder, "Shop").size(), 1u);
  // Without a watching connection the fingerprint alone decides.
  EXPECT_TRUE(std::holds_alternative<snapshot_outcome::Unchanged>(run({first.fingerprint, std::nullopt}).kind));
}

TEST_F(Snapshots, AnEditOfATextIsAChangeThoughTheFingerprintMissesIt) {
  Connection watching = watcher();
  const SnapshotOutcome first = run({}, &watching);
  run_sql(db, "UPDATE t_customers SET name = 'Anne' WHERE \"_id\" = 1");
  const SnapshotOutcome second = run({first.fingerprint, first.data_version}, &watching);
  EXPECT_EQ(second.fingerprint, first.fingerprint);
  EXPECT_TRUE(std::holds_alternative<snapshot_outcome::Taken>(second.kind));
  EXPECT_EQ(list_snapshots(settings.folder, "Shop").size(), 2u);
}

TEST_F(Snapshots, AnOverflowingSumStillGetsItsCopy) {
  run_sql(db, "UPDATE t_customers SET visits = 9223372036854775807");
  const SnapshotOutcome outcome = run();
  EXPECT_TRUE(std::holds_alternative<snapshot_outcome::Taken>(outcome.kind));
}

TEST_F(Snapshots, TheNinetyNinthNameOfOneSecondIsTheLast) {
  // Every name of the run's second is taken ahead of it.
  const std::string stamp = "20260101-120000";
  std::filesystem::create_directories(settings.folder);
  testing::write_file(settings.folder / snapshot_file_name("Shop", stamp), "x");
  for (unsigned n = 2; n <= 99; ++n)
    testing::write_file(settings.folder / numbered_snapshot_file_name("Shop", stamp, n), "x");
  const std::size_t before = list_snapshots(settings.folder, "Shop").size();
  auto outcome = take_snapshot(db, settings, {}, nullptr, [&](const Connection&) { return stamp; });
  ASSERT_TRUE(outcome) << backup_error_text(outcome.error());
  const auto* not_kept = std::get_if<snapshot_outcome::NotKept>(&outcome->kind);
  ASSERT_NE(not_kept, nullptr);
  EXPECT_EQ(not_kept->message, "there are already 99 snapshots stamped " + stamp +
                                   "; the backup folder is being written to far faster than it can be named");
  EXPECT_EQ(list_snapshots(settings.folder, "Shop").size(), before);
}

TEST_F(Snapshots, TheStampComesFromTheLocalClockOfTheDatabase) {
  const SnapshotOutcome outcome = run();
  const auto* taken = std::get_if<snapshot_outcome::Taken>(&outcome.kind);
  ASSERT_NE(taken, nullptr);
  const std::string name = taken->path.filename().string();
  ASSERT_TRUE(name.starts_with("Shop-") && name.ends_with(".vlk")) << name;
  EXPECT_TRUE(is_snapshot_stamp(name.substr(5, name.size() - 9))) << name;
}

TEST_F(Snapshots, ACopyIsNeverWrittenOverAnExistingFile) {
  auto source = open_read_only(db);
  ASSERT_TRUE(source);
  const std::filesystem::path target = folder / "taken.vlk";
  testing::write_file(target, "mine");
  auto copied = copy_database(*source, target);
  ASSERT_FALSE(copied);
  EXPECT_EQ(backup_error_text(copied.error()),
            target.string() + " already exists; choose another name rather than writing over a backup");
}

// The fingerprint a copy records is the one its content has, whenever the run read the database:
// a reading from before a record was added, or one that no commit since vouches for, gives way to
// the copy's own, so the next run never takes the copy for the database as it now is.
TEST_F(Snapshots, ACopyRecordsTheFingerprintOfWhatItHolds) {
  const auto recorded = [&](const std::filesystem::path& target) -> std::optional<std::string> {
    auto copy = open_read_only(unfinished_copy_path(target));
    if (!copy) return std::string("(no copy)");
    auto value = meta_value(copy->connection, "backup_source_fingerprint");
    return value ? *value : std::optional<std::string>("(unreadable)");
  };
  auto source = open_read_only(db);
  ASSERT_TRUE(source);
  auto before = database_fingerprint(source->connection);
  ASSERT_TRUE(before);
  auto same = copy_database(*source, folder / "same.vlk", SourceReading{*before, std::nullopt});
  ASSERT_TRUE(same);
  EXPECT_EQ(recorded(folder / "same.vlk"), json::to_text(*before));
  EXPECT_EQ(same->fingerprint, *before);
  EXPECT_FALSE(same->note);

  // The run read the database before a record was added; the copy holds the record.
  Fingerprint read_earlier = *before;
  read_earlier.row_counts["t_customers"] -= 1;
  auto changed = copy_database(*source, folder / "changed.vlk", SourceReading{read_earlier, std::nullopt});
  ASSERT_TRUE(changed);
  EXPECT_EQ(recorded(folder / "changed.vlk"), json::to_text(*before));
  EXPECT_FALSE(changed->note);

  // With the data version read before the fingerprint, nothing committed since lets the reading
  // stand, and after a commit by another connection the copy is read instead. The run reads the
  // database on a connection of its own that sees the others' commits, as this one does.
  auto live =
      open_database_file(db, [](const Database&, std::string_view) -> velk::Expected<void, CoreError> { return {}; });
  ASSERT_TRUE(live);
  auto version = data_version(live->connection);
  auto now = database_fingerprint(live->connection);
  ASSERT_TRUE(version && now);
  auto standing = copy_database(*live, folder / "standing.vlk", SourceReading{*now, version});
  ASSERT_TRUE(standing);
  EXPECT_EQ(recorded(folder / "standing.vlk"), json::to_text(*now));
  run_sql(db, "INSERT INTO t_customers (\"_id\", name, visits) VALUES (90, 'Late', 1)");
  auto late = copy_database(*live, folder / "late.vlk", SourceReading{*now, version});
  ASSERT_TRUE(late);
  auto with_late = database_fingerprint(live->connection);
  ASSERT_TRUE(with_late);
  EXPECT_NE(*with_late, *now);
  EXPECT_EQ(recorded(folder / "late.vlk"), json::to_text(*with_late));
  EXPECT_FALSE(late->note);
}

// The reading beside the copy runs on a connection of its own and may come after it: a commit that
// lands once the copy is made and before the reading gives a reading the copy does not hold. The
// copy records its own, and the next start, which knows the last snapshot by that alone, takes a
// snapshot of the commit.
TEST_F(Snapshots, ACommitBetweenTheCopyAndTheReadingBesideIsSnapshottedAtTheNextStart) {
  auto live =
      open_database_file(db, [](const Database&, std::string_view) -> velk::Expected<void, CoreError> { return {}; });
  ASSERT_TRUE(live);
  const auto version = data_version(live->connection);
  ASSERT_TRUE(version);
  auto held = database_fingerprint(live->connection);
  ASSERT_TRUE(held);
  std::optional<Fingerprint> read_beside;
  const std::filesystem::path target = settings.folder / snapshot_file_name("Shop", "20260101-120000");
  auto copied = copy_database_read_beside(*live, target, [&]() -> std::optional<SourceReading> {
    run_sql(db, "INSERT INTO t_customers (\"_id\", name, visits) VALUES (91, 'After the copy', 1)");
    auto reader = open_read_only(db);
    if (!reader) return std::nullopt;
    auto fingerprint = database_fingerprint(reader->connection);
    if (!fingerprint) return std::nullopt;
    read_beside = *fingerprint;
    return SourceReading{*fingerprint, version};
  });
  ASSERT_TRUE(copied) << backup_error_text(copied.error());
  ASSERT_TRUE(read_beside);
  ASSERT_NE(*read_beside, *held) << "the commit landed before the copy";
  EXPECT_EQ(copied->fingerprint, *held);
  // Kept as a run keeps it, under its snapshot name.
  std::filesystem::rename(unfinished_copy_path(target), target);
  {
    auto copy = open_read_only(target);
    ASSERT_TRUE(copy);
    EXPECT_EQ(count_all_records(copy->connection).value(), 3);
    EXPECT_EQ(meta_value(copy->connection, "backup_source_fingerprint").value(), json::to_text(*held));
  }

  const LastSnapshot at_start{latest_snapshot_fingerprint(db, settings), std::nullopt};
  ASSERT_EQ(at_start.fingerprint, *held);
  const SnapshotOutcome next = run(at_start);
  const auto* taken = std::get_if<snapshot_outcome::Taken>(&next.kind);
  ASSERT_NE(taken, nullptr) << "the commit after the copy has no snapshot";
  auto copy = open_read_only(taken->path);
  ASSERT_TRUE(copy);
  EXPECT_EQ(count_all_records(copy->connection).value(), 4);
  // With nothing committed since, the start after that finds the database backed up.
  EXPECT_TRUE(std::holds_alternative<snapshot_outcome::Unchanged>(
      run({latest_snapshot_fingerprint(db, settings), std::nullopt}).kind));
}

// Whether the fingerprint is read beside the copy (no last fingerprint, or a data version that
// moved since it) or before it (the fingerprint alone may find the database unchanged), the copy
// records the fingerprint the database has, and the run hands back the same.
TEST_F(Snapshots, EveryRoadOfARunRecordsTheFingerprintTheDatabaseHas) {
  Connection watching = watcher();
  struct Road {
    const char* what;
    std::function<LastSnapshot(const SnapshotOutcome& earlier)> last;
    bool watched;
  };
  const std::vector<Road> roads{
      {"the first run", [](const SnapshotOutcome&) { return LastSnapshot{}; }, true},
      {"a change the data version shows",
       [](const SnapshotOutcome& earlier) { return LastSnapshot{earlier.fingerprint, earlier.data_version}; }, true},
      {"a change only the fingerprint shows",
       [](const SnapshotOutcome& earlier) { return LastSnapshot{earlier.fingerprint, std::nullopt}; }, false},
  };
  SnapshotOutcome earlier;
  int visits = 10;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    run_sql(db, fmt::format("UPDATE t_customers SET visits = {} WHERE \"_id\" = 1", ++visits));
    const SnapshotOutcome outcome = run(road.last(earlier), road.watched ? &watching : nullptr);
    const auto* taken = std::get_if<snapshot_outcome::Taken>(&outcome.kind);
    ASSERT_NE(taken, nullptr);
    EXPECT_FALSE(outcome.note);
    auto source = open_read_only(db);
    ASSERT_TRUE(source);
    auto now = database_fingerprint(source->connection);
    ASSERT_TRUE(now && outcome.fingerprint);
    EXPECT_EQ(*outcome.fingerprint, *now);
    auto copy = open_read_only(taken->path);
    ASSERT_TRUE(copy);
    auto recorded =
        json::from_text<Fingerprint>(meta_value(copy->connection, "backup_source_fingerprint").value().value());
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, *now);
    earlier = outcome;
  }
}

TEST_F(Snapshots, AFolderThatCannotBeMadeFailsTheRunWithAnIoError) {
  testing::write_file(folder / "blocker", "x");
  settings.folder = folder / "blocker" / "Shop Backups";
  auto outcome = take_snapshot(db, settings, {});
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(backup_error_text(outcome.error()).starts_with("io: "));
}

TEST_F(Snapshots, ATriggerThisProgramNeverWritesKeepsTheCopyFromBeingKept) {
  run_sql(db, "CREATE TRIGGER _sys_spy AFTER UPDATE ON t_customers BEGIN DELETE FROM _sys_meta; END");
  const SnapshotOutcome outcome = run();
  const auto* not_kept = std::get_if<snapshot_outcome::NotKept>(&outcome.kind);
  ASSERT_NE(not_kept, nullptr);
  EXPECT_EQ(not_kept->message, "[foreign-schema] the trigger _sys_spy is not one this program writes");
  EXPECT_TRUE(std::filesystem::is_empty(settings.folder));
}

// A run killed at any moment leaves the database as it was and nothing that lists as a snapshot
// but is not whole; the next run tidies the unfinished copy away.
TEST_F(Snapshots, AKilledRunLeavesNoHalfWrittenSnapshot) {
  run_sql(db,
          "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
          "INSERT INTO t_customers (\"_id\", name, visits) SELECT i, printf('customer %d', i), i FROM n");
  for (const double fraction : testing::kill_fractions) {
    testing::run_and_kill(fraction, [&](const auto& report) {
      for (;;) {
        (void)take_snapshot(db, settings, {});
        report();
      }
    });
    for (const Snapshot& s : list_snapshots(settings.folder, "Shop")) {
      auto copy = open_read_only(s.name);
      ASSERT_TRUE(copy) << s.name;
      EXPECT_EQ(count_all_records(copy->connection).value(), 60000) << s.name;
    }
    auto live = open_read_only(db);
    ASSERT_TRUE(live);
    EXPECT_EQ(count_all_records(live->connection).value(), 60000);
    for (const Snapshot& s : list_snapshots(settings.folder, "Shop")) std::filesystem::remove(s.name);
  }
  ASSERT_TRUE(take_snapshot(db, settings, {}));
  for (const auto& entry : std::filesystem::directory_iterator(settings.folder)) {
    EXPECT_FALSE(entry.path().string().ends_with(".unfinished")) << entry.path();
  }
}

}  // namespace take_snapshot_test
}  // namespace velk::core::backup
