// The dispatch frame: class, role gate, maintenance hold, daily purge, handler, notices, checkpoint.
#pragma once

#include "core/expected.hpp"

#include "core/engine/answer.hpp"
#include "core/engine/engine_core.hpp"
#include "core/engine/gates.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/response.hpp"

namespace velk::core::engine {

CommandClass classify_command(const Command& command);

// Only each person's own screen knows a variable's value, so a find that compares with one cannot
// be worked out here, nor stored with a design that would be.
bool carries_variable_find(const Command& command);

// Runs one command; takes no lock (the caller holds the engine's), so filing may re-enter it.
Answer execute_command(Engine& engine, const Caller& caller, const Command& command);

// A changing command that succeeded asks for a passive checkpoint of the write-ahead log. The entry
// that took the engine's lock claims it before letting the lock go (the change's number, or 0 when
// none was asked for or it ran there and then), and runs it after, so that the disk syncs of the
// checkpoint hold up no other request and the answer still goes out after them.
std::uint64_t claim_checkpoint(Engine& engine);
void run_checkpoint(Engine& engine, std::uint64_t change);

// The role gate alone, for the sharing host before it hands a desk's command on.
velk::Expected<void, CommandError> gate_remote_request(Engine& engine, const Caller& caller, const Command& command);
// True when the caller may read the table; a failure to read the rights counts as no.
bool remote_table_gate(Engine& engine, const Caller& caller, std::string_view table);

}  // namespace velk::core::engine
