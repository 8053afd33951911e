// The passive checkpoint of the write-ahead log after changing commands, run outside the engine's
// lock on a connection of its own, so that no request waits behind another one's disk syncs and
// commits that come together share one checkpoint.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <utility>

#include "core/db/sqlite/connection.hpp"
#include "core/db/files/file_still_here.hpp"

namespace velk::core::engine {

class CheckpointTurn {
 public:
  // Opens its connection to the database file; a database with no file of its own (in memory)
  // has no turn, and its checkpoint runs where the change ran. After each checkpoint `seen`, when
  // given (it outlives the turn), sees the file's size and header; once it found the file written
  // over by another, no checkpoint runs.
  explicit CheckpointTurn(const std::filesystem::path& database, const db::FileSeen* seen = nullptr);

  bool available() const { return static_cast<bool>(connection_); }

  // Under the engine's lock, once a changing command is complete: the number of its change, which a
  // checkpoint must cover.
  std::uint64_t note_change() { return changes_.fetch_add(1) + 1; }

  // Outside the engine's lock: runs a checkpoint that covers change `change` unless one that began
  // after it was noted has run. While another caller's checkpoint runs, this one does not wait for
  // it (its answer would wait behind the disk syncs): that caller runs one more checkpoint for the
  // changes left to cover, and whatever comes after it is left to the next change's cover. 0 covers
  // nothing. Its outcome is ignored, as a busy or failed checkpoint only leaves the log for the next one.
  void cover(std::uint64_t change);

  // Closes the turn's connection; no checkpoint runs after it.
  void close() {
    std::lock_guard hold(turn_);
    connection_ = Connection{};
  }

  // Checkpoints run so far.
  std::uint64_t runs() const { return runs_.load(); }
  // The frames in the log and the frames of it copied into the file, as the last checkpoint left
  // them (-1 when it could not run); read once no checkpoint runs.
  std::pair<int, int> last_frames() {
    std::lock_guard hold(turn_);
    return {last_log_, last_done_};
  }

  // Runs just before each checkpoint, on the thread that runs it (tests hold it there).
  std::function<void()> before_run;

 private:
  Connection connection_;
  const db::FileSeen* seen_ = nullptr;
  std::mutex turn_;  // one checkpoint at a time; guards connection_ use and covered_
  std::atomic<std::uint64_t> changes_{0};
  std::uint64_t covered_ = 0;
  std::atomic<std::uint64_t> wanted_{0};  // the latest change whose cover met a checkpoint running
  int last_log_ = -1;
  int last_done_ = -1;
  std::atomic<std::uint64_t> runs_{0};
};

}  // namespace velk::core::engine
