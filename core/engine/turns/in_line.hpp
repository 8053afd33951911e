// How a request waits for the engine's lock when it finds it taken, by its kind.
#pragma once

#include <cstdint>

#include "core/namespaces.hpp"
#include "core/protocol/command_kind.hpp"

namespace velk::core::engine {

enum class InLine : std::uint8_t {
  // Leaves its work in line for whoever holds the lock to do (FairLock::lock_or_leave).
  errand,
  // The same, and may be answered in a run of requests sharing one commit (shares_commit).
  shares_commit,
  // Waits to be handed the lock and does its own work on its own thread: a long reading (a report,
  // a chart, a query, an export), which lets go of the lock to read beside it. Done on a holder's
  // thread it would keep that holder's own caller, a save say, waiting for the whole of it.
  own_thread,
};

InLine in_line_for(CommandKind kind);

}  // namespace velk::core::engine
