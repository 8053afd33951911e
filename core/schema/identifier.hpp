// Identifier: the storage name by which the engine knows a table or a field.
#pragma once

#include <string>

namespace velk::core {

// An ident never changes, unlike the display name people see; on the wire it is a plain string.
using Identifier = std::string;

}  // namespace velk::core
