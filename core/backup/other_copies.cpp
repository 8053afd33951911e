// Listing, examining and restoring the copies of other databases of this file name.
#include "core/backup/other_copies.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/backup/offsite_copies.hpp"
#include "core/backup/restore_points.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/backup/snapshot_stamp.hpp"
#include "core/db/files/carry_identity.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/files/file_ops.hpp"
#include "core/db/files/open_database.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::backup {
namespace {

BackupError no_such_copy(std::string_view copy) {
  return BackupError::refusal(fmt::format("there is no copy {} of another database to restore from", copy),
                              value::Said{"backup.noSuchCopy", {{"copy", std::string(copy)}}});
}

velk::Expected<OtherCopy, BackupError> find_copy(const std::filesystem::path& database, const BackupSettings& settings,
                                                 std::string_view copy) {
  const OtherCopies listed = other_copies(database, settings);
  for (const OtherCopy& c : listed.copies) {
    if ((c.off_machine && *c.off_machine == copy) || (c.on_this_computer && c.on_this_computer->string() == copy))
      return c;
  }
  return std::unexpected(no_such_copy(copy));
}

}  // namespace

bool holds_no_table(const std::filesystem::path& database) {
  auto live = open_database_file(database, rebuild_view_at_opening);
  if (!live) return false;
  leave_checkpoints_to_the_engine(live->connection);
  auto tables = table_summaries(live->connection);
  return tables && tables->empty();
}

OtherCopies other_copies(const std::filesystem::path& database, const BackupSettings& settings) {
  return other_copies_on(database, settings, current_stamp(database));
}

OtherCopies other_copies_on(const std::filesystem::path& database, const BackupSettings& settings,
                            std::string_view today_stamp) {
  const std::string stem = database_stem(database);
  const std::optional<SnapshotStamp> today = read_snapshot_stamp(today_stamp);
  const std::string id = live_database_id(database);
  OtherCopies answer;
  answer.this_one_empty = holds_no_table(database);
  // With no id of its own this database cannot tell its snapshots from another's: every one in its
  // folder is a restore point, as it always was.
  if (!id.empty()) {
    for (const Snapshot& s : list_snapshots(settings.folder, stem)) {
      const auto at = read_snapshot_stamp(s.stamp);
      if (!at) continue;
      const auto held = db::read_file_database_id(s.name);
      if (!held || held->empty() || *held == id) continue;
      answer.copies.push_back({s.stamp, *at, days_between(today, *at), s.size, std::filesystem::path(s.name),
                               std::nullopt, std::nullopt, *held});
    }
  }
  if (settings.store) {
    answer.off_machine = settings.store->describe();
    auto sorted = sort_offsite_copies(settings, stem, id);
    if (!sorted) {
      answer.off_machine_error = sorted.error();
    } else {
      for (const StoreCopy& c : sorted->others) {
        const auto at = read_snapshot_stamp(c.snapshot.stamp);
        if (!at) continue;
        // The store's copy of a snapshot in a carried folder is one copy kept in two places.
        auto same = std::find_if(answer.copies.begin(), answer.copies.end(), [&](const OtherCopy& o) {
          return o.stamp == c.snapshot.stamp && !o.off_machine && o.database_id == c.tags.database_id;
        });
        if (same != answer.copies.end()) {
          same->off_machine = c.snapshot.name;
          same->computer = c.tags.computer;
          continue;
        }
        answer.copies.push_back({c.snapshot.stamp, *at, days_between(today, *at), c.snapshot.size, std::nullopt,
                                 c.snapshot.name, c.tags.computer, c.tags.database_id});
      }
    }
  }
  std::sort(answer.copies.begin(), answer.copies.end(),
            [](const OtherCopy& a, const OtherCopy& b) { return taken_before(b.stamp, a.stamp); });
  return answer;
}

