// The text a field's history keeps for an old or new value: the value's own JSON form.
#pragma once

#include <optional>
#include <string>

#include "core/value/value.hpp"

namespace velk::core::report {

// None for no value and for the null value; otherwise {"type":kind,"value":...} as the value
// writer writes it. Writing a value cannot fail, so neither can this.
std::optional<std::string> history_value_text(const std::optional<Value>& value);
// The same text written over `out`, whose room is kept; false, with `out` left empty, where there
// is none.
bool history_value_text_into(const Value* value, std::string& out);

}  // namespace velk::core::report
