// A counter field's counter kept in _sys_field_meta.counts, with the highest next number ever
// stored under each prefix, so numbers are never handed out twice after a prefix comes back.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/connection.hpp"
#include "core/db/counter_stored.hpp"
#include "core/db/field_meta.hpp"
#include "core/value/core_error.hpp"

namespace velk::core::db {

// Stores the field's counter, or clears it, keeping the history. `field` is the row written
// when the field has no catalog row yet. Runs in the caller's transaction, if any.
std::expected<void, CoreError> store_counter(const Connection& db, const FieldMetaRow& field,
                                             const std::optional<Counter>& counter);

std::expected<std::optional<Counter>, CoreError> read_counter(const Connection& db,
                                                              std::string_view table_ident,
                                                              std::string_view field_ident);

// The highest next number remembered for the prefix (exact match).
std::expected<std::optional<std::int64_t>, CoreError> read_counter_checked(
    const Connection& db, std::string_view table_ident, std::string_view field_ident,
    std::string_view prefix);

// The history, the stored counter's own letters and next included. Assumes the column exists.
std::expected<CounterHistory, CoreError> read_counter_history(const Connection& db,
                                                              std::string_view table_ident,
                                                              std::string_view field_ident);

}  // namespace velk::core::db
