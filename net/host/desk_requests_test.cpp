// The host's account of its desks' requests: how one stands, by link and number and desk, within
// its bounds.
#include "net/host/desk_requests.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velk::net {
namespace desk_requests_test {

using core::protocol::RequestProgress;

TEST(DeskRequests, TellsARequestRunningThenAnsweredByItsLinkNumberAndDesk) {
  DeskRequests requests(1000);
  const std::uint64_t link = requests.new_link();
  const std::uint64_t other_link = requests.new_link();
  EXPECT_EQ(link, 1000u);
  EXPECT_EQ(other_link, 1001u);
  const DeskRequests::Desk ann{2, 7};
  const DeskRequests::Desk ann_elsewhere{2, 8};
  EXPECT_EQ(requests.state(ann, link, 5).progress, RequestProgress::unknown);
  requests.began(ann, link, 5);
  EXPECT_EQ(requests.state(ann, link, 5).progress, RequestProgress::running);
  // Another device of the same person, another link, another number: nothing is known of them.
  EXPECT_EQ(requests.state(ann_elsewhere, link, 5).progress, RequestProgress::unknown);
  EXPECT_EQ(requests.state(ann, other_link, 5).progress, RequestProgress::unknown);
  EXPECT_EQ(requests.state(ann, link, 4).progress, RequestProgress::unknown);
  requests.ended(ann, link, 5, std::string(R"({"id":5,"result":{"Ok":{"response":"done"}}})"));
  const auto ended = requests.state(ann, link, 5);
  EXPECT_EQ(ended.progress, RequestProgress::ended);
  ASSERT_TRUE(ended.answer);
  EXPECT_EQ(*ended.answer, R"({"id":5,"result":{"Ok":{"response":"done"}}})");
  // A reading's answer is not kept: it is asked again.
  requests.began(ann, link, 6);
  requests.ended(ann, link, 6, std::nullopt);
  EXPECT_EQ(requests.state(ann, link, 6), (core::protocol::RequestState{RequestProgress::ended, std::nullopt}));
}

TEST(DeskRequests, KeepsWithinItsBounds) {
  DeskRequestLimits limits;
  limits.per_desk = 3;
  limits.desks = 2;
  limits.answer_bytes = 10;
  limits.kept_bytes = 25;
  DeskRequests requests(1, limits);
  const DeskRequests::Desk ann{1, 1}, ben{2, 2}, cleo{3, 3};
  // A running request outlasts the answered ones after it while the desk is within twice its bound.
  requests.began(ann, 1, 1);
  for (std::uint64_t id = 2; id <= 5; ++id) {
    requests.began(ann, 1, id);
    requests.ended(ann, 1, id, std::string(8, 'a'));
  }
  EXPECT_EQ(requests.state(ann, 1, 1).progress, RequestProgress::running);
  EXPECT_EQ(requests.state(ann, 1, 2).progress, RequestProgress::unknown) << "the oldest answered one went";
  EXPECT_EQ(requests.state(ann, 1, 5).progress, RequestProgress::ended);
  EXPECT_LE(requests.bytes_kept(), limits.kept_bytes);
  // Too long an answer is not kept; the request still reads as answered.
  requests.began(ben, 2, 1);
  requests.ended(ben, 2, 1, std::string(11, 'b'));
  EXPECT_EQ(requests.state(ben, 2, 1), (core::protocol::RequestState{RequestProgress::ended, std::nullopt}));
  // Past the bytes, the answers of the desk heard from least lately are let go first.
  requests.began(ben, 2, 2);
  requests.ended(ben, 2, 2, std::string(10, 'b'));
  EXPECT_LE(requests.bytes_kept(), limits.kept_bytes);
  EXPECT_TRUE(requests.state(ben, 2, 2).answer) << "the desk just heard keeps its answer";
  // A third desk: the one heard from least lately goes.
  requests.began(cleo, 3, 1);
  EXPECT_EQ(requests.desks_kept(), 2u);
  EXPECT_EQ(requests.state(ann, 1, 5).progress, RequestProgress::unknown);
  EXPECT_EQ(requests.state(ben, 2, 2).progress, RequestProgress::ended);
  EXPECT_EQ(requests.state(cleo, 3, 1).progress, RequestProgress::running);
  // Past its bound with requests still running, the one just answered is kept: it is the one the
  // desk will ask about.
  for (std::uint64_t id = 1; id <= 5; ++id) requests.began(cleo, 4, id);
  requests.ended(cleo, 4, 5, std::string(4, 'c'));
  EXPECT_EQ(requests.state(cleo, 4, 5).progress, RequestProgress::ended);
  // An answer for a request the account no longer holds is dropped without a word.
  requests.ended(ann, 1, 5, std::string(5, 'a'));
  EXPECT_EQ(requests.desks_kept(), 2u);
  EXPECT_LE(requests.bytes_kept(), limits.kept_bytes);
}

TEST(DeskRequests, ARunsLinksStartSomewhereNewAndNeverAtNone) {
  const std::uint64_t first = random_first_link();
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, std::uint64_t{1} << 52);
  DeskRequests zero(0);
  EXPECT_EQ(zero.new_link(), 1u);
}

}  // namespace desk_requests_test
}  // namespace velk::net
