// The handlers of the macro commands.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_list_macros(Engine&, const Caller&, const Command&);
Answer handle_save_macro(Engine&, const Caller&, const Command&);
Answer handle_delete_macro(Engine&, const Caller&, const Command&);
Answer handle_macro_usage(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
