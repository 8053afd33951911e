// The change-history rows an import leaves, row for row: a new table filled from a file, rows added
// to a table that exists, and an update matched on a field.
#include <gtest/gtest.h>

#include "import/run/import_fixture.hpp"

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

}  // namespace import_history_test
}  // namespace velk::import
