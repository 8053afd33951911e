// Listing and examining restore points.
#include "core/backup/restore_points.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/backup/offsite_copies.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/backup/snapshot_stamp.hpp"
#include "core/db/files/carry_identity.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/open_database.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::backup {
namespace {

// The database id a copy holds; none when it holds none or cannot be read.
std::optional<std::string> copy_database_id(const std::filesystem::path& copy) {
  auto db = open_read_only(copy);
  if (!db) return std::nullopt;
  auto id = read_database_id(db->connection);
  if (!id || !*id) return std::nullopt;
  return **id;
}

// Adds the live database's comparisons; a file that cannot be read adds nothing.
void compare_with_live(const std::filesystem::path& database, const SnapshotInfo& report,
                       std::vector<RestoreCheck>& warnings) {
  auto live = open_database_file(database, rebuild_view_at_opening);
  if (!live) return;
  leave_checkpoints_to_the_engine(live->connection);
  if (auto rows = count_all_records(live->connection); rows && *rows != report.total_rows) {
    warnings.push_back(restore_check::RowsLost{*rows, report.total_rows});
  }
  if (auto devices = count_paired_devices(live->connection); devices && *devices != report.paired_devices) {
    warnings.push_back(restore_check::DevicesChange{report.paired_devices, *devices});
  }
}

void sort_newest_first(std::vector<RestorePoint>& points) {
  std::sort(points.begin(), points.end(),
            [](const RestorePoint& a, const RestorePoint& b) { return taken_before(b.stamp, a.stamp); });
}

// Puts the store's copies in: a stamp already listed here is marked as kept there too.
// Only this database's copies are listed: another database of the same name may keep its own there.
void add_offsite_points(const BackupSettings& settings, const std::filesystem::path& database,
                        std::string_view database_id, const std::optional<SnapshotStamp>& today,
                        RestorePoints& answer) {
  answer.off_machine = settings.store->describe();
  auto remote = list_offsite_snapshots(settings, database_stem(database), database_id);
  if (!remote) {
    answer.off_machine_error = remote.error();
    return;
  }
  for (const Snapshot& s : *remote) {
    const auto at = read_snapshot_stamp(s.stamp);
    if (!at) continue;
    auto same = std::find_if(answer.points.begin(), answer.points.end(),
                             [&](const RestorePoint& p) { return p.stamp == s.stamp; });
    if (same != answer.points.end()) {
      same->off_machine = s.name;
    } else {
      answer.points.push_back({s.stamp, *at, days_between(today, *at), s.size, std::nullopt, s.name});
    }
  }
}

}  // namespace

std::string current_stamp(const std::filesystem::path& database) {
  auto db = open_database_file(database, rebuild_view_at_opening);
  if (!db) return "00000000-000000";
  leave_checkpoints_to_the_engine(db->connection);
  auto stamp = db->connection.first_text("SELECT strftime('%Y%m%d-%H%M%S','now','localtime')");
  return stamp && *stamp ? **stamp : std::string("00000000-000000");
}

