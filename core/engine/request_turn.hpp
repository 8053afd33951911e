// The steps around every request answered under the engine's lock, the window's and the desks'
// alike: the memo's turn while the lock is held, then the checkpoint the request's change claimed,
// run once the lock is let go so that the next request need not wait for it.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "core/data/read_memo.hpp"
#include "core/engine/dispatch.hpp"
#include "core/engine/engine_core.hpp"
#include "core/engine/fair_lock.hpp"

namespace velk::core::engine {

// Runs `body` under the held `lock` in a memo turn, lets the lock go and runs the checkpoint.
template <class Body>
Answer answer_in_turn(Engine& engine, std::unique_lock<FairLock>& lock, Body&& body) {
  std::optional<data::MemoTurn> turn(std::in_place, engine.read_memo);
  Answer answer = std::forward<Body>(body)();
  turn.reset();
  const std::uint64_t change = claim_checkpoint(engine);
  lock.unlock();
  run_checkpoint(engine, change);
  return answer;
}

}  // namespace velk::core::engine
