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
  t.note_failure("clerk", "desk-a", t0);
  t.note_failure("clerk", "desk-a", t0);
  EXPECT_FALSE(t.wait_for("clerk", "desk-a", t0));
  t.note_failure("clerk", "desk-a", t0);
  EXPECT_EQ(t.wait_for("clerk", "desk-a", t0), 1u);
  EXPECT_EQ(t.wait_for("clerk", "desk-a", t0 + std::chrono::milliseconds{999}), 1u);
  EXPECT_FALSE(t.wait_for("clerk", "desk-a", t0 + seconds{1}));
  t.clear("clerk", "desk-a");
  EXPECT_EQ(t.size(), 0u);
}

TEST(SignInThrottle, CaseAndOuterBlanksDoNotMakeANewLogin) {
  SignInThrottle t;
  for (const char* login : {"clerk", "Clerk", " CLERK\t"}) t.note_failure(login, "desk-a", t0);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(t.wait_for("cLeRk", "desk-a", t0), 1u);
  t.clear("CLERK ", "desk-a");
  EXPECT_FALSE(t.wait_for("clerk", "desk-a", t0));
}

// One desk failing for a login slows that desk alone; the login stays open at every other desk,
// and a success there leaves the failing desk's count as it was.
TEST(SignInThrottle, EachDeskCountsItsOwnFailures) {
  SignInThrottle t;
  for (int i = 0; i < 8; ++i) t.note_failure("boss", "desk-a", t0, ThrottledDesk{4, "Front desk"});
  EXPECT_EQ(t.wait_for("boss", "desk-a", t0), 30u);
  EXPECT_FALSE(t.wait_for("boss", "desk-b", t0));
  EXPECT_FALSE(t.wait_for("clerk", "desk-a", t0));
  t.clear("boss", "desk-b");
  EXPECT_EQ(t.wait_for("boss", "desk-a", t0), 30u);
  ASSERT_TRUE(t.named_desk("boss", "desk-a"));
  EXPECT_EQ(t.named_desk("boss", "desk-a")->device_name, "Front desk");
  EXPECT_FALSE(t.named_desk("boss", "desk-b"));
  // A NUL in a login does not reach into another pair's count.
  for (int i = 0; i < 3; ++i) t.note_failure(std::string("boss\0desk", 9), "", t0);
  EXPECT_EQ(t.wait_for(std::string("boss\0desk", 9), "", t0), 1u);
  EXPECT_EQ(t.wait_for("boss", "desk", t0), std::nullopt);
}

TEST(SignInThrottle, TheMapIsCappedAndForgetsOldEntries) {
  SignInThrottle t(ThrottleLimits{3, seconds{60}});
  for (int i = 0; i < 10; ++i) t.note_failure("login" + std::to_string(i), "desk-a", t0 + seconds{i});
  EXPECT_EQ(t.size(), 3u);
  t.note_failure("late", "desk-a", t0 + seconds{1000});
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
