// The handlers of trying out a counter and numbering the records.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_check_numbering(Engine&, const Caller&, const Command&);
Answer handle_number_records(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
