// Stand-ins for two follow-up steps of opening that other parts of the engine own: rebuilding a
// table's view (schema changes) and the one-time upgrade of message tables (mail). Each keeps
// its final signature, so the owners replace only the definitions in open_followup_seam.cpp.
#pragma once

#include <expected>
#include <string_view>

#include "core/db/database.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// Drops and recreates "_view_" + table, which adds the table's worked-out fields.
std::expected<void, CoreError> rebuild_view(const Database& db, std::string_view table);

// Rewrites the message tables' setup once and drops _sys_message_originals; nothing on a
// read-only connection or when that table does not exist.
void retire_message_originals(const Database& db);

}  // namespace velk::core
