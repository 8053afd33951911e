// People records and the arguments of the people commands as JSON, and passwords that never show.
#include <gtest/gtest.h>

#include <sstream>

#include <fmt/format.h>

#include "core/json/round_trip_testing.hpp"
#include "core/people/password_args.hpp"
#include "core/people/people_args.hpp"
#include "core/people/sign_in_records.hpp"

namespace velk::core::people {
namespace people_records_test {

using json::road_checks::expect_round_trip;
using json::road_checks::via_content;
using json::road_checks::via_parsed;
using json::road_checks::via_text;

template <class T>
std::string on_text(const char* input) {
  auto r = via_text<T>(input);
  return r ? json::to_text(*r) : r.error().message;
}
template <class T>
std::string on_tree(const char* input) {
  auto r = via_parsed<T>(input);
  return r ? json::to_text(*r) : r.error().message;
}
template <class T>
std::string on_content(const char* input) {
  auto r = via_content<T>(input);
  return r ? json::to_text(*r) : r.error().message;
}

TEST(PeopleRecords, AccountsRolesDevices) {
  EXPECT_EQ(on_text<User>("{}"), "missing field `id`");
  EXPECT_EQ(on_text<Role>(R"({"id":1})"), "missing field `name`");
  EXPECT_EQ(on_text<Device>(R"([1,"d","2026-01-01 00:00:00",null])"),
            "invalid length 4, expected struct Device with 5 elements");
  EXPECT_EQ(on_text<Device>(R"([1,"d","2026-01-01 00:00:00",null,true])"),
            R"({"id":1,"name":"d","paired_at":"2026-01-01 00:00:00","last_seen":null,"revoked":true})");
  EXPECT_EQ(on_text<Device>(R"({"id":1,"name":"d","paired_at":"p","revoked":false,"x":{"y":[]}})"),
            R"({"id":1,"name":"d","paired_at":"p","last_seen":null,"revoked":false})");
  EXPECT_EQ(on_text<Role>(R"({"id":9223372036854775808,"name":"a","is_admin":true})"),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(on_text<Role>(R"({"id":1.0})"), "invalid type: floating point `1.0`, expected i64");
  EXPECT_EQ(on_text<Role>(R"({"id":"1"})"), R"(invalid type: string "1", expected i64)");
  EXPECT_EQ(on_text<User>(R"({"id":1,"login":"l","display_name":"d","is_active":1})"),
            "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(on_text<User>(R"({"id":1,"login":"l","display_name":"d","is_active":true,"is_admin":false,"role":null})"),
            "invalid type: null, expected a string");
  EXPECT_EQ(on_text<Role>(R"([1,"a",true,4])"), "trailing characters");
  EXPECT_EQ(on_content<Role>(R"([1,"a",true,4])"), "invalid length 4, expected 3 elements in sequence");
  EXPECT_EQ(on_text<std::vector<Role>>("{}"), "invalid type: map, expected a sequence");
  expect_round_trip(Role{-9223372036854775807 - 1, "Admin", true});
  expect_round_trip(User{9223372036854775807, "ada", "Ada \"L\"", true, false, ""});
  expect_round_trip(Device{9007199254740993, "Desk", "2026-12-15 09:30:00", std::nullopt, true});
  EXPECT_EQ(json::to_text(Device{9007199254740993, "D", "p", std::nullopt, false}),
            R"({"id":9007199254740993,"name":"D","paired_at":"p","last_seen":null,"revoked":false})");
}

TEST(PeopleRecords, Grants) {
  EXPECT_EQ(on_text<TablePermissions>(R"({"read":true})"), "missing field `create`");
  EXPECT_EQ(on_text<TablePermissions>(R"({"read":true,"create":false,"update":false})"), "missing field `delete`");
  EXPECT_EQ(on_text<TablePermissions>("[true]"), "invalid length 1, expected struct TablePermissions with 4 elements");
  EXPECT_EQ(on_tree<TablePermissions>("[true,false,false,false,true]"),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(on_content<TablePermissions>("[true,false,false,false,true]"),
            "invalid length 5, expected 4 elements in sequence");
  EXPECT_EQ(on_tree<TablePermissions>("null"), "invalid type: null, expected struct TablePermissions");
  EXPECT_EQ(json::byte_count(TablePermissions{true, false, false, false}), 58U);
  EXPECT_EQ(json::byte_count(TablePermissions{true, true, true, true}), 55U);
  EXPECT_EQ(json::byte_count(TablePermissions{}), 59U);
  EXPECT_EQ(on_text<TableGrant>(R"(["t","T",[true,true,true,true]])"),
            R"({"table":"t","display_name":"T","permissions":{"read":true,"create":true,"update":true,"delete":true},)"
            R"("filter":null,"field_access":{}})");
  EXPECT_EQ(on_text<TableGrant>(R"(["t","T"])"), "invalid length 2, expected struct TableGrant with 5 elements");
  EXPECT_EQ(on_text<TableGrant>(R"({"table":"a","table":"b"})"), "duplicate field `table`");
  EXPECT_EQ(on_text<RoleDef>(R"({"role":{"id":1,"name":"r","is_admin":false}})"), "missing field `grants`");
  EXPECT_EQ(
      on_text<FieldAccess>(R"({"price":"hidden","Notes":"read_only","amount":{"hidden":null},"price":"read_only"})"),
      R"({"Notes":"read_only","amount":"hidden","price":"read_only"})");
  EXPECT_EQ(on_text<FieldAccess>(R"({"pay":"Hidden"})"), "unknown variant `Hidden`, expected `read_only` or `hidden`");
  EXPECT_EQ(on_text<FieldAccess>(R"({"pay":"readonly"})"),
            "unknown variant `readonly`, expected `read_only` or `hidden`");
  TableGrant grant{"orders", "Orders", {true, false, true, false}, "Total > 5", {{"pay", FieldAccessKind::hidden}}};
  expect_round_trip(RoleDef{Role{3, "Clerk", false}, {grant, TableGrant{"t", "T", {}, std::nullopt, {}}}});
}

TEST(PeopleRecords, SignIns) {
  EXPECT_EQ(on_text<SignIn>(R"({"outcome":"ok"})"), "missing field `at`");
  EXPECT_EQ(on_text<SignIn>(R"({"at":"a","login":"l"})"), "missing field `outcome`");
  EXPECT_EQ(on_text<SignIn>(R"({"at":"a","login":"l","outcome":"OK"})"),
            "unknown variant `OK`, expected one of `ok`, `wrong_password`, `unknown_login`, `suspended`, "
            "`device_revoked`, `throttled`");
  EXPECT_EQ(on_text<SignIn>(R"({"at":"a","login":"l","outcome":""})"),
            "unknown variant ``, expected one of `ok`, `wrong_password`, `unknown_login`, `suspended`, "
            "`device_revoked`, `throttled`");
  EXPECT_EQ(on_text<SignIn>(R"({"login":"l","at":"a","outcome":{"unknown_login":null},"x":[{}]})"),
            R"({"at":"a","login":"l","user_id":null,"person":null,"device_id":null,"device_name":null,)"
            R"("outcome":"unknown_login","address":null})");
  EXPECT_EQ(on_text<SignIn>(R"(["a","l",1])"), "invalid length 3, expected struct SignIn with 8 elements");
  EXPECT_EQ(on_text<SignIn>(R"({"at":"a","login":null})"), "invalid type: null, expected a string");
  EXPECT_EQ(on_text<SignIns>(R"([[]])"), "invalid length 1, expected struct SignIns with 2 elements");
  EXPECT_EQ(on_text<SignIns>(R"({"more":true})"), "missing field `entries`");
  EXPECT_EQ(on_text<SignIns>("5"), "invalid type: integer `5`, expected struct SignIns");
  SignIn full{"2026-12-15 09:30:00", "ada", -4, "Ada", -9, "Desk", SignInOutcome::device_revoked, "192.0.2.7"};
  expect_round_trip(SignIns{{full, SignIn{"a", "b", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          SignInOutcome::throttled, std::nullopt}},
                            true});
  expect_round_trip(SignIns{});
}

TEST(PeopleArgs, AccountCommands) {
  EXPECT_EQ(on_tree<CreateUserArgs>("{}"), "missing field `login`");
  EXPECT_EQ(on_tree<CreateUserArgs>(R"({"login":"a","display_name":"b"})"), "missing field `password`");
  EXPECT_EQ(on_tree<CreateUserArgs>(R"({"login":"a","display_name":5})"),
            "invalid type: integer `5`, expected a string");
  // From the page the keys come in byte order: display_name is met before login.
  EXPECT_EQ(on_tree<CreateUserArgs>(R"({"login":1,"display_name":2})"), "invalid type: integer `2`, expected a string");
  EXPECT_EQ(on_text<CreateUserArgs>(R"({"login":1,"display_name":2})"), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(on_tree<CreateUserArgs>(R"({"Login":"a","display_name":"b","password":"p","role":"r"})"),
            "missing field `login`");
  EXPECT_EQ(on_tree<CreateUserArgs>(R"({"login":"a","display_name":"b","password":null,"role":"r"})"),
            "invalid type: null, expected a string");
  EXPECT_EQ(on_text<SetPasswordArgs>(R"({"user_id":7,"user_id":8,"password":"p"})"), "duplicate field `user_id`");
  EXPECT_EQ(on_tree<SetPasswordArgs>(R"({"user_id":7,"user_id":8,"password":"p"})"), R"({"user_id":8,"password":"p"})");
  EXPECT_EQ(on_tree<SetPasswordArgs>(R"({"user_id":true})"), "invalid type: boolean `true`, expected i64");
  EXPECT_EQ(on_tree<SetOwnPasswordArgs>(R"({"password":"p"})"), "missing field `current`");
  EXPECT_EQ(on_tree<SetUserActiveArgs>(R"({"user_id":7})"), "missing field `active`");
  EXPECT_EQ(on_tree<SetUserActiveArgs>(R"({"user_id":7,"active":1})"), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(on_tree<SetUserActiveArgs>(R"({"user_id":7,"Active":true})"), "missing field `active`");
  EXPECT_EQ(on_tree<DeleteUserArgs>(R"({"user_id":-1})"), R"({"user_id":-1})");
  EXPECT_EQ(on_tree<RevokeDeviceArgs>(R"({"device_id":9223372036854775807})"), R"({"device_id":9223372036854775807})");
  EXPECT_EQ(on_tree<RevokeDeviceArgs>(R"({"device_id":9223372036854775808})"),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(on_tree<RevokeDeviceArgs>(R"({"device_id":1.5})"), "invalid type: floating point `1.5`, expected i64");
  EXPECT_EQ(on_tree<RevokeDeviceArgs>("{}"), "missing field `device_id`");
  EXPECT_EQ(on_tree<SetUserRoleArgs>(R"({"user_id":7,"role":""})"), R"({"user_id":7,"role":""})");

  EXPECT_EQ(json::byte_count(SetPasswordArgs{7, PasswordText("abcdefgh")}), 35U);
  EXPECT_EQ(json::byte_count(SetOwnPasswordArgs{PasswordText("abcdefgh"), PasswordText("abcdefgh")}), 44U);
  EXPECT_EQ(json::byte_count(CreateUserArgs{"ab", "c", PasswordText("d"), "e"}), 54U + 5U);
  EXPECT_EQ(json::byte_count(SetUserActiveArgs{7, true}), 27U);
  EXPECT_EQ(json::byte_count(SetUserActiveArgs{7, false}), 28U);
  EXPECT_EQ(json::byte_count(DeleteUserArgs{7}), 13U);
  EXPECT_EQ(json::byte_count(RevokeDeviceArgs{3}), 15U);
  EXPECT_EQ(json::byte_count(EnterMaintenanceArgs{false}), 15U);
  EXPECT_EQ(json::byte_count(EnterMaintenanceArgs{true}), 14U);
  expect_round_trip(CreateUserArgs{"ada", "Ada", PasswordText("s3cret \"pw\""), "Clerk"});
  expect_round_trip(SetOwnPasswordArgs{PasswordText("old"), PasswordText("new")});
}

TEST(PeopleArgs, RoleGrantMaintenanceAndSignInCommands) {
  EXPECT_EQ(on_tree<DescribeRoleArgs>(R"({"Role":"User"})"), "missing field `role`");
  EXPECT_EQ(on_tree<GrantArgs>(R"({"role":"r","table":"t","permissions":[true,false,false,false]})"),
            R"({"role":"r","table":"t","permissions":{"read":true,"create":false,"update":false,"delete":false},)"
            R"("filter":null,"field_access":{}})");
  EXPECT_EQ(on_tree<GrantArgs>(R"({"field_access":null})"), "invalid type: null, expected a map");
  EXPECT_EQ(on_tree<GrantArgs>(R"({"field_access":{"pay":{}}})"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(on_content<GrantArgs>(
                R"({"role":"r","table":"t","permissions":[true,true,true,true],"field_access":{"pay":{"hidden":{}}}})"),
            R"({"role":"r","table":"t","permissions":{"read":true,"create":true,"update":true,"delete":true},)"
            R"("filter":null,"field_access":{"pay":"hidden"}})");
  EXPECT_EQ(on_tree<GrantArgs>(R"({"field_access":{"pay":1}})"), "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(on_tree<GrantArgs>(R"({"field_access":{"pay":{"hidden":5}}})"), "invalid type: integer `5`, expected unit");
  // Page order: "permissions" comes before "role".
  EXPECT_EQ(on_tree<GrantArgs>(R"({"role":5,"permissions":{"read":1}})"),
            "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(on_tree<GrantArgs>(R"({"role":5})"), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(on_text<GrantArgs>(R"({"filter":null,"filter":"x"})"), "duplicate field `filter`");
  EXPECT_EQ(on_tree<GrantArgs>(R"({"role":"r"})"), "missing field `table`");
  EXPECT_EQ(on_tree<GrantAppArgs>(R"({"role":"r"})"), "missing field `app`");
  EXPECT_EQ(on_tree<EnterMaintenanceArgs>("{}"), R"({"force":false})");
  EXPECT_EQ(on_tree<EnterMaintenanceArgs>(R"({"force":null})"), "invalid type: null, expected a boolean");
  EXPECT_EQ(on_tree<SignInsArgs>("{}"), R"({"since":null,"page":0})");
  EXPECT_EQ(json::byte_count(SignInsArgs{}), 23U);
  EXPECT_EQ(on_tree<SignInsArgs>(R"({"page":-1})"), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(on_tree<SignInsArgs>(R"({"page":4294967296})"), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(on_tree<SignInsArgs>(R"({"page":2.0})"), "invalid type: floating point `2.0`, expected u32");
  EXPECT_EQ(on_tree<SignInsArgs>(R"({"page":null})"), "invalid type: null, expected u32");
  EXPECT_EQ(on_tree<SignInsArgs>(R"({"since":5})"), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(on_tree<SignInsArgs>(R"({"since":""})"), R"({"since":"","page":0})");
  EXPECT_EQ(on_text<SignInsArgs>(R"({"since":null,"since":"x"})"), "duplicate field `since`");
  expect_round_trip(GrantArgs{"r", "t", {true, true, false, false}, "x = 1", {{"b", FieldAccessKind::read_only}}});
  expect_round_trip(GrantAppArgs{"r", "Sales", {true, false, false, false}});
  expect_round_trip(SignInsArgs{"2026-12-01", 4294967295U});
}

TEST(PasswordText, NeverShowsItsContent) {
  PasswordText pw("hunter2-secret");
  std::ostringstream out;
  out << pw << ' ' << SetOwnPasswordArgs{pw, pw}.password;
  EXPECT_EQ(out.str().find("hunter2"), std::string::npos);
  EXPECT_EQ(fmt::format("{} {:>30}", pw, pw).find("hunter2"), std::string::npos);
  EXPECT_EQ(::testing::PrintToString(pw).find("hunter2"), std::string::npos);
  EXPECT_EQ(pw.reveal(), "hunter2-secret");
  // The JSON forms carry it: that is what the request is for.
  EXPECT_EQ(json::to_text(SetPasswordArgs{7, pw}), R"({"user_id":7,"password":"hunter2-secret"})");
}

}  // namespace people_records_test
}  // namespace velk::core::people
