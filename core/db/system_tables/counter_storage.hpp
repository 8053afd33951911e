// A counter field's counter kept in _sys_field_meta.counts, with the highest next number ever
// stored under each prefix, so numbers are never handed out twice after a prefix comes back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/db/system_tables/counter_stored.hpp"
#include "core/db/system_tables/field_meta.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

// Stores the field's counter, or clears it, keeping the history. `field` is the row written
// when the field has no catalog row yet. Runs in the caller's transaction, if any.
velk::Expected<void, CoreError> store_counter(const Connection& db, const FieldMetaRow& field,
                                              const std::optional<Counter>& counter);

velk::Expected<std::optional<Counter>, CoreError> read_counter(const Connection& db, std::string_view table_ident,
                                                               std::string_view field_ident);

// The highest next number remembered for the prefix (exact match).
velk::Expected<std::optional<std::int64_t>, CoreError> read_counter_checked(const Connection& db,
                                                                            std::string_view table_ident,
                                                                            std::string_view field_ident,
                                                                            std::string_view prefix);

// The history, the stored counter's own letters and next included. Assumes the column exists.
velk::Expected<CounterHistory, CoreError> read_counter_history(const Connection& db, std::string_view table_ident,
                                                               std::string_view field_ident);

}  // namespace velk::core::db
