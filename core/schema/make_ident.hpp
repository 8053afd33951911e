// Storage names made from display names: lower-case letters, digits and "_", never taken twice.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace velk::core {

// The name's ASCII letters (lower-cased) and digits, other runs as one "_"; the fallback when
// nothing is left; "_" after an SQL keyword or a leading digit; "_2", "_3" ... while taken.
std::string make_ident(std::string_view display_name, std::string_view fallback, const std::set<std::string>& taken);

}  // namespace velk::core
