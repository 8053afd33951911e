// The sign-in log as the engine answers it: one attempt, its outcome, one page of attempts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::core {

enum class SignInOutcome : std::uint8_t { ok, wrong_password, unknown_login, suspended, device_revoked, throttled };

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

struct SignIns {
  std::vector<SignIn> entries;
  bool more = false;
  bool operator==(const SignIns&) const = default;
};

}  // namespace velk::core
