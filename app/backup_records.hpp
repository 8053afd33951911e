// The answers of the backup card and restore screens, and the restore marker, as the window
// layer names them; the records belong to the backups in core.
#pragma once

#include "core/backup/backup_records.hpp"

namespace velk::app {

namespace json = core::json;
using core::BackupStatus;
using core::IntegrityProblem;
using core::PendingRestore;
using core::RestoreCheck;
using core::RestorePoint;
using core::RestorePoints;
using core::SnapshotInfo;
using core::SnapshotStamp;
using core::StagedRestore;
namespace restore_check = core::restore_check;

}  // namespace velk::app
