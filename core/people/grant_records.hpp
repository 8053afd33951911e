// A role's grants on tables: record rights, field access, one table's grant, a role with its grants.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/people/account_records.hpp"

namespace velk::core {

struct TablePermissions {
  bool read = false;
  bool create = false;
  bool update = false;
  bool delete_ = false;  // JSON key "delete"
  bool operator==(const TablePermissions&) const = default;
};

// From the more open to the less open kind.
enum class FieldAccessKind : std::uint8_t { read_only, hidden };

// Field ident to access, in ascending byte order of the idents; a field not named is open.
using FieldAccess = std::map<std::string, FieldAccessKind>;

struct TableGrant {
  std::string table;
  std::string display_name;
  TablePermissions permissions;
  std::optional<std::string> filter;
  FieldAccess field_access;
  bool operator==(const TableGrant&) const = default;
};

struct RoleDef {
  Role role;
  std::vector<TableGrant> grants;
  bool operator==(const RoleDef&) const = default;
};

}  // namespace velk::core
