// The sign-in log as the engine answers it: one attempt, its outcome, one page of attempts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"

namespace velk::core::people {

enum class SignInOutcome : std::uint8_t { ok, wrong_password, unknown_login, suspended, device_revoked, throttled };
constexpr auto describe(json::For<SignInOutcome>) {
  return json::names<SignInOutcome>("SignInOutcome", "ok", "wrong_password", "unknown_login", "suspended",
                                    "device_revoked", "throttled");
}

// The outcome whose stored name equals `text` exactly; none for any other text.
std::optional<SignInOutcome> parse_signin_outcome(std::string_view text);
std::string_view signin_outcome_name(SignInOutcome outcome);

struct SignIn {
  std::string at;
  std::string login;
  std::optional<std::int64_t> user_id;
  std::optional<std::string> person;
  std::optional<std::int64_t> device_id;
  std::optional<std::string> device_name;
  SignInOutcome outcome = SignInOutcome::ok;
  std::optional<std::string> address;
  bool operator==(const SignIn&) const = default;
};
constexpr auto describe(json::For<SignIn>) {
  return json::record("SignIn", json::member("at", &SignIn::at), json::member("login", &SignIn::login),
                      json::member("user_id", &SignIn::user_id), json::member("person", &SignIn::person),
                      json::member("device_id", &SignIn::device_id), json::member("device_name", &SignIn::device_name),
                      json::member("outcome", &SignIn::outcome), json::member("address", &SignIn::address));
}

struct SignIns {
  std::vector<SignIn> entries;
  bool more = false;
  bool operator==(const SignIns&) const = default;
};
constexpr auto describe(json::For<SignIns>) {
  return json::record("SignIns", json::member("entries", &SignIns::entries), json::member("more", &SignIns::more));
}

}  // namespace velk::core::people
