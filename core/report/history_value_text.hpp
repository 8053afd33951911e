// The text a field's history keeps for an old or new value: the value's own JSON form.
#pragma once

#include <string>

#include "core/value/value.hpp"

namespace velk::core::report {

// The text written over `out`, whose room is kept: {"type":kind,"value":...} as the value writer
// writes it. False, with `out` left empty, for no value and for the null value. Writing a value
// cannot fail, so neither can this.
bool history_value_text_into(const Value* value, std::string& out);

}  // namespace velk::core::report
