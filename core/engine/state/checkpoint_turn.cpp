// The passive checkpoint after changing commands, outside the engine's lock.
#include "core/engine/state/checkpoint_turn.hpp"

#include <sqlite3.h>

#include <algorithm>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/expected.hpp"

namespace velk::core::engine {

CheckpointTurn::CheckpointTurn(const std::filesystem::path& database, const db::FileSeen* seen) : seen_(seen) {
  const std::string target = database.native();
  if (target.empty() || target == ":memory:" || target.starts_with("file:")) return;
  // The log stays in WAL mode as the file says; this connection reads nothing and only checkpoints.
  if (auto opened = Connection::open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX)) {
    // SQLite finds the file in WAL mode, and opens its log, only at a connection's first reading;
    // before that a checkpoint asked of it does nothing at all and says it succeeded.
    if (!opened->exec("SELECT 1 FROM sqlite_schema LIMIT 1")) return;
    db::grow_file_before_checkpoints(*opened);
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
    // A file found written over by another takes nothing more of this program's log. It is looked
    // at before each checkpoint too: one copied over while the log still held frames not yet in the
    // file would otherwise take them, and the header they left would pass for the file's own.
    if (seen_ != nullptr && (seen_->forsaken() || db::take_header(connection_, *seen_))) return;
    // Every change noted by now was committed before it was noted, so this checkpoint covers them all.
    const std::uint64_t covering = changes_.load();
    if (before_run) before_run();
    int log = 0;
    int done = 0;
    velk::ignore(sqlite3_wal_checkpoint_v2(connection_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done),
                 "a checkpoint that cannot run now runs at the next turn");
    last_log_ = log;
    last_done_ = done;
    if (seen_ != nullptr) {
      if (auto size = db::file_size_now(connection_)) seen_->saw(*size);
      // The header this checkpoint left is the file's own, so one copied over it later is told.
      velk::ignore(db::take_header(connection_, *seen_),
                   "a header that cannot be read now is read at the next checkpoint; until then no copy-over is told");
    }
    runs_.fetch_add(1);
    covered_ = covering;
  }
}

}  // namespace velk::core::engine
