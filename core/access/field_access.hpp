// The access a role's grant gives one field: open, read-only or hidden.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/json/json.hpp"

namespace velk::core::access {

// From the more open to the less open kind.
enum class FieldAccessKind : std::uint8_t { read_only, hidden };
constexpr auto describe(json::For<FieldAccessKind>) {
  return json::names<FieldAccessKind>("FieldAccessKind", "read_only", "hidden");
}

// Field ident to access, in ascending byte order of the idents; a field not named is open.
using FieldAccess = std::map<std::string, FieldAccessKind>;

}  // namespace velk::core::access
