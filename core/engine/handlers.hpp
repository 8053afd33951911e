// The command handlers built so far, and the table that maps every kind to its handler.
#pragma once

#include <array>

#include "core/engine/dispatch.hpp"

namespace velk::core::engine {

using Handler = Answer (*)(Engine&, const Caller&, const Command&);

// One entry per kind; kinds whose area has not landed answer an internal error naming the command.
const std::array<Handler, command_kind_count>& handler_table();

// Whether the kind has a working handler in this build.
bool has_handler(CommandKind kind);

}  // namespace velk::core::engine
