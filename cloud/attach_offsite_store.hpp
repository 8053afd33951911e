// Attaching the store that "offsite.json" beside a database names to the database's backups.
#pragma once

#include <filesystem>
#include <string>

#include "core/backup/backup_settings.hpp"
#include "core/expected.hpp"

namespace velk::cloud {

// The settings with the store and key prefix of offsite.json; unchanged when there is no file.
// An unreadable or invalid file is the error, and the settings then keep no store.
velk::Expected<core::backup::BackupSettings, std::string> attach_offsite_store(const std::filesystem::path& database,
                                                                               core::backup::BackupSettings settings);

}  // namespace velk::cloud
