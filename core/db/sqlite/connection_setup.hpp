// Connection set-up: SQLite's guards, foreign keys, velk_text, velk_fold, velk_key(_text) and the journal.
#pragma once

#include <cstdint>
#include <string>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

struct sqlite3_value;

namespace velk::core::db {

// Defensive mode on, trusted schema off, double-quoted strings refused, foreign keys on, and
// the text functions registered. Enough for read-only connections.
velk::Expected<void, CoreError> set_up_connection(const Connection& connection);

// The size SQLite cuts a longer log back to when a commit starts it over from its beginning.
inline constexpr std::int64_t log_size_limit = std::int64_t{16} << 20;

// set_up_connection, then write-ahead logging, synchronous NORMAL, the journal size limit
// (log_size_limit) and the busy timeout: for every connection that may write.
velk::Expected<void, CoreError> set_connection_pragmas(const Connection& connection);

// Has every checkpoint on the connection extend the file to the size its log needs before it
// writes a page: a checkpoint otherwise writes the first page, with the new page count, ahead of
// the pages past the old end, so for a while the file is shorter than its header says, and for
// good if the disk fills midway. One page is the chunk, so the file never ends up longer than its
// pages. For every connection that may checkpoint, which every connection to the file may when it
// is the last to close; a file with no pages yet (new) keeps SQLite's default.
void grow_file_before_checkpoints(const Connection& connection);

// For a connection that only reads the live file beside the engine (the backups'): it runs no
// checkpoint after its own commits, so the engine's checkpoints are the only ones while it is
// open. Closing it last still checkpoints, growing the file first as above.
void leave_checkpoints_to_the_engine(const Connection& connection);

// How much of a database file a read lane maps. Mapping costs address space, not memory: the
// pages it shows are the system's file cache, read without a copy into SQLite's own cache, which
// WAL mode empties after every commit. 1 GiB holds every database a small office keeps, three
// lanes of it are a sliver of a 64-bit address space, and beyond it SQLite reads the rest as before.
inline constexpr std::int64_t mapped_read_bytes = std::int64_t{1} << 30;

// Has SQLite read the connection's main file through a mapping of up to `bytes`, once the guard
// against a file cut short under it stands (mapped_reads.hpp); without the guard it reads as before.
velk::Expected<void, CoreError> map_for_reading(const Connection& connection, std::int64_t bytes = mapped_read_bytes);

// Lets go of the connection's mapping, and so of the pages it holds resident; the next reading
// maps the file again. Not while a reading on the connection is under way.
velk::Expected<void, CoreError> drop_mapping(const Connection& connection);

// Registers the collation velk_text and the functions velk_fold, velk_key and velk_key_text, in that order.
velk::Expected<void, CoreError> register_text_functions(const Connection& connection);

// How a non-NULL argument of velk_fold, velk_key and velk_key_text becomes text.
std::string sql_value_text(sqlite3_value* value);

}  // namespace velk::core::db
