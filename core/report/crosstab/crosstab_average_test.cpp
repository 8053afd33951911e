// Averages per column and the exact arithmetic behind them.
#include "core/report/crosstab/crosstab_average.hpp"

#include <gtest/gtest.h>

namespace velk::core::report {
namespace crosstab_average_test {

using Values = std::vector<Value>;

FieldDef field_of(FieldType type) {
  FieldDef f;
  f.ident = "f";
  f.display_name = "F";
  f.field_type = std::move(type);
  return f;
}

Total total(Summary s) { return Total{"f", s, std::nullopt, std::nullopt}; }

TEST(ExactArithmetic, RoundsHalfAwayFromZeroWithoutANegativeZero) {
  struct Case {
    Int128 numerator;
    Int128 denominator;
    unsigned scale;
    std::string text;
  };
  const Case cases[] = {
      {2, 3, 2, "0.67"},     {-2, 3, 2, "-0.67"}, {1, 200, 2, "0.01"}, {-1, 300, 2, "0.00"},
      {-1, 200, 2, "-0.01"}, {5, 1, 0, "5"},      {1, 3, 4, "0.3333"}, {7, 2, 0, "4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fraction_to_decimal(c.numerator, c.denominator, c.scale), Value::decimal(c.text))
        << static_cast<long long>(c.numerator) << "/" << static_cast<long long>(c.denominator);
  }
  const auto p38 = pow10_i128(38);
  ASSERT_TRUE(p38);
  Int128 expected = 1;
  for (int i = 0; i < 38; ++i) expected *= 10;
  EXPECT_TRUE(*p38 == expected);
  EXPECT_FALSE(pow10_i128(39));
  EXPECT_FALSE(divide_rounded(*p38, 1, 2));  // the product passes 128 bits
}

TEST(AverageOverColumns, ExactFloatingAndNone) {
  EXPECT_EQ(average_over_columns(Values{Value::integer(10), Value::null(), Value::integer(20)}, 3, false, 2),
            Value::decimal("10.00"));
  EXPECT_EQ(average_over_columns(Values{Value::decimal("1.25"), Value::decimal("0.5")}, 2, false, 2),
            Value::decimal("0.88"));
  EXPECT_EQ(average_over_columns(Values{Value::number(1.5), Value::integer(2)}, 2, true, 0), Value::number(1.75));
  // A value without a fraction sends the whole sum the floating way.
  EXPECT_EQ(average_over_columns(Values{Value::number(1.5), Value::integer(2)}, 2, false, 2), Value::number(1.75));
  EXPECT_EQ(average_over_columns(Values{Value::integer(1)}, 0, false, 2), Value::null());
}

// One line "[\"N\"]" over three keys across, the third with nothing filled in.
struct Book {
  std::vector<Total> totals;
  std::vector<FieldDef> fields;
  std::vector<bool> exact;
  CellMap cells;
  Values grand;
  LinePositions positions;
  std::vector<std::string> across{"[1]", "[2]", "[null]"};
  MatchedFlags blank{0, 0, 1};
  CrosstabAverages view(std::size_t averaged = 2) const {
    return {totals, fields, &exact, &cells, grand, &positions, across, &blank, averaged};
  }
};

TEST(LineAverage, SumsAndCountsCountEmptyColumnsAsZero) {
  Book b;
  b.totals = {total(Summary::sum), total(Summary::count)};
  b.fields = {field_of(field_type::Integer{}), field_of(field_type::Integer{})};
  b.exact = {false, false};
  b.across = {"[1]", "[2]", "[3]"};
  b.blank = {0, 0, 0};
  b.cells[cell_key("[\"N\"]", "[1]")] = {Value::integer(10), Value::integer(1)};
  b.cells[cell_key("[\"N\"]", "[3]")] = {Value::integer(20), Value::integer(2)};
  b.cells[cell_key("[\"N\"]", "[]")] = {Value::integer(30), Value::integer(3)};
  b.positions["[\"N\"]"] = {0, 2};
  EXPECT_EQ(crosstab_line_average(b.view(3), "[\"N\"]", 0), Value::decimal("10.00"));
  EXPECT_EQ(crosstab_line_average(b.view(3), "[\"N\"]", 1), Value::decimal("1.00"));
  // The total row divides its own grand figure.
  b.grand = {Value::integer(5), Value::integer(5)};
  EXPECT_EQ(crosstab_line_average(b.view(3), "[]", 1), Value::decimal("1.67"));
  EXPECT_EQ(crosstab_line_average(b.view(0), "[\"N\"]", 0), Value::null());
}

TEST(LineAverage, RecordsWithNothingAcrossAreLeftOut) {
  Book b;
  b.totals = {total(Summary::count)};
  b.fields = {field_of(field_type::Integer{})};
  b.exact = {false};
  b.cells[cell_key("[\"N\"]", "[1]")] = {Value::integer(1)};
  b.cells[cell_key("[\"N\"]", "[2]")] = {Value::integer(2)};
  b.cells[cell_key("[\"N\"]", "[null]")] = {Value::integer(7)};
  b.cells[cell_key("[\"N\"]", "[]")] = {Value::integer(10)};
  b.positions["[\"N\"]"] = {0, 1, 2};
  EXPECT_EQ(crosstab_line_average(b.view(), "[\"N\"]", 0), Value::decimal("1.50"));
}

TEST(LineAverage, ExactAverageOfADecimalIsTheMeanOfColumnAverages) {
  Book b;
  b.totals = {total(Summary::average)};
  b.fields = {field_of(field_type::Decimal{2, {}})};
  b.exact = {true};
  // Sums as stored whole numbers: 10.00 over 4 records, 3.00 over 1; the blank column is left out.
  b.cells[cell_key("[\"N\"]", "[1]")] = {Value::number(2.5), Value::integer(1000), Value::integer(4)};
  b.cells[cell_key("[\"N\"]", "[2]")] = {Value::number(3.0), Value::integer(300), Value::integer(1)};
  b.cells[cell_key("[\"N\"]", "[null]")] = {Value::number(90.0), Value::integer(9000), Value::integer(1)};
  b.positions["[\"N\"]"] = {0, 1, 2};
  EXPECT_EQ(crosstab_line_average(b.view(3), "[\"N\"]", 0), Value::decimal("2.75"));
}

TEST(LineAverage, LeastAndGreatestAverageTheFiguresThereAre) {
  Book b;
  b.totals = {total(Summary::least), total(Summary::greatest)};
  b.fields = {field_of(field_type::Date{}), field_of(field_type::Integer{})};
  b.exact = {false, false};
  b.cells[cell_key("[\"N\"]", "[1]")] = {Value::date("2024-01-02"), Value::integer(3)};
  b.cells[cell_key("[\"N\"]", "[2]")] = {Value::date("2024-01-01"), Value::integer(4)};
  b.positions["[\"N\"]"] = {0, 1};
  EXPECT_EQ(crosstab_line_average(b.view(), "[\"N\"]", 0), Value::null());  // a date has no average
  EXPECT_EQ(crosstab_line_average(b.view(), "[\"N\"]", 1), Value::decimal("3.50"));
  EXPECT_EQ(crosstab_line_average(b.view(), "[\"S\"]", 1), Value::null());  // a line without records
}

}  // namespace crosstab_average_test
}  // namespace velk::core::report
