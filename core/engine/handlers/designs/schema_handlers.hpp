// The handlers of the commands that create, change and drop tables and fields.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_create_table(Engine&, const Caller&, const Command&);
Answer handle_add_field(Engine&, const Caller&, const Command&);
Answer handle_drop_field(Engine&, const Caller&, const Command&);
Answer handle_add_unique_together(Engine&, const Caller&, const Command&);
Answer handle_drop_unique_together(Engine&, const Caller&, const Command&);
Answer handle_set_field_unique(Engine&, const Caller&, const Command&);
Answer handle_clear_field_unique(Engine&, const Caller&, const Command&);
Answer handle_set_field_required(Engine&, const Caller&, const Command&);
Answer handle_set_field_rules(Engine&, const Caller&, const Command&);
Answer handle_set_field_formatting(Engine&, const Caller&, const Command&);
Answer handle_set_field_shown(Engine&, const Caller&, const Command&);
Answer handle_set_field_default(Engine&, const Caller&, const Command&);
Answer handle_drop_table(Engine&, const Caller&, const Command&);
Answer handle_rename_table(Engine&, const Caller&, const Command&);
Answer handle_set_table_folder(Engine&, const Caller&, const Command&);
Answer handle_rename_field(Engine&, const Caller&, const Command&);
Answer handle_reorder_fields(Engine&, const Caller&, const Command&);
Answer handle_field_usage(Engine&, const Caller&, const Command&);
Answer handle_check_field_type(Engine&, const Caller&, const Command&);
Answer handle_change_field_type(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
