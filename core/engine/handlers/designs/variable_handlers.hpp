// The handlers of the variable commands.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_list_variables(Engine&, const Caller&, const Command&);
Answer handle_save_variable(Engine&, const Caller&, const Command&);
Answer handle_delete_variable(Engine&, const Caller&, const Command&);
Answer handle_variable_usage(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
