// Arguments of the three account commands that carry a password.
#pragma once

#include <cstdint>
#include <string>

#include "core/json/json.hpp"
#include "core/people/password_text.hpp"

namespace velk::core::people {

struct CreateUserArgs {
  std::string login;
  std::string display_name;
  PasswordText password;
  std::string role;  // the role's name, not its id
  bool operator==(const CreateUserArgs&) const = default;
};
constexpr auto describe(json::For<CreateUserArgs>) {
  return json::record("CreateUserArgs", json::member("login", &CreateUserArgs::login),
                      json::member("display_name", &CreateUserArgs::display_name),
                      json::member("password", &CreateUserArgs::password), json::member("role", &CreateUserArgs::role));
}

struct SetPasswordArgs {
  std::int64_t user_id = 0;
  PasswordText password;
  bool operator==(const SetPasswordArgs&) const = default;
};
constexpr auto describe(json::For<SetPasswordArgs>) {
  return json::record("SetPasswordArgs", json::member("user_id", &SetPasswordArgs::user_id),
                      json::member("password", &SetPasswordArgs::password));
}

// Always the caller's own account.
struct SetOwnPasswordArgs {
  PasswordText current;
  PasswordText password;
  bool operator==(const SetOwnPasswordArgs&) const = default;
};
constexpr auto describe(json::For<SetOwnPasswordArgs>) {
  return json::record("SetOwnPasswordArgs", json::member("current", &SetOwnPasswordArgs::current),
                      json::member("password", &SetOwnPasswordArgs::password));
}

}  // namespace velk::core::people
