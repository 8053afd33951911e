// Where a request reads the file: a connection and the memo of what readings on it learnt.
#pragma once

#include "core/data/reading/read_memo.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/engine/state/engine_core.hpp"

namespace velk::core::engine {

// The engine's own connection and memo, under its lock, or a read lane's, beside it. The gates,
// the sights and the reading handlers read through one, so a request served on a lane is
// checked against the very state it reads.
struct ReadPlace {
  ReadPlace(const Connection& connection, ReadMemo& kept) : db(connection), memo(kept) {}
  // The engine's own, for every caller holding its lock.
  ReadPlace(Engine& engine) : db(engine.database.connection), memo(engine.read_memo) {}  // NOLINT: implicit on purpose

  const Connection& db;
  ReadMemo& memo;
};

}  // namespace velk::core::engine
