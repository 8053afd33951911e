// A handler's failure, as the command error it answers with, so no handler writes its own.
#pragma once

#include "core/expected.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::value {

inline std::unexpected<CommandError> failed(const CoreError& error) { return std::unexpected(to_command_error(error)); }

}  // namespace velk::core::value
