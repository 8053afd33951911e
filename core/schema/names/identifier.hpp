// Identifier: the storage name by which the engine knows a table or a field.
#pragma once

#include <string>

#include "core/namespaces.hpp"

namespace velk::core::schema {

// An ident never changes, unlike the display name people see; on the wire it is a plain string.
using Identifier = std::string;

}  // namespace velk::core::schema
