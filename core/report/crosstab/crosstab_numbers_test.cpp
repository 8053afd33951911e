// Row magnitudes for the crosstab's size check and exact fractions of figures.
#include "core/report/crosstab/crosstab_numbers.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/db/sqlite/connection.hpp"

namespace velk::core::report {
namespace crosstab_numbers_test {

TEST(ReadCrosstabRows, MagnitudesAndWrongStorageClass) {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db.has_value());
  auto stmt = db->prepare("SELECT 'k', NULL, -3, 2.5, -9223372036854775808, 'text'");
  ASSERT_TRUE(stmt.has_value());
  auto stepped = stmt->step();
  ASSERT_TRUE(stepped.has_value() && *stepped);
  auto read = read_crosstab_rows(*stmt, 1, 4);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (std::vector<double>{0.0, 3.0, 2.5, 9223372036854775808.0}));
  EXPECT_FALSE(read_crosstab_rows(*stmt, 1, 5).has_value());  // a text column
  EXPECT_FALSE(read_crosstab_rows(*stmt, 5, 6).has_value());  // past the row
  auto none = read_crosstab_rows(*stmt, 3, 2);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST(ExactFraction, DecimalTextsAndWholeNumbers) {
  struct Case {
    Value value;
    std::optional<ExactFraction> fraction;
  };
  const Case cases[] = {
      {Value::decimal("2.50"), ExactFraction{5, 2}},
      {Value::decimal("-0.75"), ExactFraction{-3, 4}},
      {Value::decimal(".5"), ExactFraction{1, 2}},
      {Value::decimal("12."), ExactFraction{12, 1}},
      {Value::decimal(" 0010.100 "), ExactFraction{101, 10}},
      {Value::decimal("-0"), ExactFraction{0, 1}},
      {Value::decimal("."), std::nullopt},
      {Value::decimal("-"), std::nullopt},
      {Value::decimal("1e3"), std::nullopt},
      {Value::decimal("1.2.3"), std::nullopt},
      {Value::decimal("+1"), std::nullopt},
      {Value::decimal("1 2"), std::nullopt},
      {Value::decimal("123456789012345678901234567890123456"),
       ExactFraction{Int128(123456789012345678LL) * Int128(1000000000000000000LL) + Int128(901234567890123456LL), 1}},
      {Value::decimal("1234567890123456789012345678901234567"), std::nullopt},  // 37 digits
      {Value::integer(-7), ExactFraction{-7, 1}},
      {Value::number(0.5), std::nullopt},
      {Value::text("1"), std::nullopt},
      {Value::null(), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = exact_fraction(c.value);
    const std::string shown = c.value.carries_text() ? c.value.as_text() : std::string(value_kind_name(c.value.kind()));
    EXPECT_EQ(got.has_value(), c.fraction.has_value()) << shown;
    if (got && c.fraction) {
      EXPECT_TRUE(*got == *c.fraction) << shown;
    }
  }
}

}  // namespace crosstab_numbers_test
}  // namespace velk::core::report
