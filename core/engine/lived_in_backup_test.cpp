// The safety net on a database that has lived: every object the program made in it passes the copy
// check, and a snapshot of it is kept, listed, examined, staged and restored with nothing lost and
// every design still working.
#include <gtest/gtest.h>

#include <iostream>

#include "core/backup/backup_settings.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/restore_points.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/backup/stage_restore.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/integrity/fingerprint.hpp"
#include "core/db/integrity/integrity.hpp"
#include "core/db/formats/old_formats_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/system_tables/system_objects.hpp"
#include "core/db/files/kill_child_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace lived_in_backup_test {

namespace b = core::backup;

// The records of every table, but for _sys_meta, where a restored file keeps its backup's stamps.
std::map<std::string, std::int64_t> records_of(const Fingerprint& f) {
  auto counts = f.row_counts;
  counts.erase("_sys_meta");
  return counts;
}

struct LivedInBackups : LivedInFixture {
  std::filesystem::path path() const { return engine->database.path; }

  std::vector<std::string> designs_at_work(Engine& e) { return engine::designs_at_work(e, lived); }
};

TEST_F(LivedInBackups, EveryObjectTheProgramMadeIsOneTheCopyCheckAccepts) {
  auto written = db::written_system_objects();
  ASSERT_TRUE(written) << written.error().text();
  auto found = db::system_objects_of(engine->database.connection);
  ASSERT_TRUE(found) << found.error().text();
  // The tables made on first use are here, so the list is tried on them.
  for (const char* lazy :
       {"_sys_variables", "_sys_grids", "_sys_messages", "_sys_message_files", "_sys_message_bytes"}) {
    EXPECT_TRUE(found->contains({"table", lazy})) << lazy;
  }
  for (const db::SystemObject& object : db::foreign_system_objects(*found, *written)) {
    ADD_FAILURE()
        << "the " << object.type << " " << object.name
        << " is made by this program but missing from the list of what it writes (core/db/system_tables/lazy_tables.hpp)";
  }
}

TEST_F(LivedInBackups, ASnapshotIsKeptListedExaminedStagedAndRestoredWithNothingLost) {
  const b::BackupSettings settings = b::default_backup_settings(path());
  auto before = db::database_fingerprint(engine->database.connection);
  ASSERT_TRUE(before) << before.error().text();
  const std::vector<std::string> working = designs_at_work(*engine);
  for (const std::string& answer : working) EXPECT_FALSE(answer.starts_with(R"({"error")")) << answer;

  auto taken = b::take_snapshot(path(), settings, {});
  ASSERT_TRUE(taken) << b::backup_error_text(taken.error());
  const auto* kept = std::get_if<b::snapshot_outcome::Taken>(&taken->kind);
  ASSERT_NE(kept, nullptr) << (std::holds_alternative<b::snapshot_outcome::NotKept>(taken->kind)
                                   ? std::get<b::snapshot_outcome::NotKept>(taken->kind).message
                                   : "unchanged");

  auto info = b::read_snapshot_info(kept->path);
  ASSERT_TRUE(info) << b::backup_error_text(info.error());
  EXPECT_TRUE(info->problems.empty()) << b::problem_list(info->problems, "", "; ");
  EXPECT_EQ(info->paired_devices, 1u);

  // The next run finds nothing changed and leaves the snapshot alone.
  auto again = b::take_snapshot(path(), settings, {taken->fingerprint, std::nullopt});
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::holds_alternative<b::snapshot_outcome::Unchanged>(again->kind));

  const b::RestorePoints points = b::restore_points(path(), settings);
  ASSERT_EQ(points.points.size(), 1u);
  auto examined = b::examine_restore_point(path(), settings, points.points[0].stamp);
  ASSERT_TRUE(examined) << b::backup_error_text(examined.error());
  EXPECT_TRUE(examined->can_restore);
  EXPECT_TRUE(examined->warnings.empty()) << examined->warnings.size();

  // A change after the snapshot, which the restore takes back.
  EXPECT_FALSE(handle_request_text(*engine, testing::full_caller,
                                   R"({"command":"drop_table","args":{"table":")" + lived.stock + R"("}})")
                   .starts_with(R"({"error")"));
  auto staged = b::stage_restore(path(), settings, points.points[0].stamp);
  ASSERT_TRUE(staged) << b::backup_error_text(staged.error());

  const std::filesystem::path file = path();
  engine.reset();
  auto completed = b::complete_pending_restore(file);
  ASSERT_TRUE(completed) << b::backup_error_text(completed.error());
  ASSERT_TRUE(completed->has_value());
  auto reopened = db::open_database_file(file, rebuild_view_at_opening);
  ASSERT_TRUE(reopened) << reopened.error().text();
  auto after = db::database_fingerprint(reopened->connection);
  ASSERT_TRUE(after) << after.error().text();
  EXPECT_EQ(records_of(*after), records_of(*before));
  EXPECT_EQ(after->numeric_sums, before->numeric_sums);
  auto findings = db::check_integrity(reopened->connection);
  ASSERT_TRUE(findings) << findings.error().text();
  for (const db::IntegrityFinding& f : *findings) ADD_FAILURE() << "[" << f.kind << "] " << f.text;

  auto restored = new_engine(std::move(*reopened));
  EXPECT_EQ(designs_at_work(*restored), working);
}

