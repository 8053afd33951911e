// The stored names of sign-in outcomes.
#include <array>

#include "core/people/sign_in_records.hpp"

namespace velk::core::people {
namespace {

constexpr std::array<std::string_view, 6> outcome_names{"ok",        "wrong_password", "unknown_login",
                                                        "suspended", "device_revoked", "throttled"};

}  // namespace

std::string_view signin_outcome_name(SignInOutcome outcome) { return outcome_names[static_cast<std::size_t>(outcome)]; }

std::optional<SignInOutcome> parse_signin_outcome(std::string_view text) {
  for (std::size_t i = 0; i < outcome_names.size(); ++i) {
    if (outcome_names[i] == text) return static_cast<SignInOutcome>(i);
  }
  return std::nullopt;
}

}  // namespace velk::core::people
