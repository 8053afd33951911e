// Serving a request that only reads on a read lane, beside the engine's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/access/caller.hpp"
#include "core/compat/desk_version.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/state/read_place.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

// Whether the command may be served on a read lane: its row says it reads records and nothing
// else in one snapshot, touches nothing the engine's lock guards (no hold, purge, checkpoint or
// formula of its table) and is not read a second time for an older desk.
bool served_aside(CommandKind kind);

// The reader a kind is read with on a lane, as its row's snapshot column names it; null for a kind that
// is not served aside (core/engine/handlers/handler_table.cpp).
using LaneReader = Answer (*)(ReadPlace, const Caller&, const Command&);
LaneReader lane_reader(CommandKind kind);

// Serves the command on a lane of its own, in one read transaction begun after it came: the role
// gate, the sight and the reading all see that one state, and the lane's memo keeps only what was
// learnt at it. A writer's change is committed whole or not at all at any state a lane reads, so
// the answer is the one the command would have had at that moment. None when the command goes to
// the engine's lock instead: not served aside, no lane to be had (the engine has no file, or its
// lanes are closing), or a table large enough that its counts and orders are better made once in
// the engine's own memo.
std::optional<Answer> answer_aside(Engine& engine, const Caller& caller, const Command& command);

// The same for a signed-in desk of the sharing host, whose device and account must still hold at
// that state; a desk whose standing no longer holds, or one older than every answer's form, goes to
// the lock, where that is dealt with. A refusal is worded for the desk's version.
std::optional<Answer> answer_desk_aside(Engine& engine, const Caller& caller, std::int64_t device_id,
                                        const std::optional<std::string>& created_at, DeskVersion version,
                                        const Command& command);

}  // namespace velk::core::engine