// A file of the oldest format, brought up to date and then lived in, is backed up like a new one:
// the migrations leave nothing the copy check does not know.
TEST(LivedInAfterMigration, TheOldestFormatMigratedAndFilledIsBackedUp) {
  testing::TestFolder folder;
  const auto file = folder / "Old.vlk";
  ASSERT_TRUE(testing::write_old_format_file(file, 1));
  {
    auto db = db::open_database_file(file, rebuild_view_at_opening);
    ASSERT_TRUE(db) << db.error().text();
    ASSERT_TRUE(db->connection.exec(testing::people_setup));
    auto engine = new_engine(std::move(*db));
    // The old file's own tables stay, with their records, and are backed up with the rest.
    const LivedIn lived = live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
  }
  const b::BackupSettings settings = b::default_backup_settings(file);
  auto taken = b::take_snapshot(file, settings, {});
  ASSERT_TRUE(taken) << b::backup_error_text(taken.error());
  const auto* kept = std::get_if<b::snapshot_outcome::Taken>(&taken->kind);
  ASSERT_NE(kept, nullptr) << (std::holds_alternative<b::snapshot_outcome::NotKept>(taken->kind)
                                   ? std::get<b::snapshot_outcome::NotKept>(taken->kind).message
                                   : "unchanged");
  auto info = b::read_snapshot_info(kept->path);
  ASSERT_TRUE(info) << b::backup_error_text(info.error());
  EXPECT_TRUE(info->problems.empty()) << b::problem_list(info->problems, "", "; ");
  auto copy = db::open_read_only(kept->path);
  ASSERT_TRUE(copy) << copy.error().text();
  EXPECT_EQ(copy->connection.first_int64("SELECT count(*) FROM orders")->value_or(-1), 4);
}

// Snapshot runs, and staging and completing a restore, killed at any moment on the lived-in file:
// the file is never changed by a snapshot, every snapshot listed is whole and passes the check, and
// a restore leaves either the database as it was or the snapshot, whole.
TEST_F(LivedInBackups, KilledSnapshotsAndRestoresLoseNothing) {
  const b::BackupSettings settings = b::default_backup_settings(path());
  const std::filesystem::path file = path();
  auto before = db::database_fingerprint(engine->database.connection);
  ASSERT_TRUE(before);
  engine.reset();  // no connection crosses the fork
  const auto fingerprint_now = [&] {
    auto live = db::open_read_only(file);
    EXPECT_TRUE(live) << live.error().text();
    return live ? db::database_fingerprint(live->connection).value() : Fingerprint{};
  };

  int kills = 0;
  for (const double fraction : testing::kill_fractions) {
    testing::run_and_kill(fraction, [&](const auto& report) {
      for (;;) {
        (void)b::take_snapshot(file, settings, {});
        report();
      }
    });
    ++kills;
    EXPECT_EQ(records_of(fingerprint_now()), records_of(*before)) << "kill " << kills;
    const auto listed = b::list_snapshots(settings.folder, b::database_stem(file));
    for (const b::Snapshot& s : listed) {
      auto info = b::read_snapshot_info(s.name);
      ASSERT_TRUE(info) << s.name << ": " << b::backup_error_text(info.error());
      EXPECT_FALSE(b::has_blocking_problem(info->problems)) << b::problem_list(info->problems, "", "; ");
    }
    for (std::size_t i = 1; i < listed.size(); ++i) std::filesystem::remove(listed[i].name);
  }
  auto first = b::take_snapshot(file, settings, {});
  ASSERT_TRUE(first) << b::backup_error_text(first.error());
  const b::RestorePoints points = b::restore_points(file, settings);
  ASSERT_FALSE(points.points.empty());
  const std::string stamp = points.points[0].stamp;

  for (const double fraction : testing::kill_fractions) {
    testing::run_and_kill(fraction, [&](const auto& report) {
      for (;;) {
        (void)b::stage_restore(file, settings, stamp);
        report();
        (void)b::complete_pending_restore(file);
        report();
      }
    });
    ++kills;
    auto resumed = b::complete_pending_restore(file);
    if (!resumed) EXPECT_TRUE(b::backup_error_text(resumed.error()).ends_with("has been left as it was"));
    EXPECT_FALSE(b::read_restore_marker(file));
    EXPECT_EQ(records_of(fingerprint_now()), records_of(*before)) << "kill " << kills;
  }
  auto reopened = db::open_database_file(file, rebuild_view_at_opening);
  ASSERT_TRUE(reopened) << reopened.error().text();
  auto findings = db::check_integrity(reopened->connection);
  ASSERT_TRUE(findings);
  for (const db::IntegrityFinding& f : *findings) ADD_FAILURE() << "[" << f.kind << "] " << f.text;
  std::cout << "[ kills    ] " << kills << " on the lived-in database\n";
}

}  // namespace lived_in_backup_test
}  // namespace velk::core::engine
