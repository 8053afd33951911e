// The handlers that take, renew and give back record locks.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_lock_record(Engine&, const Caller&, const Command&);
Answer handle_unlock_record(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
