// The checkpoint a changing command asked for, claimed under the engine's lock and run after it.
#include "core/engine/state/checkpoint_claim.hpp"

#include <sqlite3.h>

#include "core/expected.hpp"

namespace velk::core::engine {

std::uint64_t claim_checkpoint(Engine& engine) {
  if (!engine.checkpoint_wanted) return 0;
  engine.checkpoint_wanted = false;
  if (engine.checkpoint_turn.available()) return engine.checkpoint_turn.note_change();
  int log = 0;
  int done = 0;
  velk::ignore(
      sqlite3_wal_checkpoint_v2(engine.database.connection.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done),
      "a checkpoint that cannot run now runs at the next turn");
  return 0;
}

void run_checkpoint(Engine& engine, std::uint64_t change) { engine.checkpoint_turn.cover(change); }

}  // namespace velk::core::engine
