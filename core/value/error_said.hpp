// The message a command error carries, whatever its kind.
#pragma once

#include "core/value/command_error.hpp"

namespace velk::core {

// The Said of the four kinds that carry one, when it is set; nothing for stale and internal.
const Said* error_said(const CommandError& error);

}  // namespace velk::core