std::int64_t day_number(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t m = month;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<std::int64_t>(day) - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string live_database_id(const std::filesystem::path& database) {
  auto db = open_database_file(database, rebuild_view_at_opening);
  if (!db) return {};
  leave_checkpoints_to_the_engine(db->connection);
  auto id = read_database_id(db->connection);
  return id && *id ? **id : std::string();
}

std::int64_t days_between(const std::optional<SnapshotStamp>& today, const SnapshotStamp& at) {
  if (!today) return 0;
  return day_number(today->year, today->month, today->day) - day_number(at.year, at.month, at.day);
}

RestorePoints restore_points(const std::filesystem::path& database, const BackupSettings& settings) {
  return restore_points_on(database, settings, current_stamp(database));
}

RestorePoints restore_points_on(const std::filesystem::path& database, const BackupSettings& settings,
                                std::string_view today_stamp) {
  const std::string stem = database_stem(database);
  const std::optional<SnapshotStamp> today = read_snapshot_stamp(today_stamp);
  const std::string id = live_database_id(database);
  RestorePoints answer;
  for (const Snapshot& s : list_snapshots(settings.folder, stem)) {
    const auto at = read_snapshot_stamp(s.stamp);
    if (!at || !snapshot_is_own(s.name, id)) continue;
    answer.points.push_back(
        {s.stamp, *at, days_between(today, *at), s.size, std::filesystem::path(s.name), std::nullopt});
  }
  if (settings.store) add_offsite_points(settings, database, id, today, answer);
  sort_newest_first(answer.points);
  answer.pending = read_restore_marker(database);
  return answer;
}

RestorePoints local_restore_points(const std::filesystem::path& database, const BackupSettings& settings) {
  BackupSettings here = settings;
  here.store.reset();
  RestorePoints answer = restore_points(database, here);
  if (settings.store) answer.off_machine = settings.store->describe();
  return answer;
}

RestorePoints offsite_restore_points(const std::filesystem::path& database, const BackupSettings& settings) {
  if (!settings.store) return {};
  return offsite_restore_points_on(database, settings, current_stamp(database));
}

RestorePoints offsite_restore_points_on(const std::filesystem::path& database, const BackupSettings& settings,
                                        std::string_view today_stamp) {
  RestorePoints answer;
  if (!settings.store) return answer;
  add_offsite_points(settings, database, live_database_id(database), read_snapshot_stamp(today_stamp), answer);
  sort_newest_first(answer.points);
  return answer;
}

std::filesystem::path fetched_copy_path(const std::filesystem::path& database, const BackupSettings& settings,
                                        std::string_view stamp) {
  return settings.folder / fmt::format("{}-fetched-{}.vlk", database_stem(database), stamp);
}

velk::Expected<StagedRestore, BackupError> examine_restore_point(const std::filesystem::path& database,
                                                                 const BackupSettings& settings,
                                                                 std::string_view stamp) {
  const RestorePoints listed = restore_points(database, settings);
  const auto found =
      std::find_if(listed.points.begin(), listed.points.end(), [&](const RestorePoint& p) { return p.stamp == stamp; });
  if (found == listed.points.end()) {
    return std::unexpected(BackupError::message(fmt::format("there is no backup stamped {} to restore from", stamp)));
  }
  StagedRestore staged;
  staged.point = *found;
  const auto newer = static_cast<std::uint64_t>(found - listed.points.begin());
  if (found->on_this_computer) {
    staged.file = *found->on_this_computer;
  } else {
    if (!settings.store) {
      return std::unexpected(BackupError::message("that backup is only in the bucket, and no bucket is configured"));
    }
    staged.warnings.push_back(restore_check::CameFromOffMachine{settings.store->describe()});
    staged.file = fetched_copy_path(database, settings, stamp);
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
  // Restoring another database's copy would put its records into this file under this one's id. A
  // live file that cannot be read (damaged) cannot say whose copies are its own, so it decides nothing.
  // Such copies are listed apart and restored on a road of their own (`other_copies.hpp`); this
  // refusal holds for one that came into the list since it was read.
  const std::string ours = live_database_id(database);
  if (auto theirs = copy_database_id(staged.file); theirs && !ours.empty() && *theirs != ours) {
    return std::unexpected(BackupError::refusal(
        fmt::format(
            "the backup stamped {} is a copy of another database, not of this one, so it cannot be restored into it",
            stamp),
        value::Said{"backup.copyOfAnother", {{"stamp", std::string(stamp)}}}));
  }
  staged.report = std::move(*report);
  if (has_blocking_problem(staged.report.problems)) {
    staged.warnings.push_back(restore_check::Damaged{staged.report.problems});
  }
  if (newer > 0) staged.warnings.push_back(restore_check::NotTheNewest{newer});
  compare_with_live(database, staged.report, staged.warnings);
  staged.can_restore = !has_blocking_problem(staged.report.problems);
  return staged;
}

velk::Expected<std::vector<std::filesystem::path>, BackupError> remove_fetched_copies(
    const BackupSettings& settings, const std::filesystem::path& database) {
  const std::string prefix = database_stem(database) + "-fetched-";
  std::vector<std::filesystem::path> removed;
  std::error_code ec;
  std::filesystem::directory_iterator it(settings.folder, ec);
  if (ec) return removed;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = lossy_utf8(it->path().filename().native());
    if (!name.starts_with(prefix) || !name.ends_with(".vlk")) continue;
    std::error_code removing;
    std::filesystem::remove(it->path(), removing);
    if (removing) return std::unexpected(BackupError::io(it->path().string() + ": " + removing.message()));
    removed.push_back(it->path());
  }
  return removed;
}

}  // namespace velk::core::backup
