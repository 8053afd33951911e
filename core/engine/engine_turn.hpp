// A turn on the engine for a run of commands that must not be interleaved with anyone else's.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/engine/engine.hpp"
#include "core/engine/state/turn_holder.hpp"

namespace velk::core::engine {

// Holds the engine's lock from the first command of the run to the end of the turn, so no other
// request, of this window or of a desk the database is shared with, reaches the engine between
// them: an import's checks and batches see the tables as they left them, and nobody writes into a
// table half-filled. The checkpoint its changes ask for runs once the lock is let go.
class EngineTurn {
 public:
  explicit EngineTurn(Engine& engine);
  // A turn that says whose it is and on what table, to the desks that find the lock taken. It is
  // said from before the lock is taken (a desk behind it would wait for the whole turn too) until
  // the lock is let go.
  EngineTurn(Engine& engine, TurnFor what);
  ~EngineTurn();
  EngineTurn(const EngineTurn&) = delete;
  EngineTurn& operator=(const EngineTurn&) = delete;

  Answer run(const Caller& caller, const Command& command);

 private:
  Engine& engine_;
  bool said_ = false;
  std::unique_lock<FairLock> lock_;
  std::uint64_t change_ = 0;
};

}  // namespace velk::core::engine
