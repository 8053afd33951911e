// How a core error is answered to the caller.
#pragma once

#include "core/protocol/command_error.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

CommandError to_command_error(const CoreError& error);

}  // namespace velk::core
