// The message an error carries, whatever its kind, and the error at its heart.
#pragma once

#include <optional>

#include "core/value/errors/command_error.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::value {

// The Said of the four kinds that carry one, when it is set; nothing for stale and internal.
const Said* error_said(const CommandError& error);

// The message a failure carries for the person, looked for through positions; none without one.
std::optional<Said> said_of(const CoreError& error);

// The error at the heart of a failure, under the messages and positions wrapped round it.
const CoreError& innermost_error(const CoreError& error);

}  // namespace velk::core::value
