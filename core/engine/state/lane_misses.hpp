// The tables a read lane last found too large to read whole, so that readings of them that no lane
// could serve go to the engine's lock at once, without a snapshot opened on a lane first.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>

#include "core/namespaces.hpp"

namespace velk::core::engine {

// Only ever a shortcut: the lock answers every reading a lane would, so a table noted here that
// has shrunk since (by another connection's deletions, which the engine does not see) is only read
// under the lock, as a large one is, until the engine next changes anything. The engine's changes
// forget every table noted before them.
class LaneMisses {
 public:
  // The engine's changes so far, read before the lane's snapshot that may find a table too large.
  std::uint64_t changes() const { return changes_.load(std::memory_order_acquire); }
  // Called after each changing command of the engine, committed or not.
  void changed() { changes_.fetch_add(1, std::memory_order_acq_rel); }

  // The table was found too large at a snapshot taken after `changes` were counted.
  void note(const std::string& table, std::uint64_t changes) {
    std::scoped_lock hold(guard_);
    if (changes != noted_at_) {
      if (changes < noted_at_ || changes != this->changes()) return;
      tables_.clear();
      noted_at_ = changes;
    }
    tables_.insert(table);
  }

  // Whether the table was found too large since the engine last changed anything.
  bool known(const std::string& table) const {
    std::scoped_lock hold(guard_);
    return noted_at_ == changes() && tables_.contains(table);
  }

 private:
  std::atomic<std::uint64_t> changes_{0};
  mutable std::mutex guard_;  // guards what is below
  std::uint64_t noted_at_ = 0;
  std::unordered_set<std::string> tables_;
};

}  // namespace velk::core::engine
