// The answers of the backup card and restore screens, and the restore marker, as the window
// layer names them; the records belong to the backups in core.
#pragma once

#include "core/backup/backup_records.hpp"

namespace velk::app {

namespace json = core::json;
using core::backup::BackupStatus;
using core::backup::IntegrityProblem;
using core::backup::OtherCopies;
using core::backup::OtherCopy;
using core::backup::PendingRestore;
using core::backup::RestoreCheck;
using core::backup::RestorePoint;
using core::backup::RestorePoints;
using core::backup::SnapshotInfo;
using core::backup::SnapshotStamp;
using core::backup::StagedRestore;
namespace restore_check = core::backup::restore_check;

}  // namespace velk::app