velk::Expected<StagedRestore, BackupError> examine_other_copy(const std::filesystem::path& database,
                                                              const BackupSettings& settings, std::string_view copy) {
  auto found = find_copy(database, settings, copy);
  if (!found) return std::unexpected(found.error());
  StagedRestore staged;
  staged.point = {found->stamp, found->at, found->days_ago, found->bytes, found->on_this_computer, found->off_machine};
  if (found->on_this_computer) {
    staged.file = *found->on_this_computer;
  } else {
    if (!settings.store) {
      return std::unexpected(BackupError::message("that backup is only in the bucket, and no bucket is configured"));
    }
    staged.warnings.push_back(restore_check::CameFromOffMachine{settings.store->describe()});
    staged.file = fetched_copy_path(database, settings, found->stamp);
    std::error_code ec;
    std::filesystem::create_directories(staged.file.parent_path(), ec);
    if (ec) return std::unexpected(BackupError::io(staged.file.parent_path().string() + ": " + ec.message()));
    if (auto fetched = settings.store->download(*found->off_machine, staged.file); !fetched) {
      return std::unexpected(
          BackupError::message(fmt::format("{} could not be fetched: {}", *found->off_machine, fetched.error())));
    }
  }
  auto report = read_snapshot_info(staged.file);
  if (!report) return std::unexpected(report.error());
  staged.report = std::move(*report);
  if (has_blocking_problem(staged.report.problems)) {
    staged.warnings.push_back(restore_check::Damaged{staged.report.problems});
  }
  staged.can_restore = !has_blocking_problem(staged.report.problems);
  return staged;
}

velk::Expected<PendingRestore, BackupError> stage_other_copy(const std::filesystem::path& database,
                                                             const BackupSettings& settings, std::string_view copy,
                                                             const SecondsClock& clock) {
  // Another database's records never come in over work: only a database with no table yet takes
  // one's place. The database as it was is kept beside it all the same, as with every restore.
  if (!holds_no_table(database)) {
    return std::unexpected(BackupError::refusal(
        "this database already holds work, so a copy of another database cannot be restored into it; restore it as "
        "a new database file instead. Nothing has been changed.",
        value::Said{"backup.otherCopyOverWork", {}}));
  }
  auto examined = examine_other_copy(database, settings, copy);
  if (!examined) return std::unexpected(examined.error());
  return stage_examined(database, settings, *examined, clock);
}

velk::Expected<std::filesystem::path, BackupError> restore_other_copy_as_new(const std::filesystem::path& database,
                                                                             const BackupSettings& settings,
                                                                             std::string_view copy,
                                                                             const std::filesystem::path& target) {
  if (db::anything_at(target)) {
    return std::unexpected(
        BackupError::refusal(fmt::format("{} is already there, so nothing was written over it", target.string()),
                             value::Said{"backup.newFileThere", {{"path", target.string()}}}));
  }
  auto examined = examine_other_copy(database, settings, copy);
  if (!examined) return std::unexpected(examined.error());
  if (!examined->can_restore) {
    return std::unexpected(BackupError::refusal(
        fmt::format("the backup from {} is damaged and was not restored. Nothing has been changed.",
                    examined->point.stamp),
        value::Said{"backup.copyDamaged", {{"stamp", examined->point.stamp}}}));
  }
  const std::filesystem::path work = db::work_sibling(target, "restoring");
  std::error_code ec;
  if (auto copied = copy_to_work_in(examined->file, work, database); !copied) {
    std::filesystem::remove(work, ec);
    return std::unexpected(BackupError::io(target.string() + ": " + copied.error()));
  }
  // Whole on the disk before it takes its name, and never put over a file that came there meanwhile.
  if (auto moved = db::put_in_place(work, target, db::TakingName::only_where_free); !moved) {
    // Where only the folder's flush failed, the file has its name: it is no one else's.
    const bool named = !db::anything_at(work);
    std::filesystem::remove(work, ec);
    if (!named && db::anything_at(target)) {
      return std::unexpected(
          BackupError::refusal(fmt::format("{} is already there, so nothing was written over it", target.string()),
                               value::Said{"backup.newFileThere", {{"path", target.string()}}}));
    }
    return std::unexpected(BackupError::io(target.string() + ": " + moved.error()));
  }
  velk::ignore(remove_fetched_copies(settings, database),
               "the copy is written; fetched copies left behind are removed with the next restore's leftovers");
  return target;
}

}  // namespace velk::core::backup
