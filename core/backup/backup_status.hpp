// The backup status of a database: its snapshots here and off the machine, and replaced copies.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "core/backup/backup_error.hpp"
#include "core/backup/backup_records.hpp"
#include "core/backup/backup_settings.hpp"
#include "core/db/integrity/fingerprint.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {

// The status an automatic-backup thread shares with its window; changed only under `lock`,
// which is never held across a listing.
struct SharedBackupStatus {
  mutable std::mutex lock;
  BackupStatus status;
};

// Every member copied under the lock, so the counters and the last error always belong together.
// The lock is held by a scope guard only, so a backup round that failed part-way can never leave
// it held and the window always gets its copy.
BackupStatus autobackup_shared_copy(const SharedBackupStatus& shared);

// The status as the folders and the store show it now, with no failures. Lists the store, so it
// may take as long as the store's time limits allow.
BackupStatus read_backup_status(const std::filesystem::path& database, const BackupSettings& settings);

// The two folders lie on one device: each, or its nearest existing parent, reports the same one.
bool same_device(const std::filesystem::path& a, const std::filesystem::path& b);

// The fingerprint recorded in the newest snapshot; none when there is none or it cannot be read.
std::optional<Fingerprint> latest_snapshot_fingerprint(const std::filesystem::path& database,
                                                       const BackupSettings& settings);

}  // namespace velk::core::backup
