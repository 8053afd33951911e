// The commands of people: accounts, passwords, roles, grants, devices and sign-ins, one row each, in the
// columns core/protocol/command_catalogue.hpp tells; it joins every area's rows. A file that names one of
// these kinds includes this list, not the whole catalogue, so that a command added to another area does not
// compile it again.
#pragma once

#include "core/people/password_args.hpp"
#include "core/people/people_args.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_PEOPLE_COMMANDS(X) \
  X(list_users, 83, ListUsers, NoArgs, users, people_read, none, v1_4_1, none, none, none, none, none, handle_list_users) \
  X(create_user, 84, CreateUser, CreateUserArgs, user_id, people_write_daily, people_changed, v1_4_1, none, none, none, none, none, handle_create_user) \
  X(set_password, 85, SetPassword, SetPasswordArgs, done, people_write, none, v1_4_1, none, none, none, none, none, handle_set_password) \
  X(set_own_password, 86, SetOwnPassword, SetOwnPasswordArgs, done, open_write, none, v1_4_1, none, none, none, none, call(setOwnPassword, current, password), handle_set_own_password) \
  X(set_user_active, 87, SetUserActive, SetUserActiveArgs, done, people_write, people_changed, v1_4_1, none, none, none, none, none, handle_set_user_active) \
  X(set_user_role, 88, SetUserRole, SetUserRoleArgs, done, people_write, people_changed, v1_4_1, none, none, none, none, none, handle_set_user_role) \
  X(delete_user, 89, DeleteUser, DeleteUserArgs, done, people_write, people_changed, v1_4_1, none, none, none, none, none, handle_delete_user) \
  X(list_roles, 90, ListRoles, NoArgs, roles, people_read, none, v1_4_1, none, none, none, none, none, handle_list_roles) \
  X(describe_role, 91, DescribeRole, DescribeRoleArgs, role, people_read, none, v1_4_1, none, none, none, none, none, handle_describe_role) \
  X(grant, 92, Grant, GrantArgs, done, people_write_daily, people_changed, v1_4_1, none, table, none, none, none, handle_grant) \
  X(grant_app, 93, GrantApp, GrantAppArgs, done, people_write_daily, people_changed, v1_4_1, none, none, none, none, none, handle_grant_app) \
  X(list_devices, 99, ListDevices, NoArgs, devices, people_read, none, v1_4_1, none, none, none, none, none, handle_list_devices) \
  X(revoke_device, 100, RevokeDevice, RevokeDeviceArgs, done, people_write, people_changed, v1_4_1, none, none, none, none, none, handle_revoke_device) \
  X(sign_ins, 103, SignIns, SignInsArgs, sign_ins, people_read, none, v1_4_1, none, none, none, none, none, handle_sign_ins)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_PEOPLE_COMMANDS)
}  // namespace velk::core::protocol
