// The handlers of the relationship listing, saving and removing a relationship, and a
// related-records page.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_list_relationships(Engine&, const Caller&, const Command&);
Answer handle_related_rows(Engine&, const Caller&, const Command&);
Answer handle_save_relationship(Engine&, const Caller&, const Command&);
Answer handle_delete_relationship(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
