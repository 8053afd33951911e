// A write-ahead log longer than the limit SQLite cuts it back to: cut off the engine's lock, or its
// cached pages let go of.
#pragma once

#include <cstdint>
#include <string>

#include "core/db/sqlite/connection.hpp"

namespace velk::core::db {

// The commit that starts a log over cuts a log longer than log_size_limit back to it, under the
// engine's lock: for a log a large change left at a few hundred MB, the system freeing its blocks
// and dropping every page it caches of the part cut off took that commit 10 to 60 ms. So the turn
// that checkpoints cuts such a log itself, off the lock, once every frame of it is in the file
// (`cut_copied_log`), and the commit finds an empty log to start over.

// The log beside the connection's file, by its name as SQLite gives it; empty for none.
std::string log_path_of(const Connection& connection);

// The size of the log at `log` now; 0 where there is none.
std::int64_t log_bytes(const std::string& log);

// Cuts the connection's log to nothing by a TRUNCATE checkpoint, once a checkpoint has copied every
// frame of it into the file, and syncs the cut. It takes SQLite's writer lock for as long as the
// system takes to free the log's blocks (a commit that comes meanwhile waits in its busy handler,
// as for any other writer), and waits for nothing: with the connection's busy handler off for
// that call, a commit under way, or a reader whose snapshot still reads frames of the log, makes
// it give up at once, the log as it was. A reader of the file alone is no hindrance: its snapshot
// holds the file as it is. The cut is synced before the turn's look takes the log's new round, so
// a power cut leaves the log as the last checkpoint synced it or empty beside the mark the turn
// made; a commit just after the cut leaves what a commit that starts the log over leaves. True
// when the log was cut and the cut is on the disk.
bool cut_copied_log(const Connection& connection);

// Where the log cannot be cut now: the system is told, off the lock, that the cached pages of the
// part past the limit are not needed, so the commit that cuts it finds none to drop. It is advice
// alone: the log's bytes stay as they are, and a page read again comes from the disk. Nothing
// where the connection's log is no longer.
void let_go_of_log_past_limit(const Connection& connection);

}  // namespace velk::core::db
