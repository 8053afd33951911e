// The answers of the backup card and restore screens, the restore marker and the database
// fingerprint every snapshot carries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velk::app {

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
  std::uint64_t replaced_copies = 0;
  std::uint64_t replaced_bytes = 0;
  std::optional<std::string> oldest_replaced;
  bool operator==(const BackupStatus&) const = default;
};

struct SnapshotStamp {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  bool operator==(const SnapshotStamp&) const = default;
};

struct RestorePoint {
  std::string stamp;
  SnapshotStamp at;
  std::int64_t days_ago = 0;
  std::uint64_t bytes = 0;
  std::optional<std::string> on_this_computer;
  std::optional<std::string> off_machine;
  bool operator==(const RestorePoint&) const = default;
};

// The restore marker beside a database.
struct PendingRestore {
  std::string pending;
  std::string replaced;
  std::string source;
  std::string staged_at;
  bool operator==(const PendingRestore&) const = default;
};

struct RestorePoints {
  std::vector<RestorePoint> points;
  std::optional<std::string> off_machine;
  std::optional<std::string> off_machine_error;
  std::optional<PendingRestore> pending;
  bool operator==(const RestorePoints&) const = default;
};

struct IntegrityProblem {
  std::string invariant;
  std::string detail;
  bool operator==(const IntegrityProblem&) const = default;
};

struct SnapshotInfo {
  std::string path;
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
using RestoreCheck = std::variant<restore_check::Damaged, restore_check::CameFromOffMachine,
                                  restore_check::DevicesChange, restore_check::NotTheNewest, restore_check::RowsLost>;

struct StagedRestore {
  RestorePoint point;
  std::string file;
  SnapshotInfo report;
  std::vector<RestoreCheck> warnings;
  bool can_restore = false;
  bool operator==(const StagedRestore&) const = default;
};

struct ColumnShape {
  std::string name;
  std::string declared_type;
  bool not_null = false;
  std::optional<std::string> default_;  // JSON key "default"; may be absent
  bool primary_key = false;
  bool operator==(const ColumnShape&) const = default;
};

// A summary of a database's content and structure; maps keep their keys in byte order.
struct Fingerprint {
  std::map<std::string, std::int64_t> row_counts;
  std::map<std::string, std::int64_t> numeric_sums;
  std::map<std::string, std::vector<ColumnShape>> schema;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> catalog;
  bool operator==(const Fingerprint&) const = default;
};

}  // namespace velk::app
