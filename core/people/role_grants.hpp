// A role's grants on tables: describing a role, granting one table, granting an app's tables.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/people/grant_records.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::people {

// Every user table in byte order of ident, with what the role may do there.
velk::Expected<RoleDef, CoreError> describe_role(const Connection& db, std::string_view role);

struct TableGrantRequest {
  std::string_view role;
  std::string_view table;
  TablePermissions permissions;
  std::optional<std::string_view> filter;
  const FieldAccess& field_access;
  // Idents the table no longer has but history or grants still name; access may be set on them.
  const std::set<std::string>& remembered;
};

// Replaces the role's grant on the table. The role is looked up last, so a bad table, filter or
// field is what a request naming several faults hears about.
velk::Expected<void, CoreError> grant_table(const Connection& db, const TableGrantRequest& request);

// Sets the four rights on every table of the app, keeping each table's filter and field access.
velk::Expected<void, CoreError> grant_app(const Connection& db, std::string_view role, std::string_view app,
                                          TablePermissions permissions);

}  // namespace velk::core::people
