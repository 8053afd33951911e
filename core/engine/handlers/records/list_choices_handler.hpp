// The list_choices command: the values a field's choice list offers the caller.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

// A field hidden from the caller is answered as one that does not exist.
Answer handle_list_choices(Engine& engine, const Caller& caller, const Command& command);

}  // namespace velk::core::engine
