// Which of a table's variables a problem about a missing field names, if any.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "core/value/said/said.hpp"

namespace velk::core::formula {

// The index in `variable_names` of the first variable whose name equals the missing field's
// name once both are trimmed and lower-cased; nothing when the message is about something else.
std::optional<std::size_t> variable_named_by_problem(const Said& said, std::span<const std::string> variable_names);

}  // namespace velk::core::formula
