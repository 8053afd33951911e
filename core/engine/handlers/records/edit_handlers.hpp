// The handlers that commit row edits, put deleted records back and fill a field over found records.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_commit_edit(Engine&, const Caller&, const Command&);
Answer handle_restore_deleted(Engine&, const Caller&, const Command&);
Answer handle_fill_field(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
