// Lending read lanes: opened on first need, handed back by their lease, all closed together.
#include "core/engine/state/read_lanes.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/sqlite/mapped_reads.hpp"
#include "core/expected.hpp"

namespace velk::core::engine {
namespace {

// A lane serves small readings whole in its own request: it starts no reading aside of its own,
// and keeps at most a few found orders, which are of small tables only.
MemoLimits lane_limits(MemoLimits limits) {
  limits.aside_from = std::numeric_limits<std::uint64_t>::max();
  limits.most_order_bytes = std::min<std::size_t>(limits.most_order_bytes, std::size_t{32} << 20);
  limits.id_places_read_below = std::max(limits.id_places_read_below, limits.lane_id_places_read_below);
  return limits;
}

std::unique_ptr<ReadLane> open_lane(const std::string& file, const MemoLimits& limits, TableTotals* totals) {
  auto opened = Connection::open(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!opened) return nullptr;
  if (!set_up_connection(*opened)) return nullptr;
  // After every commit SQLite empties a lane's cache of pages; mapped, the file's pages the system
  // already caches are read again in place rather than copied in anew.
  if (!map_for_reading(*opened)) return nullptr;
  auto lane = std::make_unique<ReadLane>(ReadLane{std::move(*opened), ReadMemo(lane_limits(limits))});
  lane->memo.share_totals(totals);
  return lane;
}

}  // namespace

LaneLease::~LaneLease() {
  if (lanes_ != nullptr) lanes_->give_back(*lane_);
}

ReadLanes::ReadLanes(const std::filesystem::path& database, std::size_t most) : most_(most) {
  const std::string target = database.native();
  if (target.empty() || target == ":memory:" || target.starts_with("file:")) return;
  file_ = target;
}

std::optional<LaneLease> ReadLanes::take(const MemoLimits& limits) {
  std::unique_lock hold(guard_);
  if (closed_ || file_.empty()) return std::nullopt;
  if (!free_.empty()) {
    ReadLane* lane = free_.back();
    free_.pop_back();
    ++lent_;
    return LaneLease(*this, *lane);
  }
  // Every lane lent: the reading goes to the engine's lock, which serves it in turn among the
  // changes, rather than waiting here behind readings that may be long.
  if (lanes_.size() + opening_ >= most_) return std::nullopt;
  // The connection opens without the guard, so the lanes lent meanwhile come back at once.
  ++opening_;
  hold.unlock();
  std::unique_ptr<ReadLane> lane = open_lane(file_, limits, totals_);
  hold.lock();
  --opening_;
  if (lane == nullptr || closed_) {
    changed_.notify_all();
    return std::nullopt;
  }
  lanes_.push_back(std::move(lane));
  ++lent_;
  return LaneLease(*this, *lanes_.back());
}

void ReadLanes::give_back(ReadLane& lane) {
  // A reading ends its own transaction; one that could not is rolled back before the lane serves again.
  if (lane.connection.in_transaction())
    velk::ignore(lane.connection.exec("ROLLBACK"), "a read that cannot end now ends with its connection");
  std::lock_guard hold(guard_);
  free_.push_back(&lane);
  --lent_;
  changed_.notify_all();
}

void ReadLanes::forget_kept() {
  std::lock_guard hold(guard_);
  for (ReadLane* lane : free_) {
    ReadMemo fresh(lane->memo.limits());
    fresh.share_totals(totals_);
    lane->memo = std::move(fresh);
  }
}

void ReadLanes::close() {
  std::vector<std::unique_ptr<ReadLane>> lanes;
  {
    std::unique_lock hold(guard_);
    closed_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return lent_ == 0 && opening_ == 0; });
    free_.clear();
    lanes = std::move(lanes_);
    lanes_.clear();
  }
}

void ReadLanes::release_cached_pages() {
  std::lock_guard hold(guard_);
  for (ReadLane* lane : free_) {
    velk::ignore(sqlite3_db_release_memory(lane->connection.handle()),
                 "giving back cache is a hint; memory kept is used again");
    // The mapped pages count as the host's own while mapped.
    velk::ignore(drop_mapping(lane->connection), "a mapping not dropped now goes when the lane's connection closes");
  }
}

void ReadLanes::keep_at_most(std::size_t lanes) {
  std::vector<std::unique_ptr<ReadLane>> closing;
  {
    std::lock_guard hold(guard_);
    while (lanes_.size() > lanes && !free_.empty()) {
      ReadLane* lane = free_.back();
      free_.pop_back();
      auto owned = std::find_if(lanes_.begin(), lanes_.end(), [lane](const auto& open) { return open.get() == lane; });
      closing.push_back(std::move(*owned));
      lanes_.erase(owned);
    }
  }
  if (closing.empty()) return;
  // Closed outside the guard, so a reading taking a lane meanwhile waits for none of it.
  closing.clear();
  // While another connection of this process holds a lock on the file, SQLite keeps a closed
  // connection's descriptor open to close it later, and the guard keeps the mapping it let go of
  // for that descriptor: the pages would stay mapped.
  unmap_kept_mappings();
}

std::size_t ReadLanes::open_lanes() {
  std::lock_guard hold(guard_);
  return lanes_.size();
}

bool ReadLanes::closing() {
  std::lock_guard hold(guard_);
  return closed_;
}

}  // namespace velk::core::engine
