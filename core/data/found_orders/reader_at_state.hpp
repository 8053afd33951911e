// A second, read-only connection that reads the very state of the file another connection's
// reading reads, so a long reading can go on beside that connection's owner.
#pragma once

#include <functional>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// A new connection on `db`'s file, set up as every connection is, inside a read transaction at the
// state `db` reads now: `db` is within a reading (a transaction that wrote nothing) of a database
// file. An error when the state cannot be shared: no file, a write under way, or a commit that
// came in between where SQLite gives no snapshot. Tests write from another connection in
// `before_opening`, after `db`'s reading began and before the new one begins its own.
velk::Expected<Connection, CoreError> open_at_state(const Connection& db, const std::function<void()>& before_opening);

}  // namespace velk::core::data
