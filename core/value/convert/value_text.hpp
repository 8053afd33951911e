// Any value as plain text, for messages and comparisons.
#pragma once

#include <string>

#include "core/value/value.hpp"

namespace velk::core::value {

// null is "null"; integers and numbers in decimal (numbers in their shortest round-trip form,
// never with an exponent); booleans "true" or "false"; the text kinds their text.
std::string value_text(const Value& value);

}  // namespace velk::core::value
