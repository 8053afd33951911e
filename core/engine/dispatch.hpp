// The dispatch frame: class, role gate, maintenance hold, daily purge, handler, notices, checkpoint.
#pragma once

#include "core/expected.hpp"

#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/response.hpp"

namespace velk::core::engine {

// Runs one command; takes no lock (the caller holds the engine's), so filing may re-enter it.
Answer execute_command(Engine& engine, const Caller& caller, const Command& command);

}  // namespace velk::core::engine
