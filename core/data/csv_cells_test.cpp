// CSV cells: the formula guard, the number forms and the quoting a spreadsheet reads back.
#include "core/data/csv_cells.hpp"

#include <gtest/gtest.h>

namespace velk::core {
namespace {

TEST(CsvCells, ValueTextsAndTheFormulaGuard) {
  struct Case {
    Value value;
    std::string want;
  };
  const Case cases[] = {
      {Value::null(), ""},
      {Value::text(""), ""},
      {Value::text("plain"), "plain"},
      {Value::text("=1+1"), "'=1+1"},
      {Value::text("@SUM(A1)"), "'@SUM(A1)"},
      {Value::text("\tx"), "'\tx"},
      {Value::text("\rx"), "'\rx"},
      {Value::text("-"), "'-"},
      {Value::text("+"), "'+"},
      {Value::text("-5"), "-5"},
      {Value::text("-12.5"), "-12.5"},
      {Value::text("+7"), "+7"},
      {Value::text("-5a"), "'-5a"},
      {Value::text("-x"), "'-x"},
      {Value::text("+1e5"), "'+1e5"},
      {Value::text("a=b"), "a=b"},
      {Value::integer(-42), "-42"},
      {Value::number(3.0), "3"},
      {Value::number(0.1), "0.1"},
      {Value::number(1e20), "100000000000000000000"},
      {Value::boolean(true), "true"},
      {Value::boolean(false), "false"},
      {Value::decimal("12.50"), "12.50"},
      {Value::date("2024-03-01"), "2024-03-01"},
      {Value::time("09:15:00"), "09:15:00"},
      {Value::timestamp("2024-03-01 09:15:00"), "2024-03-01 09:15:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_cell_text(c.value), c.want) << c.want;
}

TEST(CsvCells, QuotingOfSeparatorsAfterTheGuard) {
  EXPECT_EQ(csv_field(""), "");
  EXPECT_EQ(csv_field("a b"), "a b");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csv_field("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(csv_field("cr\rhere"), "\"cr\rhere\"");
  // The guard comes first, then the quotes.
  EXPECT_EQ(csv_record_fields({Value::text("=A1,B1")}, {0}), std::vector<std::string>{"\"'=A1,B1\""});
}

TEST(CsvCells, HeaderNamesAreQuotedButNeverGuardedAndPositionsPick) {
  std::vector<FieldDef> fields(2);
  fields[0].display_name = "=Total, net";
  fields[1].display_name = "Name";
  EXPECT_EQ(csv_header_fields(fields, {1, 0, 1}), (std::vector<std::string>{"Name", "\"=Total, net\"", "Name"}));
  const std::vector<Value> values{Value::null(), Value::boolean(true)};
  EXPECT_EQ(csv_record_fields(values, {1, 0, 5}), (std::vector<std::string>{"true", ""}));
}

}  // namespace
}  // namespace velk::core
