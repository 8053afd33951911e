// StoredPairing: what a desk remembers of a host it paired with.
#pragma once

#include <optional>
#include <string>

#include "core/json/json.hpp"

namespace velk::net {

struct StoredPairing {
  std::string fingerprint;
  std::string device_token;
  std::string database;
  std::string server;
  std::optional<std::string> address;
  std::optional<std::string> database_id;
  std::optional<std::string> last_connected;
  bool operator==(const StoredPairing&) const = default;
};
constexpr auto describe(core::json::For<StoredPairing>) {
  namespace json = core::json;
  return json::record(
      "StoredPairing", json::member("fingerprint", &StoredPairing::fingerprint),
      json::member("device_token", &StoredPairing::device_token), json::member("database", &StoredPairing::database),
      json::member("server", &StoredPairing::server), json::member("address", &StoredPairing::address, json::defaulted),
      json::member("database_id", &StoredPairing::database_id, json::defaulted),
      json::member("last_connected", &StoredPairing::last_connected, json::defaulted));
}

}  // namespace velk::net
