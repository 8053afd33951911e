// The sign-in throttle's waits, its key, its caps, and the per-address limit of log rows.
#include "net/signin/sign_in_throttle.hpp"

#include <gtest/gtest.h>

#include "net/signin/sign_in_log_limit.hpp"

namespace velk::net {
namespace sign_in_throttle_test {

using std::chrono::seconds;
const auto t0 = MonoClock::time_point{} + std::chrono::hours{10};

TEST(SignInThrottle, EachFailureFromTheThirdWaitsLonger) {
  const std::pair<std::uint32_t, int> waits[] = {{1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 4}, {7, 16}, {8, 30}, {40, 30}};
  for (auto [failures, wait] : waits) EXPECT_EQ(SignInThrottle::wait_after(failures), seconds{wait}) << failures;

  SignInThrottle t;
  t.note_failure("clerk", t0);
  t.note_failure("clerk", t0);
  EXPECT_FALSE(t.wait_for("clerk", t0));
  t.note_failure("clerk", t0);
  EXPECT_EQ(t.wait_for("clerk", t0), 1u);
  EXPECT_EQ(t.wait_for("clerk", t0 + std::chrono::milliseconds{999}), 1u);
  EXPECT_FALSE(t.wait_for("clerk", t0 + seconds{1}));
  t.clear("clerk");
  EXPECT_EQ(t.size(), 0u);
}

TEST(SignInThrottle, CaseAndOuterBlanksDoNotMakeANewLogin) {
  SignInThrottle t;
  for (const char* login : {"clerk", "Clerk", " CLERK\t"}) t.note_failure(login, t0);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(t.wait_for("cLeRk", t0), 1u);
  t.clear("CLERK ");
  EXPECT_FALSE(t.wait_for("clerk", t0));
}

TEST(SignInThrottle, TheMapIsCappedAndForgetsOldEntries) {
  SignInThrottle t(ThrottleLimits{3, seconds{60}});
  for (int i = 0; i < 10; ++i) t.note_failure("login" + std::to_string(i), t0 + seconds{i});
  EXPECT_EQ(t.size(), 3u);
  t.note_failure("late", t0 + seconds{1000});
  EXPECT_EQ(t.size(), 1u);
}

TEST(SignInLogLimit, RowsPerAddressAreCappedAndTheSkippedCounted) {
  SignInLogLimit limit(LogLimits{2, seconds{60}, 8});
  EXPECT_TRUE(limit.admit("10.0.0.5", t0).write);
  EXPECT_TRUE(limit.admit("10.0.0.5", t0).write);
  EXPECT_FALSE(limit.admit("10.0.0.5", t0).write);
  EXPECT_FALSE(limit.admit("10.0.0.5", t0).write);
  EXPECT_TRUE(limit.admit("10.0.0.6", t0).write);
  auto next = limit.admit("10.0.0.5", t0 + seconds{60});
  EXPECT_TRUE(next.write);
  EXPECT_EQ(next.skipped_before, 2u);
  EXPECT_EQ(limit.admit("10.0.0.5", t0 + seconds{61}).skipped_before, 0u);
}

}  // namespace sign_in_throttle_test
}  // namespace velk::net
