// Cell texts converted to field types, and the guessed type of a column.
#include "import/typed/cell_value.hpp"

#include <gtest/gtest.h>

#include "import/typed/column_guess.hpp"

namespace velk::import {
namespace cell_value_test {

using core::value::Value;
namespace ft = core::value::field_type;

TEST(CellValue, ConvertsByTheFieldType) {
  struct Case {
    std::string text;
    core::value::FieldType type;
    std::optional<Value> value;
  };
  const Case cases[] = {
      {"  x  ", ft::Text{}, Value::text("x")},
      {"", ft::Text{}, std::nullopt},
      {"abcd", ft::Text{3}, std::nullopt},
      {"äbc", ft::Text{3}, Value::text("äbc")},  // characters, not bytes
      {"-42", ft::Integer{}, Value::integer(-42)},
      {"+7", ft::Integer{}, Value::integer(7)},
      {"1,234", ft::Integer{}, std::nullopt},
      {"99999999999999999999", ft::Integer{}, std::nullopt},
      {"-", ft::Integer{}, std::nullopt},
      {"1e5", ft::Number{}, Value::number(100000)},
      {"1,234", ft::Number{}, std::nullopt},
      {"12.5", ft::Decimal{2, {}}, Value::decimal("12.50")},
      {"-.5", ft::Decimal{2, {}}, Value::decimal("-0.50")},
      {"+7", ft::Decimal{2, {}}, Value::decimal("7.00")},
      {"3.", ft::Decimal{2, {}}, Value::decimal("3.00")},
      {"12", ft::Decimal{0, {}}, Value::decimal("12")},
      {"1.234", ft::Decimal{2, {}}, std::nullopt},
      // Numbers that are not plain digits are no amount: they would become "1e5.00".
      {"1e5", ft::Decimal{2, {}}, std::nullopt},
      {"inf", ft::Decimal{2, {}}, std::nullopt},
      {"NaN", ft::Decimal{2, {}}, std::nullopt},
      {".", ft::Decimal{2, {}}, std::nullopt},
      {"Yes", ft::Boolean{}, Value::boolean(true)},
      {"0", ft::Boolean{}, Value::boolean(false)},
      {"maybe", ft::Boolean{}, std::nullopt},
      {"20240229", ft::Date{}, Value::date("2024-02-29")},
      {"2024/3/5", ft::Date{}, Value::date("2024-03-05")},
      {"2023-02-29", ft::Date{}, std::nullopt},
      {"2024-03/05", ft::Date{}, std::nullopt},
      {"0000-01-01", ft::Date{}, std::nullopt},
      {"9:5", ft::Time{}, Value::time("09:05:00")},
      // A leap second is read, but no field of times holds it: the cell is emptied and counted.
      {"23:59:60", ft::Time{}, std::nullopt},
      {"2016-12-31 23:59:60", ft::Timestamp{}, std::nullopt},
      {"2016-12-31 23:59:59", ft::Timestamp{}, Value::timestamp("2016-12-31 23:59:59")},
      {"24:00", ft::Time{}, std::nullopt},
      {"2024-01-31T08:30", ft::Timestamp{}, Value::timestamp("2024-01-31 08:30:00")},
      {"2024-01-31", ft::Timestamp{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_cell_value(c.text, c.type), c.value) << c.text << " as " << field_type_name(c.type);
  }
}

TEST(ColumnGuess, ProposesTypes) {
  struct Case {
    std::vector<std::string> cells;
    core::value::FieldType type;
  };
  const Case cases[] = {
      {{}, ft::Text{}},
      {{"", ""}, ft::Text{}},
      {{"1", "0", "1"}, ft::Integer{}},
      {{"Y", "n", "TRUE", "false"}, ft::Boolean{}},
      {{"007", "12", "3"}, ft::Text{64}},
      {{"0", "10"}, ft::Integer{}},
      {{"+4412", "+4498"}, ft::Text{64}},
      {{"2024-02-30", "2024-12-01"}, ft::Date{}},
      {{"2024-2-3"}, ft::Text{64}},
      {{"12.5", "3.25"}, ft::Decimal{2, {}}},
      {{"1", "2.5"}, ft::Decimal{1, {}}},
      {{"1", "0.1234567891"}, ft::Number{}},
      {{"1e5", "2"}, ft::Number{}},
      {{"1,234", "5"}, ft::Text{64}},
  };
  for (const auto& c : cases) {
    TextRows rows;
    for (const auto& cell : c.cells) rows.push_back({cell});
    EXPECT_EQ(guess_column_type(rows, 0), c.type) << (c.cells.empty() ? "" : c.cells[0]);
  }
  // The kind is decided by the first 500 rows; the size of a text by all of them.
  TextRows late(500, std::vector<std::string>{"1"});
  late.push_back({"abc"});
  EXPECT_EQ(guess_column_type(late, 0), core::value::FieldType{ft::Integer{}});
  for (const auto& [length, type] : std::vector<std::pair<std::size_t, core::value::FieldType>>{
           {64, ft::Text{64}}, {65, ft::Text{128}}, {255, ft::Text{256}}, {256, ft::Memo{}}}) {
    TextRows rows{{"x"}};
    for (int i = 0; i < 600; ++i) rows.push_back({"y"});
    rows.push_back({std::string(length, 'a')});
    EXPECT_EQ(text_field_size(rows, 0), type) << length;
  }
}

TEST(ColumnGuess, NamesTypes) {
  EXPECT_EQ(field_type_name(ft::Text{}), "text");
  EXPECT_EQ(field_type_name(ft::Text{64}), "text (up to 64)");
  EXPECT_EQ(field_type_name(ft::Decimal{2, {}}), "number with 2 decimal place(s)");
  EXPECT_EQ(decimal_scale({"12.5", "3.25", "-0.125"}), 3);
  EXPECT_EQ(decimal_scale({".5"}), 1);
  EXPECT_EQ(decimal_scale({"12."}), std::nullopt);
  EXPECT_EQ(decimal_scale({"1e5"}), std::nullopt);
  EXPECT_EQ(decimal_scale({"1.0123456789"}), std::nullopt);
}

}  // namespace cell_value_test
}  // namespace velk::import
