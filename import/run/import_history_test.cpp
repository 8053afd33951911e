// The change-history rows an import leaves, row for row: a new table filled from a file, rows added
// to a table that exists, and an update matched on a field.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/db/sqlite/quote.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/value/convert/value_text.hpp"
#include "import/run/import_testing.hpp"
#include "import/run/target_steps.hpp"
#include "import/update/match_keys.hpp"

namespace velk::import {
namespace import_history_test {

namespace ft = core::value::field_type;
using core::testing::full_caller;
using ImportRun = testing::ImportRun;

// Every history row of a table in the order written, without the time: record, field, old text,
// new text, kind and who.
std::vector<std::string> history_of(ImportRun& run, const std::string& table) {
  auto stmt = run.engine->database.connection.prepare(
      "SELECT row_id, coalesce(field_ident, '-'), coalesce(old, '-'), coalesce(new, '-'), kind, \"by\", "
      "coalesce(by_user_id, '-') FROM _sys_history WHERE table_ident = ?1 ORDER BY id");
  EXPECT_TRUE(stmt);
  std::vector<std::string> out;
  if (!stmt) return out;
  stmt->bind(1, table);
  while (stmt->step().value_or(false)) {
    std::string line;
    for (int c = 0; c < stmt->column_count(); ++c) line += (c > 0 ? " | " : "") + stmt->column_text(c);
    out.push_back(std::move(line));
  }
  return out;
}

std::string ident_of(ImportRun& run, const std::string& display_name) {
  auto ident = run.engine->database.connection.first_text(
      "SELECT table_ident FROM _sys_table_meta WHERE display_name = ?1", display_name);
  return ident && *ident ? **ident : std::string();
}

TEST_F(ImportRun, ANewTableKeepsOneAddedRowPerValueOfEachRecord) {
  const auto path = write("Orders.csv",
                          "Item,Qty,Price,Day,Note\n"
                          "Pen,3,1.50,2026-01-02,\n"
                          "Ink,,2.25,2026-02-03,\"say \"\"hi\"\"\"\n"
                          ",,,,\n"
                          "Pad,12,0.05,,ünï\n");
  ImportPlan plan = planned(path);
  ASSERT_EQ(plan.fields.size(), 5u);
  auto outcome = import_into_database(*target, full_caller, path, {}, plan);
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  const std::string table = ident_of(*this, "Orders");
  ASSERT_FALSE(table.empty());
  auto fields = engine->database.connection.prepare(
      "SELECT field_ident FROM _sys_field_meta WHERE table_ident = ?1 ORDER BY display_order");
  ASSERT_TRUE(fields);
  fields->bind(1, table);
  std::vector<std::string> f;
  while (fields->step().value_or(false)) f.push_back(fields->column_text(0));
  ASSERT_EQ(f.size(), 5u);
  const auto row = [&](int id, std::size_t field, const std::string& value) {
    return std::to_string(id) + " | " + f[field] + " | - | " + value + " | added | Here | -";
  };
  EXPECT_EQ(history_of(*this, table), (std::vector<std::string>{
                                          row(1, 0, R"({"type":"text","value":"Pen"})"),
                                          row(1, 1, R"({"type":"integer","value":3})"),
                                          row(1, 2, R"({"type":"decimal","value":"1.50"})"),
                                          row(1, 3, R"({"type":"date","value":"2026-01-02"})"),
                                          row(2, 0, R"({"type":"text","value":"Ink"})"),
                                          row(2, 2, R"({"type":"decimal","value":"2.25"})"),
                                          row(2, 3, R"({"type":"date","value":"2026-02-03"})"),
                                          row(2, 4, R"({"type":"text","value":"say \"hi\""})"),
                                          "3 | - | - | - | added | Here | -",
                                          row(4, 0, R"({"type":"text","value":"Pad"})"),
                                          row(4, 1, R"({"type":"integer","value":12})"),
                                          row(4, 2, R"({"type":"decimal","value":"0.05"})"),
                                          row(4, 4, R"({"type":"text","value":"ünï"})"),
                                      }));
}

// Enough rows for the history to be written a hundred rows to a statement and the rest one by one,
// with texts that grow and shrink from row to row and records with no value between them: each
// history row holds its own record's values and nothing left from the row written before it.
TEST_F(ImportRun, AManyRowedImportKeepsEachRecordsOwnValues) {
  std::string file = "Item,Qty,Price,Day,Note\n";
  std::vector<std::vector<std::string>> expected_values;  // each record's history texts, field by field
  for (int i = 1; i <= 67; ++i) {
    const bool blank = i % 13 == 0;
    const std::string item = blank || i % 7 == 0 ? "" : "N" + std::string(static_cast<std::size_t>(i % 11 * 3), 'a');
    const std::string qty = blank || i % 3 == 0 ? "" : std::to_string(i * 7);
    const std::string price = blank || i % 4 == 0 ? "" : std::to_string(i) + ".25";
    const std::string day =
        blank || i % 5 == 0 ? "" : "2026-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28);
    const std::string note = blank || i % 2 == 0 ? "" : "n" + std::to_string(i);
    file += item + "," + qty + "," + price + "," + day + "," + note + "\n";
    expected_values.push_back({item.empty() ? "" : R"({"type":"text","value":")" + item + "\"}",
                               qty.empty() ? "" : R"({"type":"integer","value":)" + qty + "}",
                               price.empty() ? "" : R"({"type":"decimal","value":")" + price + "\"}",
                               day.empty() ? "" : R"({"type":"date","value":")" + day + "\"}",
                               note.empty() ? "" : R"({"type":"text","value":")" + note + "\"}"});
  }
  const auto path = write("Many.csv", file);
  ImportPlan plan = planned(path);
  ASSERT_EQ(plan.fields.size(), 5u);
  auto outcome = import_into_database(*target, full_caller, path, {}, plan);
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  const std::string table = ident_of(*this, "Many");
  auto described = describe_into_table(*target, full_caller, table);
  ASSERT_TRUE(described);
  ASSERT_EQ(described->fields.size(), 5u);
  std::vector<std::string> expected;
  for (std::size_t r = 0; r < expected_values.size(); ++r) {
    const std::string id = std::to_string(r + 1);
    bool any = false;
    for (std::size_t f = 0; f < 5; ++f) {
      if (expected_values[r][f].empty()) continue;
      any = true;
      expected.push_back(id + " | " + described->fields[f].ident + " | - | " + expected_values[r][f] +
                         " | added | Here | -");
    }
    if (!any) expected.push_back(id + " | - | - | - | added | Here | -");
  }
  ASSERT_GT(expected.size(), 200u);
  EXPECT_EQ(history_of(*this, table), expected);
  EXPECT_EQ(engine->database.connection
                .first_int64("SELECT count(DISTINCT at) FROM _sys_history WHERE table_ident = ?1", table)
                ->value_or(-1),
            1);
}

