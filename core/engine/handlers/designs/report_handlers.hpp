// The handlers of saved reports (listing, saving, deleting), the report pins, and running a report.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_list_reports(Engine&, const Caller&, const Command&);
Answer handle_save_report(Engine&, const Caller&, const Command&);
Answer handle_delete_report(Engine&, const Caller&, const Command&);
Answer handle_list_pins(Engine&, const Caller&, const Command&);
Answer handle_pin_report(Engine&, const Caller&, const Command&);
Answer handle_unpin_report(Engine&, const Caller&, const Command&);
Answer handle_run_report(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
