// Numbers as decimal text: the shortest digits that read back as the same double, never exponents.
#pragma once

#include <string>

#include "core/namespaces.hpp"

namespace velk::core::value {

// 2.0 gives "2", 0.1 gives "0.1", 1e21 gives "1" and 21 zeros, 1.5e-7 gives "0.00000015";
// the special values give "NaN", "inf" and "-inf".
std::string shortest_number_text(double value);

}  // namespace velk::core::value
