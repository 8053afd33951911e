// The position collectors: kept positions in walk order, matched entries passed over.
#include "core/value/position_matching.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::core::value {
namespace position_matching_test {

using Positions = std::vector<std::uint64_t>;

struct Entry {
  std::string text;
  std::optional<std::string> id;
};

std::string text_key(const Entry& e) { return e.text; }

TEST(UnmatchedPositionsByKey, FirstListSkipsMatchedAndComparesBytes) {
  const std::vector<Entry> list{{"a", {}}, {"A", {}}, {"a", {}}, {"a ", {}}, {"a", {}}};
  const std::vector<std::optional<std::uint64_t>> partner{std::nullopt, std::nullopt, 7, std::nullopt, std::nullopt};
  const auto matched = [&](std::uint64_t p) { return partner[p].has_value(); };
  struct Case {
    std::uint64_t from, to;
    Positions kept;
  };
  const Case cases[] = {
      {0, 5, {0, 4}},  // no folding, no trimming, the matched entry 2 passed over
      {1, 4, {}},
      {2, 2, {}},  // an empty range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unmatched_positions_by_key_s16_2(c.from, c.to, std::span<const Entry>(list), matched, text_key, "a"),
              c.kept);
  }
}

TEST(UnmatchedPositionsByKey, SecondListAllMatchedGivesNothing) {
  const std::vector<Entry> list{{"k", {}}, {"k", {}}};
  const MatchedFlags all{1, 1};
  const MatchedFlags none{0, 0};
  EXPECT_EQ(unmatched_positions_by_key_s16_3(0, 2, std::span<const Entry>(list), all, text_key, "k"), Positions{});
  EXPECT_EQ(unmatched_positions_by_key_s16_3(0, 2, std::span<const Entry>(list), none, text_key, "k"),
            (Positions{0, 1}));
}

TEST(UnmatchedPositionsSameId, AbsentIdsEqualEachOtherOnly) {
  const std::vector<Entry> list{{"", {}}, {"", "x"}, {"", {}}, {"", {}}, {"", "x"}};
  const MatchedFlags flags{0, 0, 1, 0, 0};
  const auto id = [](const Entry& e) { return e.id; };
  EXPECT_EQ(unmatched_positions_same_id(0, 5, std::span<const Entry>(list), flags, id, 0), (Positions{0, 3}));
  EXPECT_EQ(unmatched_positions_same_id(0, 5, std::span<const Entry>(list), flags, id, 1), (Positions{1, 4}));
}

TEST(ItemsSharingKey, GivesItemsNotPositions) {
  using Pair = std::pair<std::optional<std::string>, int>;
  const std::vector<Pair> pairs{{"g", 10}, {std::nullopt, 20}, {"g", 30}};
  const std::vector<std::optional<std::string>> keys{std::nullopt, "g"};
  EXPECT_EQ(items_sharing_key<int>(pairs, keys, 1), (std::vector<int>{10, 30}));
  EXPECT_EQ(items_sharing_key<int>(pairs, keys, 0), (std::vector<int>{20}));
}

TEST(UnmatchedPositionsByEquality, OwnListAndSecondList) {
  const std::vector<int> first{1, 2, 1, 1};
  const std::vector<long> second{1, 1, 3};
  const auto same = [](auto a, auto b) { return static_cast<long>(a) == static_cast<long>(b); };
  EXPECT_EQ(unmatched_positions_by_key(0, 4, std::span<const int>(first), MatchedFlags{0, 0, 1, 0}, same, 0),
            (Positions{0, 3}));
  EXPECT_EQ(unmatched_positions_by_key_2(0, 3, std::span<const long>(second), MatchedFlags{1, 0, 0},
                                         std::span<const int>(first), same, 0),
            (Positions{1}));
}

TEST(FlagCollectors, UnflaggedKeepsGivenOrderAndMarkedTheRange) {
  const MatchedFlags flags{0, 1, 0, 1};
  const std::vector<std::uint64_t> given{3, 2, 0, 2};
  EXPECT_EQ(unflagged_positions(given, flags), (Positions{2, 0, 2}));  // no sorting, no removing duplicates
  EXPECT_EQ(marked_positions(0, 4, flags), (Positions{1, 3}));
  EXPECT_EQ(marked_positions(2, 1, flags), Positions{});
}

TEST(PositionsWithPartCount, KeepsFullLengthKeys) {
  const std::vector<std::vector<int>> keys{{1, 2}, {1}, {1, 3}};
  EXPECT_EQ(positions_with_part_count(0, 3, std::span<const std::vector<int>>(keys), 2), (Positions{0, 2}));
  EXPECT_EQ(positions_with_part_count_2(1, 3, std::span<const std::vector<int>>(keys), 1), (Positions{1}));
}

TEST(PositionMatchingDeathTest, PositionPastTheListEndsTheRun) {
  const MatchedFlags flags{0};
  EXPECT_DEATH(marked_positions(0, 2, flags), "");
}

}  // namespace position_matching_test
}  // namespace velk::core::value
