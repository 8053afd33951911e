// Who holds the engine's turn across several commands, and for what: readable without the engine's
// lock, so a desk that finds the lock taken can be told why instead of waiting unaware.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// An import (or its check) filling or reading a table in one turn.
struct TurnFor {
  std::string holder;  // the person's display name
  std::string table;   // the table's display name
  bool operator==(const TurnFor&) const = default;
};

class TurnHolder {
 public:
  void hold(TurnFor what) {
    std::scoped_lock lock(lock_);
    held_ = std::move(what);
  }
  void clear() {
    std::scoped_lock lock(lock_);
    held_.reset();
  }
  std::optional<TurnFor> held() const {
    std::scoped_lock lock(lock_);
    return held_;
  }

 private:
  mutable std::mutex lock_;
  std::optional<TurnFor> held_;
};

// The answer to a desk's request that would wait behind the turn: nothing of the request ran, so
// the desk asks again until the turn has ended.
value::CommandError waiting_for_turn(const TurnFor& what);
// Whether an answer is that refusal.
bool is_waiting_for_turn(const value::CommandError& error);

}  // namespace velk::core::engine
