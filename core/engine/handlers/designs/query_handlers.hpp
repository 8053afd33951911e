// The handlers of saved worksheets (listing, saving, deleting, usage, pins) and of running one.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_list_queries(Engine&, const Caller&, const Command&);
Answer handle_save_query(Engine&, const Caller&, const Command&);
Answer handle_delete_query(Engine&, const Caller&, const Command&);
Answer handle_query_usage(Engine&, const Caller&, const Command&);
Answer handle_pin_query(Engine&, const Caller&, const Command&);
Answer handle_unpin_query(Engine&, const Caller&, const Command&);
Answer handle_run_query(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
