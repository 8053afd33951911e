// The record-lock table's plain operations on one key, and whether a caller can see the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::engine {

const LockEntry* find_lock(const Engine& engine, const LockKey& key);
// Returns the entry it replaced, if any.
std::optional<LockEntry> put_lock(Engine& engine, const LockKey& key, LockEntry entry);
bool has_lock(const Engine& engine, const LockKey& key);
void drop_lock(Engine& engine, const LockKey& key);

// True when the record exists in `source`, the quoted name its table's records are read from, and
// lies inside the row filter. With `kept`, its statements are the ones kept on the connection
// between requests.
velk::Expected<bool, CoreError> record_visible(const Connection& db, std::string_view source, std::int64_t id,
                                               const std::optional<std::string>& row_filter,
                                               KeptStatements* kept = nullptr);

}  // namespace velk::core::engine
