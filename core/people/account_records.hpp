// Role, User and Device: the people of a database as the engine answers them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velk::core {

struct Role {
  std::int64_t id = 0;
  std::string name;
  bool is_admin = false;
  bool operator==(const Role&) const = default;
};

struct User {
  std::int64_t id = 0;
  std::string login;
  std::string display_name;
  bool is_active = false;
  bool is_admin = false;
  std::string role;  // the first role's name; empty when the account holds none
  bool operator==(const User&) const = default;
};

struct Device {
  std::int64_t id = 0;
  std::string name;
  std::string paired_at;
  std::optional<std::string> last_seen;  // written as null until the device is seen
  bool revoked = false;
  bool operator==(const Device&) const = default;
};

}  // namespace velk::core
