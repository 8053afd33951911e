// The criterion that stands in for a variable test in a find adapted for an older desk, and its
// removal when such a find comes back.
#pragma once

#include <string_view>
#include <vector>

#include "core/find/find.hpp"

namespace velk::core::find {

inline constexpr std::string_view variable_note_text = "(this find uses a variable: needs Velkora 1.7.4)";

// Whether the criterion is the stand-in: no via, no variable, and `is` the note text exactly.
bool is_variable_note(const Criterion& criterion);

// Removes every stand-in from one request's criteria; the others keep their order.
void remove_variable_note(std::vector<Criterion>& criteria);

}  // namespace velk::core::find
