// The passive checkpoint after changing commands, and the cut of a long log it copied, on the turn's thread.
#include "core/engine/state/checkpoint_turn.hpp"

#include <sqlite3.h>

#include <algorithm>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/sqlite/log_cache.hpp"
#include "core/expected.hpp"

namespace velk::core::engine {

CheckpointTurn::CheckpointTurn(const std::filesystem::path& database, const db::FileSeen* seen) : seen_(seen) {
  const std::string target = database.native();
  if (target.empty() || target == ":memory:" || target.starts_with("file:")) return;
  // The log stays in WAL mode as the file says; this connection reads nothing and only checkpoints.
  auto opened = Connection::open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!opened) return;
  // SQLite finds the file in WAL mode, and opens its log, only at a connection's first reading;
  // before that a checkpoint asked of it does nothing at all and says it succeeded.
  if (!opened->exec("SELECT 1 FROM sqlite_schema LIMIT 1")) return;
  db::grow_file_before_checkpoints(*opened);
  // A log found long (a large change just before, by another program or a run that ended without
  // closing) is let go of now, before the engine takes any request; the engine has it cut once it
  // has looked at the file (cut_long_log).
  db::let_go_of_log_past_limit(*opened);
  log_ = db::log_path_of(*opened);
  connection_ = std::move(*opened);
  available_ = true;
  thread_ = std::thread([this] { work(); });
}

void CheckpointTurn::cut_long_log() {
  if (!available_ || db::log_bytes(log_) <= cut_from_.load()) return;
  cover(note_change());
  settle();
}

void CheckpointTurn::cover(std::uint64_t change) {
  if (change == 0 || !available_) return;
  {
    std::lock_guard hold(state_);
    if (stopping_ || change <= wanted_) return;
    wanted_ = change;
  }
  asked_.notify_one();
}

void CheckpointTurn::settle() {
  std::unique_lock hold(state_);
  const std::uint64_t asked = wanted_;
  // The thread deals with everything asked before it stops, and nothing is asked once it stops.
  dealt_.wait(hold, [&] { return dealt_with_ >= asked; });
}

void CheckpointTurn::close() {
  {
    std::lock_guard hold(state_);
    stopping_ = true;
  }
  asked_.notify_one();
  if (thread_.joinable()) thread_.join();
  connection_ = Connection{};
  available_ = false;
}

void CheckpointTurn::work() {
  std::unique_lock hold(state_);
  for (;;) {
    asked_.wait(hold, [&] { return stopping_ || wanted_ > dealt_with_; });
    if (wanted_ <= dealt_with_) return;  // stopping, and nothing left asked
    const std::uint64_t asked = wanted_;
    if (covered_ < asked) {
      const std::function<void()> before = before_run_;
      hold.unlock();
      // Every change noted by now was committed before it was noted, so this checkpoint covers them
      // all, the one asked for among them.
      const std::uint64_t covering = changes_.load();
      int log = -1;
      int done = -1;
      const bool ran = run_one(before, log, done);
      hold.lock();
      if (ran) {
        covered_ = std::max(covered_, covering);
        last_log_ = log;
        last_done_ = done;
      }
    }
    dealt_with_ = asked;
    dealt_.notify_all();
  }
}

bool CheckpointTurn::run_one(const std::function<void()>& before, int& log, int& done) {
  // A file found written over by another takes nothing more of this program's log. It is looked at
  // before each checkpoint too: one copied over while the log still held frames not yet in the file
  // would otherwise take them, and the header they left would pass for the file's own.
  if (seen_ != nullptr && (seen_->forsaken() || db::take_header(connection_, *seen_))) return false;
  if (before) before();
  velk::ignore(sqlite3_wal_checkpoint_v2(connection_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done),
               "a checkpoint that cannot run now runs at the next turn");
  // The file as this checkpoint left it; a file found written over now keeps the log whole, as the
  // engine's stop sets it aside.
  const bool written_over = look_after();
  // Every frame is in the file: the next commit starts the log over, and would cut it, under the
  // engine's lock, had it grown long; it is cut here instead, or where a reader or a commit is in
  // the way, its cached pages let go of.
  if (log >= 0 && done == log && db::log_bytes(log_) > cut_from_.load()) {
    if (!written_over && db::cut_copied_log(connection_)) {
      cuts_.fetch_add(1);
      // The log's new round, for the file's own.
      velk::ignore(look_after(), "a file written over since is told at the next look");
    } else {
      db::let_go_of_log_past_limit(connection_);
    }
  }
  runs_.fetch_add(1);
  return true;
}

bool CheckpointTurn::look_after() {
  if (seen_ == nullptr) return false;
  if (auto size = db::file_size_now(connection_)) seen_->saw(*size);
  // The header this checkpoint left is the file's own, so one copied over it later is told; one that
  // cannot be read now is read at the next checkpoint.
  return db::take_header(connection_, *seen_);
}

}  // namespace velk::core::engine
