// Waiting for a long reading aside with the engine's lock let go, so every other request of the
// window and the desks is answered meanwhile.
#pragma once

#include <utility>

#include "core/engine/state/engine_core.hpp"

namespace velk::core::engine {

// Runs `wait` with the engine's lock let go and takes the lock again after it, in turn behind
// those that came meanwhile, before answering. Only for a request the memo says may wait so
// (ReadMemo::may_wait_aside: one of its own, holding the lock through an entry of the engine, not
// nested in another's handler): its read snapshot and turn end first, so the connection is left
// as every other request expects to find it, and `wait` must touch nothing of the engine's.
template <class Wait>
auto wait_with_lock_let_go(Engine& engine, Wait&& wait) {
  engine.read_memo.end_snapshot();
  struct TakenAgain {
    FairLock& lock;
    ~TakenAgain() { lock.lock(); }
  };
  engine.mutex().unlock();
  TakenAgain again{engine.mutex()};
  return std::forward<Wait>(wait)();
}

}  // namespace velk::core::engine
