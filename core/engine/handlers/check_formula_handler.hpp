// The check_formula command: what a formula of a table would work out to, without storing it.
#pragma once

#include "core/engine/dispatch.hpp"

namespace velk::core::engine {

// The caller's sight is not applied: a hidden field takes part in the check like any other.
Answer handle_check_formula(Engine& engine, const Caller& caller, const Command& command);

}  // namespace velk::core::engine
