// The read lanes of an engine: connections of their own on the database file, each with its own
// memo, on which a request that only reads is served without the engine's lock.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/data/reading/read_memo.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/engine/state/lane_misses.hpp"

namespace velk::core::engine {

class ReadLanes;

// One lane: its connection and what readings on it learnt. The memo is declared after the
// connection, so its kept statements are finalized before the connection closes.
struct ReadLane {
  Connection connection;
  ReadMemo memo;
};

// A lane lent to one request while it lives.
class LaneLease {
 public:
  LaneLease(ReadLanes& lanes, ReadLane& lane) : lanes_(&lanes), lane_(&lane) {}
  LaneLease(LaneLease&& other) noexcept : lanes_(other.lanes_), lane_(other.lane_) { other.lanes_ = nullptr; }
  LaneLease& operator=(LaneLease&&) = delete;
  LaneLease(const LaneLease&) = delete;
  LaneLease& operator=(const LaneLease&) = delete;
  ~LaneLease();

  ReadLane& lane() const { return *lane_; }

 private:
  ReadLanes* lanes_;
  ReadLane* lane_;
};

class ReadLanes {
 public:
  // Up to `most` lanes on the database file, opened as they are first needed; a database with no
  // file of its own (in memory) has none. More readers at once than SQLite's log has read marks
  // for (four besides the engine's own connection) would keep its checkpoints from catching up.
  explicit ReadLanes(const std::filesystem::path& database, std::size_t most = 3);
  ~ReadLanes() { close(); }
  ReadLanes(const ReadLanes&) = delete;
  ReadLanes& operator=(const ReadLanes&) = delete;

  // A free lane; a new lane's memo keeps what `limits` says. None while every lane is lent, once
  // closed, without a file, or when a lane cannot be opened.
  std::optional<LaneLease> take(const MemoLimits& limits);

  // Forgets what the readings on each lane not lent out learnt (its memo starts afresh, with the
  // same limits and totals); the connections stay open.
  void forget_kept();

  // Gives back the pages each lane not lent keeps of the file, cached or mapped; a lane lent keeps
  // its own.
  void release_cached_pages();

  // Closes lanes not lent, with what their readings kept, until no more than `lanes` are open; a
  // lane lent stays open. The next readings that find every lane lent open lanes again.
  void keep_at_most(std::size_t lanes);
  // The lanes open, lent or not.
  std::size_t open_lanes();

  // Lends no lane from now on and returns once every lane lent is back; the lanes close with this.
  void close();
  // Whether close() was called (tests wait for it).
  bool closing();

  // The totals every lane's memo shares from then on; set before any lane is taken.
  void share_totals(TableTotals* totals) { totals_ = totals; }

  // The tables a lane found too large to read whole since the engine last changed anything.
  LaneMisses misses;

  // Runs on the lane's request inside its read snapshot, once the state it reads is fixed and
  // before any gate (tests hold a reading there and change the file beside it).
  std::function<void()> in_snapshot;

 private:
  friend class LaneLease;
  void give_back(ReadLane& lane);

  std::string file_;
  std::size_t most_;
  TableTotals* totals_ = nullptr;
  std::mutex guard_;  // guards everything below
  std::condition_variable changed_;
  std::vector<std::unique_ptr<ReadLane>> lanes_;
  std::vector<ReadLane*> free_;
  std::size_t lent_ = 0;
  std::size_t opening_ = 0;
  bool closed_ = false;
};

}  // namespace velk::core::engine
