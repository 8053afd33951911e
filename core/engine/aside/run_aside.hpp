// A long run that only reads (a report, a query, an export) read at the request's own state on a
// connection of its own, with the engine's lock let go, so every other request of the window and
// the desks is answered meanwhile.
#pragma once

#include <string_view>
#include <utility>

#include "core/data/found_orders/reader_at_state.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/aside/lock_aside.hpp"

namespace velk::core::engine {

// Whether a run over `table` is read beside the lock: the request may wait so (a read snapshot
// and turn of its own, under the lock) and the table holds at least MemoLimits::run_aside_from
// records by its largest id. A table that cannot be read so is run under the lock, as ever.
bool run_goes_aside(Engine& engine, std::string_view table);

// Calls `run` with the connection to read on: one opened at the very state the request's gates and
// sights were read at, while the lock is let go, when the run goes aside and that state can be
// shared; the engine's own, under the lock, otherwise. A commit meanwhile is not seen at all, so
// the run reads one state whole. `run` touches nothing of the engine's but that connection.
template <class Run>
auto run_beside_lock(Engine& engine, std::string_view table, Run&& run) {
  if (run_goes_aside(engine, table)) {
    const MemoLimits& limits = engine.read_memo.limits();
    if (auto reader = data::open_at_state(engine.database.connection, limits.aside_opening)) {
      return wait_with_lock_let_go(engine, [&] {
        // Closed before the lock is taken again.
        const Connection own = std::move(*reader);
        if (limits.run_pause) limits.run_pause();
        return run(own);
      });
    }
  }
  return run(static_cast<const Connection&>(engine.database.connection));
}

}  // namespace velk::core::engine
