// The command handlers built so far, and the table that maps every kind to its handler.
#pragma once

#include <array>

#include "core/engine/dispatch.hpp"
#include "core/protocol/command_catalogue.hpp"

namespace velk::core::engine {

using Handler = Answer (*)(Engine&, const Caller&, const Command&);

// One entry per kind, in the order of the command catalogue.
const std::array<Handler, command_kind_count>& handler_table();

}  // namespace velk::core::engine
