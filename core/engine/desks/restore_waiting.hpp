// A restore staged at the computer that holds the file: the desks are told at once, and from then on
// a desk's change is refused in words, since the restore would throw it away at the next opening.
#pragma once

#include <optional>
#include <string>

#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// Takes the engine's lock, before a restore is staged: desks' changes are refused from here on, so
// none is acknowledged while the staging writes its files. Answers the moment that waited before.
std::optional<std::string> hold_for_staging(Engine& engine);
// Takes the engine's lock, once the staging has ended: a staged restore is told to the desks with
// its moment (staging again with another backup tells the new one); a staging that failed leaves
// what waited before it.
void staging_ended(Engine& engine, const std::optional<std::string>& before, const std::optional<std::string>& staged);
// Takes the engine's lock; nothing is told when no restore was waiting.
void note_restore_withdrawn(Engine& engine);

// Under the engine's lock: the refusal of a desk's command while a restore waits, or none. Every
// command that writes to the file is refused, and so is taking a record's lock, so that nobody
// begins a change that could not be kept; readings, news and giving a lock back go on.
std::optional<CommandError> refused_while_restore_waits(const Engine& engine, const Command& command);

}  // namespace velk::core::engine
