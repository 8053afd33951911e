// Reading what a snapshot holds, and checking a new copy before it is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/backup/backup_error.hpp"
#include "core/backup/backup_records.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {

// The invariants that make a snapshot unusable. "foreign-schema" is a `_sys_` object or a
// trigger this program never writes: a copy fetched from a bucket others may write would bring
// it into the live file.
bool is_blocking_invariant(std::string_view invariant);
bool has_blocking_problem(const std::vector<IntegrityProblem>& problems);

// The records of every user table together.
velk::Expected<std::int64_t, BackupError> count_all_records(const Connection& db);

// The rows of the paired-device list, revoked devices included.
velk::Expected<std::uint64_t, BackupError> count_paired_devices(const Connection& db);

// Opens the file read-only and reads its name, format, tables, records, integrity findings and
// devices. Only reads.
velk::Expected<SnapshotInfo, BackupError> read_snapshot_info(const std::filesystem::path& path);

// None for a sound copy; otherwise the copy is deleted and the answer says why.
std::optional<std::string> verify_snapshot(const std::filesystem::path& path);

// "[invariant] detail" for each problem, joined by `separator`, each line after `indent`.
std::string problem_list(const std::vector<IntegrityProblem>& problems, std::string_view indent,
                         std::string_view separator);

}  // namespace velk::core::backup
