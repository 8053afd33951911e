// The arguments of the people commands without a password: account state, roles and grants,
// devices, maintenance and the sign-in log (the password ones are in password_args.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json.hpp"
#include "core/people/grant_records.hpp"

namespace velk::core::people {

struct SetUserActiveArgs {
  std::int64_t user_id = 0;
  bool active = false;
  bool operator==(const SetUserActiveArgs&) const = default;
};
constexpr auto describe(json::For<SetUserActiveArgs>) {
  return json::record("SetUserActiveArgs", json::member("user_id", &SetUserActiveArgs::user_id),
                      json::member("active", &SetUserActiveArgs::active));
}

struct SetUserRoleArgs {
  std::int64_t user_id = 0;
  std::string role;
  bool operator==(const SetUserRoleArgs&) const = default;
};
constexpr auto describe(json::For<SetUserRoleArgs>) {
  return json::record("SetUserRoleArgs", json::member("user_id", &SetUserRoleArgs::user_id),
                      json::member("role", &SetUserRoleArgs::role));
}

struct DeleteUserArgs {
  std::int64_t user_id = 0;
  bool operator==(const DeleteUserArgs&) const = default;
};
constexpr auto describe(json::For<DeleteUserArgs>) {
  return json::record("DeleteUserArgs", json::member("user_id", &DeleteUserArgs::user_id));
}

struct DescribeRoleArgs {
  std::string role;
  bool operator==(const DescribeRoleArgs&) const = default;
};
constexpr auto describe(json::For<DescribeRoleArgs>) {
  return json::record("DescribeRoleArgs", json::member("role", &DescribeRoleArgs::role));
}

struct GrantArgs {
  std::string role;
  std::string table;
  TablePermissions permissions;
  std::optional<std::string> filter;
  FieldAccess field_access;
  bool operator==(const GrantArgs&) const = default;
};
constexpr auto describe(json::For<GrantArgs>) {
  return json::record("GrantArgs", json::member("role", &GrantArgs::role), json::member("table", &GrantArgs::table),
                      json::member("permissions", &GrantArgs::permissions),
                      json::member("filter", &GrantArgs::filter, json::defaulted),
                      json::member("field_access", &GrantArgs::field_access, json::defaulted));
}

struct GrantAppArgs {
  std::string role;
  std::string app;
  TablePermissions permissions;
  bool operator==(const GrantAppArgs&) const = default;
};
constexpr auto describe(json::For<GrantAppArgs>) {
  return json::record("GrantAppArgs", json::member("role", &GrantAppArgs::role),
                      json::member("app", &GrantAppArgs::app), json::member("permissions", &GrantAppArgs::permissions));
}

struct EnterMaintenanceArgs {
  bool force = false;
  bool operator==(const EnterMaintenanceArgs&) const = default;
};
constexpr auto describe(json::For<EnterMaintenanceArgs>) {
  return json::record("EnterMaintenanceArgs", json::member("force", &EnterMaintenanceArgs::force, json::defaulted));
}

struct RevokeDeviceArgs {
  std::int64_t device_id = 0;
  bool operator==(const RevokeDeviceArgs&) const = default;
};
constexpr auto describe(json::For<RevokeDeviceArgs>) {
  return json::record("RevokeDeviceArgs", json::member("device_id", &RevokeDeviceArgs::device_id));
}

struct SignInsArgs {
  std::optional<std::string> since;
  std::uint32_t page = 0;
  bool operator==(const SignInsArgs&) const = default;
};
constexpr auto describe(json::For<SignInsArgs>) {
  return json::record("SignInsArgs", json::member("since", &SignInsArgs::since, json::defaulted),
                      json::member("page", &SignInsArgs::page, json::defaulted));
}

}  // namespace velk::core::people
