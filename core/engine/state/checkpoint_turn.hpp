// The passive checkpoint of the write-ahead log after changing commands, run on a thread and a
// connection of its own, outside the engine's lock and after the change's answer went out, so that
// no request waits behind the disk syncs of a checkpoint and commits that come together share one;
// and the cut of a log a large change left long, once it is copied whole, so that no save waits for
// the system to free its blocks (core/db/connections.md).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "core/db/files/file_still_here.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/connection_setup.hpp"

namespace velk::core::engine {

class CheckpointTurn {
 public:
  // Opens its connection to the database file and starts its thread; a database with no file of
  // its own (in memory) has no turn, and its checkpoint runs where the change ran. After each
  // checkpoint `seen`, when given (it outlives the turn), sees the file's size and header; once it
  // found the file written over by another, no checkpoint runs.
  explicit CheckpointTurn(const std::filesystem::path& database, const db::FileSeen* seen = nullptr);
  ~CheckpointTurn() { close(); }
  CheckpointTurn(const CheckpointTurn&) = delete;
  CheckpointTurn& operator=(const CheckpointTurn&) = delete;

  bool available() const { return available_; }

  // Under the engine's lock, once a changing command is complete: the number of its change, which a
  // checkpoint must cover.
  std::uint64_t note_change() { return changes_.fetch_add(1) + 1; }

  // Outside the engine's lock: asks for a checkpoint that covers change `change` and returns at
  // once. The turn's thread runs one unless one that began after the change was noted has run, so
  // covers asked while a checkpoint runs share the next one. The log is synced only at checkpoints,
  // so an answer that waited for its checkpoint would be no safer than those before it. 0 covers
  // nothing. A busy or failed checkpoint only leaves the log for the next one.
  void cover(std::uint64_t change);

  // Returns once every cover asked before it was dealt with: covered, or refused as the file was
  // found written over.
  void settle();

  // Lets the checkpoints asked for so far run, then stops the thread and closes the connection; no
  // checkpoint runs after it.
  void close();

  // At the engine's opening, once every frame of the log is found in the file: where a large change
  // before this opening left the log longer than the limit SQLite cuts it back to, has the thread
  // cut it now, before the engine takes any request, and returns once it is cut or given up.
  void cut_long_log();

  // Checkpoints run so far, and logs cut by them.
  std::uint64_t runs() const { return runs_.load(); }
  std::uint64_t cuts() const { return cuts_.load(); }
  // The frames in the log and the frames of it copied into the file, as the last checkpoint left
  // them (-1 when it could not run).
  std::pair<int, int> last_frames() {
    std::lock_guard hold(state_);
    return {last_log_, last_done_};
  }

  // Runs just before each checkpoint, on the turn's thread (tests hold it there).
  void set_before_run(std::function<void()> before) {
    std::lock_guard hold(state_);
    before_run_ = std::move(before);
  }
  // The size past which a log whose frames are all in the file is cut: the limit SQLite cuts it
  // back to (tests cut shorter logs, to reach the cut with a few records).
  void set_cut_from(std::int64_t bytes) { cut_from_.store(bytes); }

 private:
  void work();
  // One checkpoint; false when the file was found written over, so none ran. A log longer than
  // `cut_from_` that it copied whole is cut back to nothing (db::cut_copied_log), off the engine's
  // lock, where no reader or commit is in the way; the commit that starts the log over cuts it
  // otherwise.
  bool run_one(const std::function<void()>& before, int& log, int& done);
  // `seen_` takes the file as a checkpoint left it; whether it was found written over.
  bool look_after();

  Connection connection_;  // the turn's thread alone uses it once the thread runs
  std::string log_;        // the log's path, as SQLite names it
  const db::FileSeen* seen_ = nullptr;
  bool available_ = false;
  std::atomic<std::uint64_t> changes_{0};
  std::atomic<std::uint64_t> runs_{0};
  std::atomic<std::uint64_t> cuts_{0};
  std::atomic<std::int64_t> cut_from_{db::log_size_limit};

  std::mutex state_;  // guards what follows
  std::condition_variable asked_;
  std::condition_variable dealt_;
  std::uint64_t wanted_ = 0;   // the latest change a cover asked for
  std::uint64_t covered_ = 0;  // the latest change a checkpoint that ran covers
  std::uint64_t dealt_with_ = 0;
  bool stopping_ = false;
  std::function<void()> before_run_;
  int last_log_ = -1;
  int last_done_ = -1;
  std::thread thread_;  // last: started once the rest is set
};

}  // namespace velk::core::engine
