// CSV cells: the formula guard, the number forms and the quoting a spreadsheet reads back.
#include "core/data/csv/csv_cells.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/db/sqlite/connection.hpp"
#include "core/schema/sql/stored_value.hpp"
#include "core/value/convert/convert.hpp"

namespace velk::core::data {
namespace csv_cells_test {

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
}

TEST(CsvCells, HeaderNamesAreQuotedAndGuardedAsValuesAndPositionsPick) {
  std::vector<FieldDef> fields(3);
  fields[0].display_name = "=Total, net";
  fields[0].field_type = field_type::Text{};
  fields[1].display_name = "Name";
  fields[1].field_type = field_type::Boolean{};
  // The name an import made of a header cell "=HYPERLINK(...)".
  fields[2].display_name = "=HYPERLINK(\"http://x.example\")";
  fields[2].field_type = field_type::Text{};
  EXPECT_EQ(
      csv_header_fields(fields, {1, 0, 1, 2}),
      (std::vector<std::string>{"Name", "\"'=Total, net\"", "Name", "\"'=HYPERLINK(\"\"http://x.example\"\")\""}));
  // A record's cells: the chosen fields in the chosen order, read from after the leading columns,
  // each cell guarded first and then quoted.
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db);
  auto stmt = db->prepare("SELECT 7, 1, '=A1,B1', 1");
  ASSERT_TRUE(stmt);
  auto row = stmt->step();
  ASSERT_TRUE(row && *row);
  struct Case {
    std::vector<std::size_t> chosen;
    std::string want;
  };
  const Case cases[] = {
      {{1, 0, 1}, "x true,\"'=A1,B1\",true"},
      {{0}, "x \"'=A1,B1\""},
      {{}, "x "},
  };
  for (const Case& c : cases) {
    std::string line = "x ";
    append_csv_record(line, *stmt, 2, c.chosen, fields);
    EXPECT_EQ(line, c.want);
  }
}

// The cell written straight from SQLite is the cell of the value the row reader would make, for
// every kind over every storage SQLite may hold, the usual and the odd ones.
TEST(CsvCells, ColumnCellsMatchTheCellsOfTheirValues) {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db);
  const FieldType types[] = {field_type::Text{},
                             field_type::Memo{},
                             field_type::Integer{},
                             field_type::Number{},
                             field_type::Decimal{2, std::nullopt},
                             field_type::Boolean{},
                             field_type::Date{},
                             field_type::Time{},
                             field_type::Timestamp{}};
  const char* stored[] = {
      "NULL",
      "''",
      "'plain'",
      "'=1+1'",
      "'@x'",
      "'-5'",
      "'-5a'",
      "'+'",
      "'a,b'",
      "'say \"hi\"'",
      "'=A1,B1'",
      "'two' || char(10) || 'lines'",
      "char(9) || 'tab'",
      "char(13) || 'cr'",
      "'résumé'",
      "CAST(X'61FF62' AS TEXT)",
      "'2024-03-01'",
      "0",
      "1",
      "-42",
      "1250",
      "9223372036854775807",
      "2.0",
      "0.1",
      "1e20",
      "-0.0",
      "1.5e-7",
      "X''",
      "X'00FF'",
      "X'3D31'",
  };
  auto stmt = db->prepare(fmt::format("SELECT {}", fmt::join(stored, ", ")));
  ASSERT_TRUE(stmt);
  auto row = stmt->step();
  ASSERT_TRUE(row && *row);
  for (const FieldType& type : types) {
    for (int column = 0; column < stmt->column_count(); ++column) {
      SCOPED_TRACE(fmt::format("{} {}", field_type_kind_name(type), stored[column]));
      const std::string want = csv_field(csv_cell_text(value_from_column(type, stored_value(*stmt, column))));
      std::string got = "x";
      append_csv_column(got, *stmt, column, type);
      EXPECT_EQ(got, "x" + want);
    }
  }
}

TEST(CsvCells, GuardedFieldsQuoteAroundTheApostrophe) {
  struct Case {
    std::string_view text;
    bool guard;
    std::string want;
  };
  const Case cases[] = {
      {"=1", true, "'=1"},
      {"=A1,B1", true, "\"'=A1,B1\""},
      {"\"", false, "\"\"\"\""},
      {"a\"\"b,", true, "\"'a\"\"\"\"b,\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_csv_field(out, c.text, c.guard);
    EXPECT_EQ(out, c.want) << c.text;
  }
}

}  // namespace csv_cells_test
}  // namespace velk::core::data
