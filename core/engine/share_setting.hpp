// Sharing on open, remembered in _sys_meta as the file's canonical path and this computer's name.
#pragma once

#include <expected>

#include "core/db/database.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// True only when both keys are there and name this file on this computer; never fails.
bool share_on_open_setting(const Database& db);
std::expected<void, CoreError> set_share_on_open_setting(const Database& db, bool on);

}  // namespace velk::core
