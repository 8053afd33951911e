// A table's largest record id, read along its own key at once: how the readings beside the lock
// judge a table's size without counting it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// The largest id (0 when the table is empty); none when it is below zero, which no id this
// program gives is, so the table's size cannot be judged by it.
velk::Expected<std::optional<std::uint64_t>, CoreError> largest_id(const db::Connection& db, db::KeptStatements* kept,
                                                                   std::string_view table);

}  // namespace velk::core::data
