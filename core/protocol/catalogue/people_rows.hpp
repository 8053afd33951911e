// The commands of people: accounts, passwords, roles, grants, devices and sign-ins, one row each, in the columns
// core/protocol/command_columns.hpp names; core/protocol/command_catalogue.hpp joins every area's rows. A file that
// names one of these kinds includes this list, not the whole catalogue, so that a command added to another area
// does not compile it again.
#pragma once

#include "core/people/password_args.hpp"
#include "core/people/people_args.hpp"
#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_PEOPLE_COMMANDS(X) \
  VELK_COMMAND(X, list_users, number(83), variant(ListUsers), args(NoArgs), \
               answer(users), rights(people_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_list_users)) \
  VELK_COMMAND(X, create_user, number(84), variant(CreateUser), args(CreateUserArgs), \
               answer(user_id), rights(people_write_daily), notice(people_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_create_user)) \
  VELK_COMMAND(X, set_password, number(85), variant(SetPassword), args(SetPasswordArgs), \
               answer(done), rights(people_write), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_set_password)) \
  VELK_COMMAND(X, set_own_password, number(86), variant(SetOwnPassword), args(SetOwnPasswordArgs), \
               answer(done), rights(open_write), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(setOwnPassword, current, password)), handler(handle_set_own_password)) \
  VELK_COMMAND(X, set_user_active, number(87), variant(SetUserActive), args(SetUserActiveArgs), \
               answer(done), rights(people_write), notice(people_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_set_user_active)) \
  VELK_COMMAND(X, set_user_role, number(88), variant(SetUserRole), args(SetUserRoleArgs), \
               answer(done), rights(people_write), notice(people_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_set_user_role)) \
  VELK_COMMAND(X, delete_user, number(89), variant(DeleteUser), args(DeleteUserArgs), \
               answer(done), rights(people_write), notice(people_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_delete_user)) \
  VELK_COMMAND(X, list_roles, number(90), variant(ListRoles), args(NoArgs), \
               answer(roles), rights(people_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_list_roles)) \
  VELK_COMMAND(X, describe_role, number(91), variant(DescribeRole), args(DescribeRoleArgs), \
               answer(role), rights(people_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_describe_role)) \
  VELK_COMMAND(X, grant, number(92), variant(Grant), args(GrantArgs), \
               answer(done), rights(people_write_daily), notice(people_changed), since(v1_4_1), \
               desk(none), formula(table), snapshot(none), finds(none), \
               page(none), handler(handle_grant)) \
  VELK_COMMAND(X, grant_app, number(93), variant(GrantApp), args(GrantAppArgs), \
               answer(done), rights(people_write_daily), notice(people_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_grant_app)) \
  VELK_COMMAND(X, list_devices, number(99), variant(ListDevices), args(NoArgs), \
               answer(devices), rights(people_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_list_devices)) \
  VELK_COMMAND(X, revoke_device, number(100), variant(RevokeDevice), args(RevokeDeviceArgs), \
               answer(done), rights(people_write), notice(people_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_revoke_device)) \
  VELK_COMMAND(X, sign_ins, number(103), variant(SignIns), args(SignInsArgs), \
               answer(sign_ins), rights(people_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_sign_ins))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_PEOPLE_COMMANDS)
}  // namespace velk::core::protocol
