// Letter case for formula names: ASCII-only comparisons, and the full Unicode case mappings.
#pragma once

#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::formula {

std::string ascii_lower(std::string_view text);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Full Unicode mappings (ß upper-cases to SS), independent of any locale.
std::string unicode_upper(std::string_view text);
std::string unicode_lower(std::string_view text);

}  // namespace velk::core::formula
