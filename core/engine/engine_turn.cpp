// A turn on the engine: its lock across several commands, the checkpoint after it.
#include "core/engine/engine_turn.hpp"

#include "core/engine/state/checkpoint_claim.hpp"

namespace velk::core::engine {

EngineTurn::EngineTurn(Engine& engine) : engine_(engine), lock_(engine.mutex()) {
  engine_.read_memo.keep_lock_through(true);
}

// The member initialisers run in order: the holder is said before the lock is waited for.
EngineTurn::EngineTurn(Engine& engine, TurnFor what)
    : engine_(engine), said_((engine.turn_for.hold(std::move(what)), true)), lock_(engine.mutex()) {
  engine_.read_memo.keep_lock_through(true);
}

EngineTurn::~EngineTurn() {
  engine_.read_memo.keep_lock_through(false);
  if (said_) engine_.turn_for.clear();
  lock_.unlock();
  // The latest change noted covers every earlier one of the turn.
  run_checkpoint(engine_, change_);
}

Answer EngineTurn::run(const Caller& caller, const Command& command) {
  MemoTurn memo(engine_.read_memo);
  Answer answer = handle_request_locked(engine_, caller, command);
  if (const std::uint64_t change = claim_checkpoint(engine_); change != 0) change_ = change;
  return answer;
}

}  // namespace velk::core::engine
