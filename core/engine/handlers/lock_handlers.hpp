// The handlers that take, renew and give back record locks.
#pragma once

#include "core/engine/dispatch.hpp"

namespace velk::core::engine {

Answer handle_lock_record(Engine&, const Caller&, const Command&);
Answer handle_unlock_record(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
