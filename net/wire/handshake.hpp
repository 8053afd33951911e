// The three handshake records, one frame each: Hello (host), Greeting (desk), Welcome (host).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/json/json.hpp"
#include "core/people/password_text.hpp"
#include "core/value/said/said.hpp"
#include "core/value/said/said_json.hpp"

namespace velk::net {

namespace json = core::json;

// The wire protocol number this build speaks and accepts.
inline constexpr std::uint32_t wire_protocol = 1;

struct Hello {
  std::uint32_t protocol = wire_protocol;
  std::string server;
  std::string database;
  bool pairing_open = false;
  std::optional<std::string> database_id;
  bool pairs_here = false;
};
constexpr auto describe(json::For<Hello>) {
  return json::record("Hello", json::member("protocol", &Hello::protocol), json::member("server", &Hello::server),
                      json::member("database", &Hello::database), json::member("pairing_open", &Hello::pairing_open),
                      json::member("database_id", &Hello::database_id),
                      json::member("pairs_here", &Hello::pairs_here, json::omit_default));
}

namespace greeting {
// Pairing with the code the host shows; PairHere carries the same fields, proved with the here secret.
struct Pair {
  std::string device_name;
  std::string nonce;
  std::string proof;
  std::optional<std::string> replaces;
};
struct PairHere {
  std::string device_name;
  std::string nonce;
  std::string proof;
  std::optional<std::string> replaces;
};
struct Authenticate {
  std::string device_token;
  std::string login;
  core::people::PasswordText password;
  std::optional<std::string> desk_version;
};
}  // namespace greeting

struct Greeting : std::variant<greeting::Pair, greeting::PairHere, greeting::Authenticate> {
  using variant::variant;
};
constexpr auto describe(json::For<Greeting>) {
  using greeting::Authenticate;
  using greeting::Pair;
  using greeting::PairHere;
  return json::adjacently_tagged<Greeting>(
      "Greeting", "greeting", "args",
      json::alt<Pair>("pair", json::member("device_name", &Pair::device_name), json::member("nonce", &Pair::nonce),
                      json::member("proof", &Pair::proof), json::member("replaces", &Pair::replaces)),
      json::alt<PairHere>("pair_here", json::member("device_name", &PairHere::device_name),
                          json::member("nonce", &PairHere::nonce), json::member("proof", &PairHere::proof),
                          json::member("replaces", &PairHere::replaces)),
      json::alt<Authenticate>("authenticate", json::member("device_token", &Authenticate::device_token),
                              json::member("login", &Authenticate::login),
                              json::member("password", &Authenticate::password),
                              json::member("desk_version", &Authenticate::desk_version)));
}

namespace welcome {
struct Paired {
  std::string device_token;
  std::string proof;
};
struct Authenticated {
  std::int64_t user_id = 0;
  std::string display_name;
  bool is_admin = false;
  std::optional<std::string> host_version;
  // The host's number for this signed-in link, by which the desk asks on another link how a request
  // it sent on this one stands (request_state); none from a host that keeps no such account.
  std::optional<std::uint64_t> link;
};
struct Refused {
  std::string reason;
  std::optional<core::value::Said> said;
};
}  // namespace welcome

struct Welcome : std::variant<welcome::Paired, welcome::Authenticated, welcome::Refused> {
  using variant::variant;
};
constexpr auto describe(json::For<Welcome>) {
  using welcome::Authenticated;
  using welcome::Paired;
  using welcome::Refused;
  return json::adjacently_tagged<Welcome>(
      "Welcome", "welcome", "args",
      json::alt<Paired>("paired", json::member("device_token", &Paired::device_token),
                        json::member("proof", &Paired::proof)),
      json::alt<Authenticated>("authenticated", json::member("user_id", &Authenticated::user_id),
                               json::member("display_name", &Authenticated::display_name),
                               json::member("is_admin", &Authenticated::is_admin),
                               json::member("host_version", &Authenticated::host_version),
                               json::member("link", &Authenticated::link, json::omit_default)),
      json::alt<Refused>("refused", json::member("reason", &Refused::reason), json::member("said", &Refused::said)));
}

}  // namespace velk::net
