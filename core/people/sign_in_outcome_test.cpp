// Stored sign-in outcome names are matched exactly.
#include <gtest/gtest.h>

#include "core/people/sign_in_records.hpp"

namespace velk::core::people {
namespace sign_in_outcome_test {

TEST(SignInOutcome, ParsesOnlyTheExactNames) {
  EXPECT_EQ(parse_signin_outcome("ok"), SignInOutcome::ok);
  EXPECT_EQ(parse_signin_outcome("throttled"), SignInOutcome::throttled);
  EXPECT_EQ(parse_signin_outcome("device_revoked"), SignInOutcome::device_revoked);
  for (const char* other : {"OK", "ok ", "throttle", "", "Wrong_password"}) {
    EXPECT_FALSE(parse_signin_outcome(other).has_value()) << other;
  }
  for (auto o : {SignInOutcome::ok, SignInOutcome::wrong_password, SignInOutcome::unknown_login,
                 SignInOutcome::suspended, SignInOutcome::device_revoked, SignInOutcome::throttled}) {
    EXPECT_EQ(parse_signin_outcome(signin_outcome_name(o)), o);
  }
}

}  // namespace sign_in_outcome_test
}  // namespace velk::core::people
