// The SQL of a column qualified by its table or alias, both names quoted.
#pragma once

#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::formula {

std::string qualified_column(std::string_view alias, std::string_view column);

}  // namespace velk::core::formula
