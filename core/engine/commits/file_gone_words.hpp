// What a person is told when the database file left its path while the window had it open.
#pragma once

#include <filesystem>
#include <string>

#include "core/db/files/file_still_here.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// The refusal of a commit into a file that is gone or cut short: nothing was saved, the window
// keeps what was typed, and the restore points beside the file are named.
CommandError file_gone_refusal(const std::filesystem::path& database, db::FileGone gone);

}  // namespace velk::core::engine
