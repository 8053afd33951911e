// The system's cached pages of a write-ahead log longer than the limit SQLite cuts it back to.
#pragma once

#include "core/db/sqlite/connection.hpp"

namespace velk::core::db {

// The commit that starts a log over cuts a log longer than log_size_limit back to it, and the
// system then drops every page it caches of the part cut off, under the engine's lock: a log a
// large change left at a few hundred MB took that commit 60 ms. Once every frame of the log is in
// the file nothing reads that part, so the system is told here, off the lock, that those pages are
// not needed, and the cut finds none to drop. It is advice alone: the log's bytes stay as they are,
// and a page read again comes from the disk. Nothing where the connection's log is no longer.
void let_go_of_log_past_limit(const Connection& connection);

}  // namespace velk::core::db
