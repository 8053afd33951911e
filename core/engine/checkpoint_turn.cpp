// The passive checkpoint after changing commands, outside the engine's lock.
#include "core/engine/checkpoint_turn.hpp"

#include <sqlite3.h>

#include <algorithm>

#include "core/expected.hpp"

namespace velk::core::engine {

CheckpointTurn::CheckpointTurn(const std::filesystem::path& database) {
  const std::string target = database.native();
  if (target.empty() || target == ":memory:" || target.starts_with("file:")) return;
  // The log stays in WAL mode as the file says; this connection reads nothing and only checkpoints.
  if (auto opened = Connection::open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX)) {
    // SQLite finds the file in WAL mode, and opens its log, only at a connection's first reading;
    // before that a checkpoint asked of it does nothing at all and says it succeeded.
    if (!opened->exec("SELECT 1 FROM sqlite_schema LIMIT 1")) return;
    // A checkpoint that grows the file writes the first page, with the new page count, before the
    // pages past the old end; a commit that looks at the file meanwhile would take it for cut
    // short. With a chunk size SQLite first extends the file to the size the log needs; one page
    // is the chunk, so the file never ends up longer than its pages.
    auto page_size = opened->first_int64("PRAGMA page_size");
    if (page_size && *page_size && **page_size > 0) {
      int chunk = static_cast<int>(**page_size);
      velk::ignore(sqlite3_file_control(opened->handle(), "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk),
                   "without the chunk size the file grows a page at a time, as SQLite's own default");
    }
    connection_ = std::move(*opened);
  }
}

void CheckpointTurn::cover(std::uint64_t change) {
  if (change == 0 || !connection_) return;
  std::unique_lock hold(turn_, std::try_to_lock);
  if (!hold.owns_lock()) {
    for (std::uint64_t seen = wanted_.load(); seen < change && !wanted_.compare_exchange_weak(seen, change);) {
    }
    // The one running may have finished and looked for what is left before this was set down.
    if (!hold.try_lock()) return;
  }
  for (int turn = 0; turn < 2 && covered_ < std::max(change, wanted_.load()); ++turn) {
    // Every change noted by now was committed before it was noted, so this checkpoint covers them all.
    const std::uint64_t covering = changes_.load();
    if (before_run) before_run();
    int log = 0;
    int done = 0;
    velk::ignore(sqlite3_wal_checkpoint_v2(connection_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done),
                 "a checkpoint that cannot run now runs at the next turn");
    last_log_ = log;
    last_done_ = done;
    runs_.fetch_add(1);
    covered_ = covering;
  }
}

}  // namespace velk::core::engine
