// A role's grants on tables: record rights, field access, one table's grant, a role with its grants.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/access/field_access.hpp"
#include "core/json/json.hpp"
#include "core/people/account_records.hpp"

namespace velk::core::people {

struct TablePermissions {
  bool read = false;
  bool create = false;
  bool update = false;
  bool delete_ = false;  // JSON key "delete"
  bool operator==(const TablePermissions&) const = default;
};
constexpr auto describe(json::For<TablePermissions>) {
  return json::record("TablePermissions", json::member("read", &TablePermissions::read),
                      json::member("create", &TablePermissions::create),
                      json::member("update", &TablePermissions::update),
                      json::member("delete", &TablePermissions::delete_));
}

struct TableGrant {
  std::string table;
  std::string display_name;
  TablePermissions permissions;
  std::optional<std::string> filter;
  FieldAccess field_access;
  bool operator==(const TableGrant&) const = default;
};
constexpr auto describe(json::For<TableGrant>) {
  return json::record("TableGrant", json::member("table", &TableGrant::table),
                      json::member("display_name", &TableGrant::display_name),
                      json::member("permissions", &TableGrant::permissions),
                      json::member("filter", &TableGrant::filter, json::defaulted),
                      json::member("field_access", &TableGrant::field_access, json::defaulted));
}

struct RoleDef {
  Role role;
  std::vector<TableGrant> grants;
  bool operator==(const RoleDef&) const = default;
};
constexpr auto describe(json::For<RoleDef>) {
  return json::record("RoleDef", json::member("role", &RoleDef::role), json::member("grants", &RoleDef::grants));
}

}  // namespace velk::core::people
