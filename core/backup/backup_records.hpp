// The answers of the backup card and restore screens, and the restore marker.
#pragma once

#include <cstdint>
#include <map>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>
#include "core/json/json.hpp"

namespace velk::core::backup {

struct BackupStatus {
  std::uint64_t snapshots = 0;
  std::optional<std::string> latest;
  std::uint64_t total_bytes = 0;
  std::uint32_t failures = 0;
  std::optional<std::string> last_error;
  bool same_disk_as_database = false;
  std::optional<std::string> remote;
  std::uint64_t remote_snapshots = 0;
  std::optional<std::string> remote_error;
  // Why the store could not be listed, when it could not: its count of copies is then unknown.
  std::optional<std::string> remote_listing_error;
  // The store answered a listing, so `remote_snapshots` is its count; until then it is not known.
  bool remote_listed = false;
  std::uint64_t replaced_copies = 0;
  std::uint64_t replaced_bytes = 0;
  std::optional<std::string> oldest_replaced;
  // The newest change of the database is in no kept snapshot: a copy of it was refused, and runs
  // that find nothing changed since do not take it again. Kept by the thread.
  bool change_not_kept = false;
  bool operator==(const BackupStatus&) const = default;
};
constexpr auto describe(json::For<BackupStatus>) {
  return json::record(
      "BackupStatus", json::member("snapshots", &BackupStatus::snapshots),
      json::member("latest", &BackupStatus::latest), json::member("total_bytes", &BackupStatus::total_bytes),
      json::member("failures", &BackupStatus::failures), json::member("last_error", &BackupStatus::last_error),
      json::member("same_disk_as_database", &BackupStatus::same_disk_as_database),
      json::member("remote", &BackupStatus::remote), json::member("remote_snapshots", &BackupStatus::remote_snapshots),
      json::member("remote_error", &BackupStatus::remote_error),
      json::member("remote_listing_error", &BackupStatus::remote_listing_error),
      json::member("remote_listed", &BackupStatus::remote_listed),
      json::member("replaced_copies", &BackupStatus::replaced_copies),
      json::member("replaced_bytes", &BackupStatus::replaced_bytes),
      json::member("oldest_replaced", &BackupStatus::oldest_replaced),
      json::member("change_not_kept", &BackupStatus::change_not_kept));
}

struct SnapshotStamp {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  // The local time's offset from UTC, in minutes east: what tells apart the two halves of the hour
  // a clock change makes twice.
  std::int32_t offset_minutes = 0;
  bool operator==(const SnapshotStamp&) const = default;
};
constexpr auto describe(json::For<SnapshotStamp>) {
  return json::record("SnapshotStamp", json::member("year", &SnapshotStamp::year),
                      json::member("month", &SnapshotStamp::month), json::member("day", &SnapshotStamp::day),
                      json::member("hour", &SnapshotStamp::hour), json::member("minute", &SnapshotStamp::minute),
                      json::member("second", &SnapshotStamp::second),
                      json::member("offset_minutes", &SnapshotStamp::offset_minutes));
}

struct RestorePoint {
  std::string stamp;
  SnapshotStamp at;
  std::int64_t days_ago = 0;
  std::uint64_t bytes = 0;
  std::optional<std::filesystem::path> on_this_computer;
  std::optional<std::string> off_machine;
  bool operator==(const RestorePoint&) const = default;
};
constexpr auto describe(json::For<RestorePoint>) {
  return json::record("RestorePoint", json::member("stamp", &RestorePoint::stamp),
                      json::member("at", &RestorePoint::at), json::member("days_ago", &RestorePoint::days_ago),
                      json::member("bytes", &RestorePoint::bytes),
                      json::member("on_this_computer", &RestorePoint::on_this_computer),
                      json::member("off_machine", &RestorePoint::off_machine));
}

// The restore marker beside a database.
struct PendingRestore {
  std::filesystem::path pending;
  std::filesystem::path replaced;
  std::filesystem::path source;
  std::string staged_at;
  bool operator==(const PendingRestore&) const = default;
};
constexpr auto describe(json::For<PendingRestore>) {
  return json::record("PendingRestore", json::member("pending", &PendingRestore::pending),
                      json::member("replaced", &PendingRestore::replaced),
                      json::member("source", &PendingRestore::source),
                      json::member("staged_at", &PendingRestore::staged_at));
}

struct RestorePoints {
  std::vector<RestorePoint> points;
  std::optional<std::string> off_machine;
  std::optional<std::string> off_machine_error;
  std::optional<PendingRestore> pending;
  bool operator==(const RestorePoints&) const = default;
};
constexpr auto describe(json::For<RestorePoints>) {
  return json::record("RestorePoints", json::member("points", &RestorePoints::points),
                      json::member("off_machine", &RestorePoints::off_machine),
                      json::member("off_machine_error", &RestorePoints::off_machine_error),
                      json::member("pending", &RestorePoints::pending));
}

// A copy of a database of this file name that is not this database's own: tagged with another
// id, or with none where nothing shows it is this one's; in the store, in the backups folder (one
// carried over from another computer), or both. It is restored as a new database file, or into a
// database that holds no table yet, never over one that holds work.
struct OtherCopy {
  std::string stamp;
  SnapshotStamp at;
  std::int64_t days_ago = 0;
  std::uint64_t bytes = 0;
  std::optional<std::filesystem::path> on_this_computer;
  std::optional<std::string> off_machine;
  // The computer its upload named; none for a copy in the folder, or sent before names were kept.
  std::optional<std::string> computer;
  // The database it is a copy of, as its tag or the file says; none when neither says.
  std::optional<std::string> database_id;
  bool operator==(const OtherCopy&) const = default;
};
constexpr auto describe(json::For<OtherCopy>) {
  return json::record("OtherCopy", json::member("stamp", &OtherCopy::stamp), json::member("at", &OtherCopy::at),
                      json::member("days_ago", &OtherCopy::days_ago), json::member("bytes", &OtherCopy::bytes),
                      json::member("on_this_computer", &OtherCopy::on_this_computer),
                      json::member("off_machine", &OtherCopy::off_machine),
                      json::member("computer", &OtherCopy::computer),
                      json::member("database_id", &OtherCopy::database_id));
}

struct OtherCopies {
  std::vector<OtherCopy> copies;  // newest first
  // The open database holds no table yet, so a copy may be restored into it.
  bool this_one_empty = false;
  std::optional<std::string> off_machine;
  std::optional<std::string> off_machine_error;
  bool operator==(const OtherCopies&) const = default;
};
constexpr auto describe(json::For<OtherCopies>) {
  return json::record("OtherCopies", json::member("copies", &OtherCopies::copies),
                      json::member("this_one_empty", &OtherCopies::this_one_empty),
                      json::member("off_machine", &OtherCopies::off_machine),
                      json::member("off_machine_error", &OtherCopies::off_machine_error));
}

struct IntegrityProblem {
  std::string invariant;
  std::string detail;
  bool operator==(const IntegrityProblem&) const = default;
};
constexpr auto describe(json::For<IntegrityProblem>) {
  return json::record("IntegrityProblem", json::member("invariant", &IntegrityProblem::invariant),
                      json::member("detail", &IntegrityProblem::detail));
}

struct SnapshotInfo {
  std::filesystem::path path;
  std::string database_name;
  std::int32_t format_version = 0;
  std::optional<std::string> taken_at;
  std::uint64_t bytes = 0;
  std::uint64_t tables = 0;
  std::int64_t total_rows = 0;
  std::vector<IntegrityProblem> problems;
  std::uint64_t paired_devices = 0;
  bool operator==(const SnapshotInfo&) const = default;
};
constexpr auto describe(json::For<SnapshotInfo>) {
  return json::record(
      "SnapshotInfo", json::member("path", &SnapshotInfo::path),
      json::member("database_name", &SnapshotInfo::database_name),
      json::member("format_version", &SnapshotInfo::format_version), json::member("taken_at", &SnapshotInfo::taken_at),
      json::member("bytes", &SnapshotInfo::bytes), json::member("tables", &SnapshotInfo::tables),
      json::member("total_rows", &SnapshotInfo::total_rows), json::member("problems", &SnapshotInfo::problems),
      json::member("paired_devices", &SnapshotInfo::paired_devices));
}

// Tagged by "kind" with capitalised names; each variant's keys in the order it writes them.
namespace restore_check {
struct Damaged {
  std::vector<IntegrityProblem> problems;
  bool operator==(const Damaged&) const = default;
};
struct CameFromOffMachine {
  std::string store;
  bool operator==(const CameFromOffMachine&) const = default;
};
struct DevicesChange {
  std::uint64_t in_backup = 0;
  std::uint64_t now = 0;
  bool operator==(const DevicesChange&) const = default;
};
struct NotTheNewest {
  std::uint64_t newer = 0;
  bool operator==(const NotTheNewest&) const = default;
};
struct RowsLost {
  std::int64_t now = 0;
  std::int64_t in_backup = 0;
  bool operator==(const RowsLost&) const = default;
};
}  // namespace restore_check
struct RestoreCheck : std::variant<restore_check::Damaged, restore_check::CameFromOffMachine,
                                   restore_check::DevicesChange, restore_check::NotTheNewest, restore_check::RowsLost> {
  using variant::variant;
};
constexpr auto describe(json::For<RestoreCheck>) {
  using namespace restore_check;
  return json::internally_tagged<RestoreCheck>(
      "RestoreCheck", "kind", json::alt<Damaged>("Damaged", json::member("problems", &Damaged::problems)),
      json::alt<CameFromOffMachine>("CameFromOffMachine", json::member("store", &CameFromOffMachine::store)),
      json::alt<DevicesChange>("DevicesChange", json::member("in_backup", &DevicesChange::in_backup),
                               json::member("now", &DevicesChange::now)),
      json::alt<NotTheNewest>("NotTheNewest", json::member("newer", &NotTheNewest::newer)),
      json::alt<RowsLost>("RowsLost", json::member("now", &RowsLost::now),
                          json::member("in_backup", &RowsLost::in_backup)));
}

struct StagedRestore {
  RestorePoint point;
  std::filesystem::path file;
  SnapshotInfo report;
  std::vector<RestoreCheck> warnings;
  bool can_restore = false;
  bool operator==(const StagedRestore&) const = default;
};
constexpr auto describe(json::For<StagedRestore>) {
  return json::record("StagedRestore", json::member("point", &StagedRestore::point),
                      json::member("file", &StagedRestore::file), json::member("report", &StagedRestore::report),
                      json::member("warnings", &StagedRestore::warnings),
                      json::member("can_restore", &StagedRestore::can_restore));
}

}  // namespace velk::core::backup
