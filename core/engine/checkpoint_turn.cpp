// The passive checkpoint after changing commands, outside the engine's lock.
#include "core/engine/checkpoint_turn.hpp"

#include <sqlite3.h>

namespace velk::core::engine {

CheckpointTurn::CheckpointTurn(const std::filesystem::path& database) {
  const std::string target = database.native();
  if (target.empty() || target == ":memory:" || target.starts_with("file:")) return;
  // The log stays in WAL mode as the file says; this connection reads nothing and only checkpoints.
  if (auto opened = Connection::open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX)) {
    connection_ = std::move(*opened);
  }
}

void CheckpointTurn::cover(std::uint64_t change) {
  if (change == 0 || !connection_) return;
  std::lock_guard hold(turn_);
  if (covered_ >= change) return;
  // Every change noted by now was committed before it was noted, so this checkpoint covers them all.
  const std::uint64_t covering = changes_.load();
  if (before_run) before_run();
  int log = 0;
  int done = 0;
  (void)sqlite3_wal_checkpoint_v2(connection_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done);
  runs_.fetch_add(1);
  covered_ = covering;
}

}  // namespace velk::core::engine
