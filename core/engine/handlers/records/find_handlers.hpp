// The handlers of a table's saved finds: listing, saving (with renames carried into designs),
// deleting and where a find is used.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_list_finds(Engine&, const Caller&, const Command&);
Answer handle_save_find(Engine&, const Caller&, const Command&);
Answer handle_delete_find(Engine&, const Caller&, const Command&);
Answer handle_find_usage(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
