// What a command's row and its finds tell of it before any handler runs: its class, which the role
// gate reads; the role gate alone, for the sharing host; and a find that carries a variable.
#pragma once

#include <string_view>

#include "core/access/caller.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/expected.hpp"
#include "core/protocol/command.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

CommandClass classify_command(const Command& command);

// Only each person's own screen knows a variable's value, so a find that compares with one cannot
// be worked out here, nor stored with a design that would be.
bool carries_variable_find(const Command& command);

// The role gate alone, for the sharing host before it hands a desk's command on.
velk::Expected<void, CommandError> gate_remote_request(Engine& engine, const Caller& caller, const Command& command);
// True when the caller may read the table; a failure to read the rights counts as no.
bool remote_table_gate(Engine& engine, const Caller& caller, std::string_view table);

}  // namespace velk::core::engine
