// Places in id order carried by commits: every place they name must be where a fresh reading of
// the table's ids puts it, whatever the commits inserted and deleted.
#include "core/data/found_orders/id_places.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>

namespace velk::core::data {
namespace id_places_test {

// The places a reading of `ids` (in order) keeps.
IdPlaces places_of(const std::set<std::int64_t>& ids, std::uint64_t spacing) {
  IdPlaces places;
  places.spacing = spacing;
  for (const std::int64_t id : ids) {
    if (places.total % spacing == 0) places.marks.push_back({id, places.total});
    places.largest = id;
    ++places.total;
  }
  return places;
}

// Whether every offset of the table, found from its mark as a page finds it, is the id there.
void expect_true_places(const IdPlaces& places, const std::set<std::int64_t>& ids) {
  ASSERT_EQ(places.total, ids.size());
  ASSERT_TRUE(places.largest >= (ids.empty() ? places.largest : *ids.rbegin()));
  const std::vector<std::int64_t> in_order(ids.begin(), ids.end());
  std::uint64_t longest_step = 0;
  for (std::uint64_t offset = 0; offset < in_order.size(); ++offset) {
    const auto mark = places.start_for(offset);
    ASSERT_TRUE(mark) << "no mark for offset " << offset;
    const auto from = std::ranges::lower_bound(in_order, mark->id);
    ASSERT_EQ(static_cast<std::uint64_t>(from - in_order.begin()), mark->below) << "mark at id " << mark->id;
    longest_step = std::max(longest_step, offset - mark->below);
  }
  // Appended records gain marks as they come, so no page steps far past one.
  EXPECT_LT(longest_step, 2 * places.spacing + 8);
}

TEST(IdPlaces, CarriedPlacesAreWhereAFreshReadingPutsThem) {
  struct Commit {
    const char* what;
    std::vector<std::int64_t> inserted;
    std::vector<std::int64_t> deleted;
  };
  // From ids 1..40 less every seventh, spacing 4.
  const std::vector<Commit> commits{
      {"an append", {41}, {}},
      {"appends past a spacing", {42, 43, 44, 45, 46, 47, 48, 49, 50}, {}},
      {"a marked id deleted", {}, {1}},
      {"deletes before and between marks", {}, {2, 9, 10, 30}},
      {"an insert between records, with an id the table lacked", {14}, {}},
      {"an append deleted in its own commit", {51, 52}, {51}},
      {"the largest deleted, then appended past it", {}, {52}},
      {"", {53, 54, 55, 56}, {50, 3}},
      {"every record deleted", {}, {}},  // filled in below
      {"the first records of an emptied table", {60, 61, 62, 63, 64, 65}, {}},
  };
  std::set<std::int64_t> ids;
  for (std::int64_t id = 1; id <= 40; ++id) {
    if (id % 7 != 0) ids.insert(id);
  }
  IdPlaces places = places_of(ids, 4);
  for (Commit c : commits) {
    SCOPED_TRACE(c.what);
    if (c.inserted.empty() && c.deleted.empty()) c.deleted.assign(ids.begin(), ids.end());
    for (const std::int64_t id : c.inserted) ids.insert(id);
    for (const std::int64_t id : c.deleted) ids.erase(id);
    auto moved = carried(places, c.inserted, c.deleted);
    ASSERT_TRUE(moved);
    expect_true_places(*moved, ids);
    places = std::move(*moved);
  }
}

TEST(IdPlaces, ManyRandomCommitsKeepEveryPlaceTrue) {
  std::mt19937 random(7);
  std::set<std::int64_t> ids;
  for (std::int64_t id = 1; id <= 300; ++id) ids.insert(id);
  IdPlaces places = places_of(ids, 16);
  std::int64_t next = 301;
  for (int commit = 0; commit < 400; ++commit) {
    std::vector<std::int64_t> inserted, deleted;
    for (int n = random() % 4; n > 0; --n) inserted.push_back(next++);
    // Now and then an id below the largest that the table lacks, as a record put back has.
    if (random() % 10 == 0) {
      const std::int64_t gap = 1 + static_cast<std::int64_t>(random() % (next - 1));
      if (!ids.contains(gap) && std::ranges::find(inserted, gap) == inserted.end()) inserted.push_back(gap);
    }
    for (const std::int64_t id : inserted) ids.insert(id);
    for (int n = random() % 3; n > 0 && !ids.empty(); --n) {
      auto at = std::next(ids.begin(), static_cast<std::ptrdiff_t>(random() % ids.size()));
      deleted.push_back(*at);
      ids.erase(at);
    }
    auto moved = carried(places, inserted, deleted);
    ASSERT_TRUE(moved) << "commit " << commit;
    places = std::move(*moved);
    if (commit % 20 == 0) expect_true_places(places, ids);
  }
  expect_true_places(places, ids);
}

TEST(IdPlaces, CountsThatCannotBeAreNotCarried) {
  const IdPlaces places = places_of({1, 2, 3}, 2);
  const std::vector<std::int64_t> twice{5, 5}, four{1, 2, 3, 4}, none;
  EXPECT_FALSE(carried(places, twice, none));
  EXPECT_FALSE(carried(places, none, twice));
  EXPECT_FALSE(carried(places, none, four));
  EXPECT_FALSE(places_of({}, 4).start_for(0));
}

}  // namespace id_places_test
}  // namespace velk::core::data
