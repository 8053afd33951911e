// The restore marker beside a database, and the exchange of files it asks for at the next open.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/app_data/backup_answers.hpp"
#include "app/app_data/desktop_files.hpp"
#include "app/opening/open_records.hpp"
#include "app/window_errors.hpp"
#include "core/expected.hpp"

namespace velk::app {

// Moves the database aside, puts the staged copy in its place and carries the database's
// identity into it; none when there is no marker. Each step looks at the files afresh, so an
// interrupted exchange resumes where it stopped. The caller holds the database's claim.
// The error is the backup error's text, with its message when it is a disk's fault the person can mend.
velk::Expected<std::optional<RestoreApplied>, window_error::Backup> finish_staged_restore(
    const std::filesystem::path& database);

}  // namespace velk::app