// A history row refused part-way through a statement of a hundred, the rows before it in that
// statement already written: the import fails, and neither its records nor any of its history
// rows are left, into a new table or into one that exists.
TEST_F(ImportRun, AHistoryRowRefusedMidStatementLeavesNothingOfTheImport) {
  std::string file = "Name,Pay\n";
  for (int i = 1; i <= 300; ++i) file += "P" + std::to_string(i) + "," + std::to_string(i) + "\n";
  const auto path = write("Pay.csv", file);
  struct Case {
    const char* name;
    bool into_people;
    int refused_row;  // the record whose history rows are refused
  };
  for (const Case& c : {Case{"a new table", false, 150}, Case{"the people table", true, 153}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(engine->database.connection.exec(
        "CREATE TEMP TRIGGER refuse_history BEFORE INSERT ON main._sys_history WHEN NEW.row_id = " +
        std::to_string(c.refused_row) + " BEGIN SELECT RAISE(FAIL, 'history refused'); END"));
    const std::int64_t history_before = count("SELECT count(*) FROM _sys_history");
    const std::int64_t people_before = count("SELECT count(*) FROM t_people");
    ImportPlan plan = planned(path);
    ASSERT_EQ(plan.table_name, "Pay");
    if (c.into_people) {
      plan.into = "t_people";
      plan.fields[0] = {"Name", ft::Text{}, "name", {}};
      plan.fields[1].target = "salary";
    }
    auto refused = import_into_database(*target, full_caller, path, {}, plan);
    EXPECT_FALSE(refused);
    EXPECT_EQ(count("SELECT count(*) FROM _sys_history"), history_before);
    EXPECT_EQ(count("SELECT count(*) FROM t_people"), people_before);
    const std::vector<std::string> names = tables();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Pay"), 0);
    ASSERT_TRUE(engine->database.connection.exec("DROP TRIGGER temp.refuse_history"));
  }
}

TEST_F(ImportRun, AnUpdateKeepsTheChangedValuesAndTheAddedRecords) {
  const auto path = write("people.csv", "Code,Name,Pay\na,Ann,11\nb,Bob,20\nc,Cid,30\n");
  ImportPlan plan = planned(path);
  plan.into = "t_people";
  plan.fields[0] = {"Code", ft::Text{}, "code", {}};
  plan.fields[1] = {"Name", ft::Text{}, "name", {}};
  plan.fields[2].target = "salary";
  plan.update = Updating{{"code"}, true, false, std::nullopt};
  auto check = check_import_in_database(*target, full_caller, path, {}, plan);
  ASSERT_TRUE(check && check->update) << (check ? "" : import_error_text(check.error()));
  plan.update->read = check->update->reading;
  auto outcome = import_into_database(*target, full_caller, path, {}, plan);
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  EXPECT_EQ(history_of(*this, "t_people"),
            (std::vector<std::string>{
                R"(1 | salary | {"type":"integer","value":10} | {"type":"integer","value":11} | changed | Here | -)",
                R"(3 | name | - | {"type":"text","value":"Cid"} | added | Here | -)",
                R"(3 | salary | - | {"type":"integer","value":30} | added | Here | -)",
                R"(3 | code | - | {"type":"text","value":"c"} | added | Here | -)",
            }));
}

// The history rows of one kind, as "record field" in the order written.
std::vector<std::string> rows_of_kind(ImportRun& run, const std::string& table, const std::string& kind) {
  auto stmt = run.engine->database.connection.prepare(
      "SELECT row_id, coalesce(field_ident, '-') FROM _sys_history WHERE table_ident = ?1 AND kind = ?2 ORDER BY id");
  EXPECT_TRUE(stmt);
  std::vector<std::string> out;
  if (!stmt) return out;
  stmt->bind(1, table).bind(2, kind);
  while (stmt->step().value_or(false)) out.push_back(stmt->column_text(0) + " " + stmt->column_text(1));
  return out;
}

TEST_F(ImportRun, AnUpdateMatchedOnFourFieldsWidensAndKeepsEveryChangedValue) {
  const auto first = write("Stock.csv",
                           "Region,Year,Price,Day,Qty,Note\n"
                           "North,2024,5.00,2024-03-01,10,a\n"
                           "South,2024,5.00,2024-03-01,20,b\n"
                           "North,2025,7.25,2024-03-02,30,c\n");
  ImportPlan made = planned(first);
  auto filled = import_into_database(*target, full_caller, first, {}, made);
  ASSERT_TRUE(filled) << import_error_text(filled.error());
  const std::string table = ident_of(*this, "Stock");
  auto described = describe_into_table(*target, full_caller, table);
  ASSERT_TRUE(described);
  std::vector<std::string> f;
  for (const auto& field : described->fields) f.push_back(field.ident);
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(rows_of_kind(*this, table, "added").size(), 18u);

  // Row 2 matches record 1 with spaces around its text and 5 for 5.00; row 3 matches record 2 and
  // needs a wider quantity; row 4 differs from record 3 only in its day, the fourth field matched
  // on, so it is added; row 5 has no year and is left out.
  const auto changes = write("Stock changes.csv",
                             "Region,Year,Price,Day,Qty,Note\n"
                             "\" North \",2024,5,2024-03-01,11,a\n"
                             "South,2024,5.00,2024-03-01,20.5,b\n"
                             "North,2025,7.25,2024-03-03,30,c\n"
                             "North,,7.25,2024-03-02,99,z\n");
  const auto update_plan = [&](const std::filesystem::path& path) {
    ImportPlan plan = planned(path);
    auto now = describe_into_table(*target, full_caller, table);
    EXPECT_TRUE(now);
    plan.into = table;
    plan.widen = true;
    for (std::size_t i = 0; i < plan.fields.size(); ++i) {
      plan.fields[i].target = f[i];
      if (now) plan.fields[i].field_type = now->fields[i].field_type;  // as the page takes them from the table
    }
    plan.update = Updating{{f[0], f[1], f[2], f[3]}, true, false, std::nullopt};
    auto check = check_import_in_database(*target, full_caller, path, {}, plan);
    EXPECT_TRUE(check && check->update) << (check ? "no update" : import_error_text(check.error()));
    if (check && check->update) plan.update->read = check->update->reading;
    return std::pair{plan, check ? check->update : std::nullopt};
  };
  auto [plan, check] = update_plan(changes);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->updated, 2u);
  EXPECT_EQ(check->added, 1u);
  EXPECT_EQ(check->blank, 1u);
  auto outcome = import_into_database(*target, full_caller, changes, {}, plan);
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  EXPECT_EQ(outcome->updated, 2u);
  EXPECT_EQ(outcome->rows_imported, 1u);
  EXPECT_EQ(outcome->left_out, 1u);

  auto widened = describe_into_table(*target, full_caller, table);
  ASSERT_TRUE(widened);
  EXPECT_TRUE(std::holds_alternative<ft::Decimal>(widened->fields[4].field_type));
  // Records 1 and 2 changed, record 3 is left as it was, and record 4 is the added row.
  core::data::TableIdsArgs ids{table, {1, 2, 3, 4}};
  auto read = core::engine::handle_request(
      *engine, full_caller, core::protocol::Command::make<core::protocol::kinds::read_records>(std::move(ids)));
  ASSERT_TRUE(read);
  const auto& records = read->data<core::protocol::ResponseKind::records>();
  const auto qty = std::find(records.columns.begin(), records.columns.end(), f[4]) - records.columns.begin();
  std::vector<std::string> quantities;
  for (const auto& r : records.rows)
    quantities.push_back(canonical_decimal(core::value::value_text(r.values[static_cast<std::size_t>(qty)])));
  EXPECT_EQ(quantities, (std::vector<std::string>{"11", "20.5", "30", "30"}));
  EXPECT_EQ(rows_of_kind(*this, table, "changed"), (std::vector<std::string>{"1 " + f[4], "2 " + f[4]}));
  EXPECT_EQ(rows_of_kind(*this, table, "added").size(), 18u + 6u);
  EXPECT_EQ(count("SELECT count(*) FROM " + core::db::quote_ident(table)), 4);

  // Two rows with one record's four values stop the update, and nothing is written.
  const auto twice = write("Stock twice.csv",
                           "Region,Year,Price,Day,Qty,Note\n"
                           "North,2025,7.25,2024-03-02,1,x\n"
                           "North,2025,7.250,2024-03-02,2,y\n");
  auto [again, stopped] = update_plan(twice);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->stopping_rows, 2u);
  auto refused = import_into_database(*target, full_caller, twice, {}, again);
  ASSERT_FALSE(refused);
  EXPECT_EQ(rows_of_kind(*this, table, "changed").size(), 2u);
}

}  // namespace import_history_test
}  // namespace velk::import
