// Arguments of the three account commands that carry a password.
#pragma once

#include <cstdint>
#include <string>

#include "core/people/password_text.hpp"

namespace velk::core {

struct CreateUserArgs {
  std::string login;
  std::string display_name;
  PasswordText password;
  std::string role;  // the role's name, not its id
  bool operator==(const CreateUserArgs&) const = default;
};

struct SetPasswordArgs {
  std::int64_t user_id = 0;
  PasswordText password;
  bool operator==(const SetPasswordArgs&) const = default;
};

// Always the caller's own account.
struct SetOwnPasswordArgs {
  PasswordText current;
  PasswordText password;
  bool operator==(const SetOwnPasswordArgs&) const = default;
};

}  // namespace velk::core
