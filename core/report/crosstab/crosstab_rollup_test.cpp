// Summing a crosstab's finest groups up: the coarser cells and the grand totals of a small set of
// groups, and the figures it leaves to the grouped queries.
#include "core/report/crosstab/crosstab_rollup.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/report/crosstab/crosstab_keys.hpp"

namespace velk::core::report {
namespace crosstab_rollup_test {

FieldDef field(std::string ident, FieldType type) {
  FieldDef f;
  f.ident = std::move(ident);
  f.display_name = f.ident;
  f.field_type = std::move(type);
  return f;
}

Total total(std::string f, Summary s) { return Total{std::move(f), s, std::nullopt, std::nullopt}; }

struct Rollup : ::testing::Test {
  std::vector<Total> totals{total("amount", Summary::sum), total("amount", Summary::average),
                            total("amount", Summary::count), total("amount", Summary::greatest)};
  std::vector<FieldDef> fields{4, field("amount", field_type::Integer{})};
  std::vector<std::size_t> down_depths{0, 1, 2};
  std::vector<std::size_t> across_depths{0, 1};
  std::vector<bool> exact{false, true, false, false};

  // Figures in the plan's order: sum, max, min; sum, count, max, min; count; max.
  static FineGroup group(const char* region, const char* city, std::int64_t week, std::int64_t sum, std::int64_t count,
                         std::int64_t most, std::int64_t least) {
    return FineGroup{{Value::text(region), Value::text(city)},
                     {Value::integer(week)},
                     {sum, most, least, sum, count, most, least, count, most}};
  }
  std::optional<CrosstabCells> roll(const std::vector<FineGroup>& groups, std::int64_t records = 10) {
    const auto plan = rollup_plan(totals, fields, "\"t\"");
    EXPECT_TRUE(plan);
    if (!plan) return std::nullopt;
    RollupAsk ask;
    ask.down_depths = down_depths;
    ask.across_depths = across_depths;
    ask.across_levels = 1;
    ask.exact = &exact;
    ask.records = records;
    CrosstabRollup rollup(*plan, ask);
    for (const FineGroup& g : groups) {
      if (!rollup.add(g)) return std::nullopt;
    }
    return rollup.finish();
  }
};

TEST_F(Rollup, CoarserCellsAndTheGrandTotals) {
  const auto cells = roll({group("North", "Leeds", 1, 10, 2, 7, 3), group("North", "York", 1, 5, 1, 5, 5),
                           group("North", "York", 2, 4, 3, 2, 1), group("South", "Bath", 2, 9, 1, 9, 9)});
  ASSERT_TRUE(cells);
  const auto at = [&](std::vector<Value> down, std::vector<Value> across) {
    const auto found = cells->map.find(cell_key(key_text(down), key_text(across)));
    return found == cells->map.end() ? std::vector<Value>{} : found->second;
  };
  const Value north = Value::text("North");
  // North in week 1: 15 over 3 records, the greatest 7, and the hidden exact sum and count.
  EXPECT_EQ(at({north}, {Value::integer(1)}),
            (std::vector<Value>{Value::integer(15), Value::number(5.0), Value::integer(3), Value::integer(7),
                                Value::integer(15), Value::integer(3)}));
  EXPECT_EQ(at({north}, {}), (std::vector<Value>{Value::integer(19), Value::number(19.0 / 6.0), Value::integer(6),
                                                 Value::integer(7), Value::integer(19), Value::integer(6)}));
  EXPECT_EQ(at({}, {Value::integer(2)})[0], Value::integer(13));
  EXPECT_EQ(at({north, Value::text("York")}, {})[0], Value::integer(9));
  // The total of all is no cell; it comes back as the grand totals.
  EXPECT_TRUE(at({}, {}).empty());
  EXPECT_EQ(cells->grand,
            (std::vector<Value>{Value::integer(28), Value::number(28.0 / 7.0), Value::integer(7), Value::integer(9)}));
  // 4 finest cells; 3 lines of two parts alone; North and South alone and by week (2 and 3); 2 weeks.
  EXPECT_EQ(cells->map.size(), 4U + 3U + 2U + 3U + 2U);
}

TEST_F(Rollup, FiguresItLeavesToTheGroupedQueries) {
  // Least and greatest of text compare by the text collation.
  EXPECT_FALSE(rollup_plan(std::vector<Total>{total("city", Summary::least)},
                           std::vector<FieldDef>{field("city", field_type::Text{})}, "\"t\""));
  // A floating-point sum depends on the order it is added in.
  FineGroup real = group("North", "Leeds", 1, 10, 2, 7, 3);
  real.figures[0] = 2.5;
  EXPECT_FALSE(roll({real, group("North", "York", 1, 5, 1, 5, 5)}));
  // Sums that could pass 64 bits in any order, and a sum that does.
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max() / 4;
  EXPECT_FALSE(roll({group("North", "Leeds", 1, big, 1, big, big), group("North", "York", 1, 1, 1, 1, 1)}, 4));
  EXPECT_TRUE(roll({group("North", "Leeds", 1, big, 1, big, big), group("North", "York", 1, 1, 1, 1, 1)}, 3));
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  EXPECT_FALSE(roll({group("North", "Leeds", 1, most, 1, most, most), group("North", "York", 1, 1, 1, 1, 1)}, 2));
}

}  // namespace crosstab_rollup_test
}  // namespace velk::core::report
