// The status an automatic-backup thread shares with its window, and the copy the window reads.
#pragma once

#include <mutex>

#include "app/backup_records.hpp"
#include "core/backup/backup_status.hpp"

namespace velk::app {

using core::backup::SharedBackupStatus;

// Every member copied under the lock, so the counters and the last error always belong together.
// The lock is held by a scope guard only, so a backup round that failed part-way can never leave
// it held and the window always gets its copy.
BackupStatus autobackup_shared_copy(const SharedBackupStatus& shared);

}  // namespace velk::app
