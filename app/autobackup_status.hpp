// The status an automatic-backup thread shares with its window, and the copy the window reads.
#pragma once

#include <mutex>

#include "app/backup_records.hpp"

namespace velk::app {

// The backup thread changes `status` only while it holds `lock`.
struct SharedBackupStatus {
  mutable std::mutex lock;
  BackupStatus status;
};

// Every member copied under the lock, so the counters and the last error always belong together.
// The lock is held by a scope guard only, so a backup round that failed part-way can never leave
// it held and the window always gets its copy.
BackupStatus autobackup_shared_copy(const SharedBackupStatus& shared);

}  // namespace velk::app
