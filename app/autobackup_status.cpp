// Reading the automatic-backup status across threads.
#include "app/autobackup_status.hpp"

namespace velk::app {

BackupStatus autobackup_shared_copy(const SharedBackupStatus& shared) {
  std::lock_guard held(shared.lock);
  return shared.status;
}

}  // namespace velk::app
