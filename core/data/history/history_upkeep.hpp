// Upkeep of the change history: the kept days, the horizon, the purge and the small services
// that dropping tables and picking field idents rely on.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// The `history_keep_days` text read as days: trimmed, an optional "+", decimal digits that fit
// 32 bits unsigned; anything else reads as 0 (keep everything).
std::uint32_t parse_keep_days(std::string_view text);
// 0 when the setting is absent or unreadable; an error only when `_sys_meta` cannot be read.
velk::Expected<std::uint32_t, CoreError> kept_history_days(const Connection& db);
// The earliest time for which history can still exist, or none when neither limit is known.
velk::Expected<std::optional<std::string>, CoreError> history_horizon(const Connection& db);
// Deletes history and sign-in rows older than the kept days; the number of rows deleted.
velk::Expected<std::uint64_t, CoreError> purge_old_history(const Connection& db);

velk::Expected<bool, CoreError> has_history_table(const Connection& db, KeptStatements* kept = nullptr);
velk::Expected<std::uint64_t, CoreError> forget_table_history(const Connection& db, std::string_view table);
// Field idents that history rows or role grants still name for the table, so a new field never
// comes to inherit them.
velk::Expected<std::set<std::string>, CoreError> remembered_field_idents(const Connection& db, std::string_view table);

}  // namespace velk::core::data
