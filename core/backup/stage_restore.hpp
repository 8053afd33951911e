// Staging a restore beside the database, and cancelling a staged one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/backup/backup_error.hpp"
#include "core/backup/backup_records.hpp"
#include "core/backup/backup_settings.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {

// Whole seconds since 1970 by the system clock; tests give their own.
using SecondsClock = std::function<std::int64_t()>;
std::int64_t system_seconds();

// Examines the point, refuses a damaged one before any file is touched, then writes the pending
// copy and the marker (both flushed to the disk) and removes fetched copies.
velk::Expected<PendingRestore, BackupError> stage_restore(const std::filesystem::path& database,
                                                          const BackupSettings& settings, std::string_view stamp,
                                                          const SecondsClock& clock = system_seconds);

// The staging of a point already examined, from the refusal of a damaged one on.
velk::Expected<PendingRestore, BackupError> stage_examined(const std::filesystem::path& database,
                                                           const BackupSettings& settings,
                                                           const StagedRestore& examined,
                                                           const SecondsClock& clock = system_seconds);

// Removes the pending copy, the marker and the fetched copies.
velk::Expected<void, BackupError> cancel_restore(const std::filesystem::path& database, const BackupSettings& settings);

}  // namespace velk::core::backup
