// The records the sharing commands answer: the window's sharing status and the desks connected now.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/opening/open_records.hpp"
#include "core/json/json.hpp"
#include "core/value/errors/command_error.hpp"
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
  return json::record(
      "SharingStatus", json::member("on", &SharingStatus::on), json::member("address", &SharingStatus::address),
      json::member("fingerprint", &SharingStatus::fingerprint), json::member("pairing", &SharingStatus::pairing));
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

// A computer found sharing a database, or one the page names from the remembered pairings.
struct NearbyHost {
  std::string instance;
  std::string database;
  std::string server;
  std::optional<std::string> address;
  std::vector<std::string> addresses;
  std::string fingerprint;
  std::uint32_t protocol = 1;
  bool operator==(const NearbyHost&) const = default;
};
constexpr auto describe(core::json::For<NearbyHost>) {
  namespace json = core::json;
  return json::record("NearbyHost", json::member("instance", &NearbyHost::instance),
                      json::member("database", &NearbyHost::database), json::member("server", &NearbyHost::server),
                      json::member("address", &NearbyHost::address), json::member("addresses", &NearbyHost::addresses),
                      json::member("fingerprint", &NearbyHost::fingerprint),
                      json::member("protocol", &NearbyHost::protocol));
}

struct PairedHost {
  std::string database;
  std::string server;
  std::string fingerprint;
  bool remembered = true;  // false: the credential store did not take it, so it lasts for this run
  bool operator==(const PairedHost&) const = default;
};
constexpr auto describe(core::json::For<PairedHost>) {
  namespace json = core::json;
  return json::record(
      "PairedHost", json::member("database", &PairedHost::database), json::member("server", &PairedHost::server),
      json::member("fingerprint", &PairedHost::fingerprint), json::member("remembered", &PairedHost::remembered));
}

// What the page is told of a window's connection to a host.
struct ConnectedHost {
  std::string database;
  std::string server;
  std::string signed_in_as;
  std::string address;  // empty when the system cannot tell the peer's address
  std::optional<std::string> database_id;
  std::optional<std::string> here;  // the file's path, for a database joined on this computer
  bool operator==(const ConnectedHost&) const = default;
};
constexpr auto describe(core::json::For<ConnectedHost>) {
  namespace json = core::json;
  return json::record(
      "HostConnection", json::member("database", &ConnectedHost::database),
      json::member("server", &ConnectedHost::server), json::member("signed_in_as", &ConnectedHost::signed_in_as),
      json::member("address", &ConnectedHost::address), json::member("database_id", &ConnectedHost::database_id),
      json::member("here", &ConnectedHost::here, json::omit_default));
}

// A remembered pairing as the page sees it: never its device token.
struct KnownHost {
  std::string database;
  std::string server;
  std::string fingerprint;
  std::optional<std::string> address;
  std::optional<std::string> database_id;
  std::optional<std::string> last_connected;
  // The pairing is not in the credential store (this computer has none, or it refused), so it lasts
  // until the program closes; written only then.
  bool this_run_only = false;
  bool operator==(const KnownHost&) const = default;
};
constexpr auto describe(core::json::For<KnownHost>) {
  namespace json = core::json;
  return json::record(
      "KnownHost", json::member("database", &KnownHost::database), json::member("server", &KnownHost::server),
      json::member("fingerprint", &KnownHost::fingerprint), json::member("address", &KnownHost::address),
      json::member("database_id", &KnownHost::database_id), json::member("last_connected", &KnownHost::last_connected),
      json::member("this_run_only", &KnownHost::this_run_only, json::omit_default));
}

// What joining a database shared on this computer gave: the connection, or the file itself when it
// opened here after all.
struct JoinOutcome {
  std::optional<ConnectedHost> joined;
  std::optional<OpenReport> opened;
  bool operator==(const JoinOutcome&) const = default;
};
constexpr auto describe(core::json::For<JoinOutcome>) {
  namespace json = core::json;
  return json::record("JoinOutcome", json::member("joined", &JoinOutcome::joined, json::omit_default),
                      json::member("opened", &JoinOutcome::opened, json::omit_default));
}

namespace sharing_error {
struct NoDatabase {};
struct NotShared {};
struct NoReachableAddress {};
struct NotPaired {};
struct WorkingElsewhere {
  std::string server;
};
// The label names the other window, so it can be brought forward; the page is not told it.
struct OpenElsewhere {
  std::string label;
};
// The link to another computer failed; `peer` is what the person calls that computer (its name,
// else its address), for the words they are told.
struct Net {
  net::NetError error;
  std::string peer;
};
// This computer's own part of sharing failed: the step says what the person is told.
struct Local {
  enum class Step : std::uint8_t { identity, listening, random_code, looking };
  Step step;
  net::NetError error;
};
}  // namespace sharing_error
using SharingError =
    std::variant<sharing_error::NoDatabase, sharing_error::NotShared, sharing_error::NoReachableAddress,
                 sharing_error::NotPaired, sharing_error::WorkingElsewhere, sharing_error::OpenElsewhere,
                 sharing_error::Net, sharing_error::Local>;
// The journal's text, with the network layer's technical detail.
std::string sharing_error_text(const SharingError& error);
// The page's error of a sharing, pairing or connecting failure: "invalid", in the program's words
// (what happened, what to do) with their message key, or the host's own refusal.
core::value::CommandError sharing_error_reply(const SharingError& error);

}  // namespace velk::app
