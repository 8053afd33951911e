// Role, User and Device: the people of a database as the engine answers them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json.hpp"

namespace velk::core::people {

struct Role {
  std::int64_t id = 0;
  std::string name;
  bool is_admin = false;
  bool operator==(const Role&) const = default;
};
constexpr auto describe(json::For<Role>) {
  return json::record("Role", json::member("id", &Role::id), json::member("name", &Role::name),
                      json::member("is_admin", &Role::is_admin));
}

struct User {
  std::int64_t id = 0;
  std::string login;
  std::string display_name;
  bool is_active = false;
  bool is_admin = false;
  std::string role;  // the first role's name; empty when the account holds none
  bool operator==(const User&) const = default;
};
constexpr auto describe(json::For<User>) {
  return json::record("User", json::member("id", &User::id), json::member("login", &User::login),
                      json::member("display_name", &User::display_name), json::member("is_active", &User::is_active),
                      json::member("is_admin", &User::is_admin), json::member("role", &User::role));
}

struct Device {
  std::int64_t id = 0;
  std::string name;
  std::string paired_at;
  std::optional<std::string> last_seen;  // written as null until the device is seen
  bool revoked = false;
  bool operator==(const Device&) const = default;
};
constexpr auto describe(json::For<Device>) {
  return json::record("Device", json::member("id", &Device::id), json::member("name", &Device::name),
                      json::member("paired_at", &Device::paired_at), json::member("last_seen", &Device::last_seen),
                      json::member("revoked", &Device::revoked));
}

}  // namespace velk::core::people
