// The news ring: the latest notices oldest first, through pushes past its capacity and the
// withdrawals of failed commands on either side of the turn of its slots.
#include "core/engine/state/news_ring.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velk::core::engine {
namespace news_ring_test {

// Each step pushes the next number (a positive step) or withdraws the newest (0).
std::vector<std::uint64_t> kept_after(std::size_t capacity, const std::vector<int>& steps) {
  NewsRing ring(capacity);
  std::uint64_t next = 0;
  for (int step : steps) {
    if (step > 0) {
      for (int i = 0; i < step; ++i) ring.push_back({++next, notice::RowChanged{"t_long_enough_to_leave_sso", 1}});
    } else {
      ring.pop_back();
    }
  }
  std::vector<std::uint64_t> seqs;
  for (const NewsEntry& e : ring) seqs.push_back(e.seq);
  EXPECT_EQ(seqs.size(), ring.size());
  if (!ring.empty()) {
    EXPECT_EQ(ring.front().seq, seqs.front());
    EXPECT_EQ(ring.back().seq, seqs.back());
  }
  return seqs;
}

TEST(NewsRing, KeepsTheLatestOldestFirst) {
  struct Case {
    const char* what;
    std::vector<int> steps;
    std::vector<std::uint64_t> kept;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"under capacity", {2}, {1, 2}},
      {"full", {3}, {1, 2, 3}},
      {"past capacity", {5}, {3, 4, 5}},
      {"turned twice and more", {8}, {6, 7, 8}},
      {"withdrawn before filling", {2, 0, 2}, {1, 3, 4}},
      {"withdrawn after turning", {4, 0}, {2, 3}},
      {"withdrawn after turning, then pushed again", {4, 0, 0, 2}, {2, 5, 6}},
      {"all withdrawn after turning", {5, 0, 0, 0, 1}, {6}},
      {"withdrawn and pushed on the turn", {3, 0, 1, 1}, {2, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kept_after(3, c.steps), c.kept);
  }
}

}  // namespace news_ring_test
}  // namespace velk::core::engine
