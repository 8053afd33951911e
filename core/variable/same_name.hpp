// Whether two names are the same name to a person: trimmed, and lower-cased by full Unicode rules.
#pragma once

#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::variable {

bool same_name(std::string_view a, std::string_view b);

}  // namespace velk::core::variable
