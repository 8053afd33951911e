// The records the sharing commands answer: the window's sharing status and the desks connected now.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/json/json.hpp"
#include "net/wire/net_error.hpp"

namespace velk::app {

struct PairingCode {
  std::string code;
  std::uint64_t seconds_left = 0;
  bool operator==(const PairingCode&) const = default;
};
constexpr auto describe(core::json::For<PairingCode>) {
  namespace json = core::json;
  return json::record("PairingCode", json::member("code", &PairingCode::code),
                      json::member("seconds_left", &PairingCode::seconds_left));
}

struct SharingStatus {
  bool on = false;
  std::optional<std::string> address;
  std::optional<std::string> fingerprint;
  std::optional<PairingCode> pairing;
  bool operator==(const SharingStatus&) const = default;
};
constexpr auto describe(core::json::For<SharingStatus>) {
  namespace json = core::json;
  return json::record("SharingStatus", json::member("on", &SharingStatus::on),
                      json::member("address", &SharingStatus::address),
                      json::member("fingerprint", &SharingStatus::fingerprint),
                      json::member("pairing", &SharingStatus::pairing));
}

struct DeskListing {
  std::string person;
  std::string device;
  std::optional<std::string> address;
  bool operator==(const DeskListing&) const = default;
};
constexpr auto describe(core::json::For<DeskListing>) {
  namespace json = core::json;
  return json::record("ConnectedDesk", json::member("person", &DeskListing::person),
                      json::member("device", &DeskListing::device), json::member("address", &DeskListing::address));
}

namespace sharing_error {
struct NoDatabase {};
struct NotShared {};
struct WorkingElsewhere {
  std::string server;
};
struct Net {
  net::NetError error;
};
}  // namespace sharing_error
using SharingError = std::variant<sharing_error::NoDatabase, sharing_error::NotShared,
                                  sharing_error::WorkingElsewhere, sharing_error::Net>;
std::string sharing_error_text(const SharingError& error);

}  // namespace velk::app
