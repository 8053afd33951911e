// Reading and checking snapshot files.
#include "core/backup/snapshot_check.hpp"

#include <algorithm>
#include <utility>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/integrity/integrity.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/system_tables/system_objects.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::backup {
namespace {

// A failure to work out either list fails the reading in words: with no list of what this
// program writes, every table would look foreign and every sound copy would be refused.
velk::Expected<std::vector<IntegrityProblem>, BackupError> foreign_schema_problems(const Connection& db) {
  auto written = written_system_objects();
  if (!written) {
    return std::unexpected(BackupError::message("the list of the tables this program writes could not be worked out: " +
                                                written.error().text()));
  }
  auto found = system_objects_of(db);
  if (!found) return std::unexpected(BackupError::database(found.error()));
  std::vector<IntegrityProblem> problems;
  for (const SystemObject& object : foreign_system_objects(*found, *written)) {
    problems.push_back(
        {"foreign-schema", "the " + object.type + " " + object.name + " is not one this program writes"});
  }
  return problems;
}

}  // namespace

bool is_blocking_invariant(std::string_view invariant) {
  return invariant == "storage" || invariant == "system-columns" || invariant == "foreign-schema";
}

bool has_blocking_problem(const std::vector<IntegrityProblem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const IntegrityProblem& p) { return is_blocking_invariant(p.invariant); });
}

velk::Expected<std::int64_t, BackupError> count_all_records(const Connection& db) {
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(BackupError::database(tables.error()));
  std::int64_t total = 0;
  for (const TableSummary& table : *tables) {
    auto count = db.first_int64("SELECT count(*) FROM " + quote_ident(table.ident));
    if (!count) return std::unexpected(BackupError::database(count.error()));
    total += count->value_or(0);
  }
  return total;
}

velk::Expected<std::uint64_t, BackupError> count_paired_devices(const Connection& db) {
  auto count = db.first_int64("SELECT count(*) FROM " + quote_ident("_sys_devices"));
  if (!count) return std::unexpected(BackupError::database(count.error()));
  return static_cast<std::uint64_t>(count->value_or(0));
}

namespace {

// The reading behind read_snapshot_info; a copy being checked before it is kept skips the count of
// its records, which no check looks at, as it would be one more pass over every table.
velk::Expected<SnapshotInfo, BackupError> read_snapshot_file(const std::filesystem::path& path, bool count_records) {
  SnapshotInfo info;
  info.path = path;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::unexpected(BackupError::io(path.string() + ": " + ec.message()));
  info.bytes = size;
  auto db = open_read_only(path);
  if (!db) return std::unexpected(BackupError::database(db.error()));
  const Connection& c = db->connection;
  // The integrity check reads every page of the file; through a mapping it reads them where the
  // system keeps them instead of copying each one out.
  velk::ignore(map_for_reading(c), "unmapped, the file is read as before, only more slowly");
  auto tables = table_summaries(c);
  if (!tables) return std::unexpected(BackupError::database(tables.error()));
  info.tables = tables->size();
  if (count_records) {
    auto rows = count_all_records(c);
    if (!rows) return std::unexpected(rows.error());
    info.total_rows = *rows;
  }
  auto name = meta_value(c, "display_name");
  if (!name) return std::unexpected(BackupError::database(name.error()));
  info.database_name = name->value_or("");
  auto version = user_version(c);
  if (!version) return std::unexpected(BackupError::database(version.error()));
  info.format_version = *version;
  auto taken_at = meta_value(c, "backup_taken_at");
  if (!taken_at) return std::unexpected(BackupError::database(taken_at.error()));
  info.taken_at = *taken_at;
  auto findings = check_integrity(c);
  if (!findings) return std::unexpected(BackupError::database(findings.error()));
  for (const IntegrityFinding& f : *findings) info.problems.push_back({f.kind, f.text});
  auto foreign = foreign_schema_problems(c);
  if (!foreign) return std::unexpected(foreign.error());
  for (IntegrityProblem& p : *foreign) info.problems.push_back(std::move(p));
  auto devices = count_paired_devices(c);
  if (!devices) return std::unexpected(devices.error());
  info.paired_devices = *devices;
  return info;
}

}  // namespace

velk::Expected<SnapshotInfo, BackupError> read_snapshot_info(const std::filesystem::path& path) {
  return read_snapshot_file(path, true);
}

std::string problem_list(const std::vector<IntegrityProblem>& problems, std::string_view indent,
                         std::string_view separator) {
  std::string out;
  for (const IntegrityProblem& p : problems) {
    if (!out.empty()) out += separator;
    out += indent;
    out += "[" + p.invariant + "] " + p.detail;
  }
  return out;
}

std::optional<std::string> verify_snapshot(const std::filesystem::path& path) {
  std::optional<std::string> bad;
  if (auto info = read_snapshot_file(path, false); !info) {
    bad = backup_error_text(info.error());
  } else if (has_blocking_problem(info->problems)) {
    bad = problem_list(info->problems, "", "; ");
  }
  if (bad) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return bad;
}

}  // namespace velk::core::backup
