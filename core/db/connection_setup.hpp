// Connection set-up: SQLite's guards, foreign keys, velk_text, velk_fold, velk_key and the journal.
#pragma once

#include <string>

#include "core/db/connection.hpp"
#include "core/expected.hpp"
#include "core/value/core_error.hpp"

struct sqlite3_value;

namespace velk::core::db {

// Defensive mode on, trusted schema off, double-quoted strings refused, foreign keys on, and
// the text functions registered. Enough for read-only connections.
velk::Expected<void, CoreError> set_up_connection(const Connection& connection);

// set_up_connection, then write-ahead logging, synchronous NORMAL, a 16 MiB journal size
// limit and the busy timeout: for every connection that may write.
velk::Expected<void, CoreError> set_connection_pragmas(const Connection& connection);

// Registers the collation velk_text and the functions velk_fold and velk_key, in that order.
velk::Expected<void, CoreError> register_text_functions(const Connection& connection);

// How a non-NULL argument of velk_fold and velk_key becomes text.
std::string sql_value_text(sqlite3_value* value);

}  // namespace velk::core::db
