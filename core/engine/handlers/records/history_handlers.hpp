// The handlers that read the change history and the sign-in log.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_record_history(Engine&, const Caller&, const Command&);
Answer handle_table_history(Engine&, const Caller&, const Command&);
Answer handle_sign_ins(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
