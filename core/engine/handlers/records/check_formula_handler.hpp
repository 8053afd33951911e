// The check_formula command: what a formula of a table would work out to, without storing it.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

// Checked over the whole table for full rights, otherwise over what the caller's role sees, so a
// field hidden from the caller is answered as one that does not exist.
Answer handle_check_formula(Engine& engine, const Caller& caller, const Command& command);

}  // namespace velk::core::engine
