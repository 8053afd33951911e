// The command handlers built so far, and the table that maps every kind to its handler.
#pragma once

#include <span>

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

using Handler = Answer (*)(Engine&, const Caller&, const Command&);

// One entry per kind, in the order of the command catalogue.
std::span<const Handler> handler_table();

}  // namespace velk::core::engine
