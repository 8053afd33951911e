// The label a crosstab heading shows for one key value, and for a key of several values.
#pragma once

#include <span>
#include <string>

#include "core/value/value.hpp"

namespace velk::core::report {

// A null as an em dash (and a text that is one em dash between curly quotes, to tell them
// apart); a text's lines joined by ", "; booleans as a check mark or a ballot X; other kinds in
// their text form.
std::string heading_label(const Value& value);

// The labels of the parts, outer level first, joined by " · ".
std::string joined_heading_labels(std::span<const Value> parts);

}  // namespace velk::core::report
