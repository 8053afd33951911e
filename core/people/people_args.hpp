// The arguments of the people commands without a password: account state, roles and grants,
// devices, maintenance and the sign-in log (the password ones are in password_args.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/people/grant_records.hpp"

namespace velk::core {

struct SetUserActiveArgs {
  std::int64_t user_id = 0;
  bool active = false;
  bool operator==(const SetUserActiveArgs&) const = default;
};

struct SetUserRoleArgs {
  std::int64_t user_id = 0;
  std::string role;
  bool operator==(const SetUserRoleArgs&) const = default;
};

struct DeleteUserArgs {
  std::int64_t user_id = 0;
  bool operator==(const DeleteUserArgs&) const = default;
};

struct DescribeRoleArgs {
  std::string role;
  bool operator==(const DescribeRoleArgs&) const = default;
};

struct GrantArgs {
  std::string role;
  std::string table;
  TablePermissions permissions;
  std::optional<std::string> filter;
  FieldAccess field_access;
  bool operator==(const GrantArgs&) const = default;
};

struct GrantAppArgs {
  std::string role;
  std::string app;
  TablePermissions permissions;
  bool operator==(const GrantAppArgs&) const = default;
};

struct EnterMaintenanceArgs {
  bool force = false;
  bool operator==(const EnterMaintenanceArgs&) const = default;
};

struct RevokeDeviceArgs {
  std::int64_t device_id = 0;
  bool operator==(const RevokeDeviceArgs&) const = default;
};

struct SignInsArgs {
  std::optional<std::string> since;
  std::uint32_t page = 0;
  bool operator==(const SignInsArgs&) const = default;
};

}  // namespace velk::core
