// The handlers of the form, grid, style and app commands.
#pragma once

#include "core/access/caller.hpp"
#include "core/design_store/styles.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

// Each stored style that does not read, written to the engine's journal.
UnreadableStyle journal_unreadable_style(Engine& engine);

Answer handle_list_forms(Engine&, const Caller&, const Command&);
Answer handle_save_form(Engine&, const Caller&, const Command&);
Answer handle_delete_form(Engine&, const Caller&, const Command&);
Answer handle_list_grids(Engine&, const Caller&, const Command&);
Answer handle_save_grid(Engine&, const Caller&, const Command&);
Answer handle_delete_grid(Engine&, const Caller&, const Command&);
Answer handle_list_apps(Engine&, const Caller&, const Command&);
Answer handle_save_app(Engine&, const Caller&, const Command&);
Answer handle_delete_app(Engine&, const Caller&, const Command&);
Answer handle_reorder_apps(Engine&, const Caller&, const Command&);
Answer handle_list_styles(Engine&, const Caller&, const Command&);
Answer handle_save_style(Engine&, const Caller&, const Command&);
Answer handle_delete_style(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
