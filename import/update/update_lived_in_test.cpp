// An update import into a table that has lived (a counter, a calculated field, rules, a unique
// pair, records changed, deleted and put back, an import before it), with a file longer than a
// batch, so that rows which meet one record stand in different batches.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "import/run/import_testing.hpp"
#include "import/update/update_run.hpp"

namespace velk::import {
namespace update_lived_in_test {

namespace ft = core::value::field_type;
namespace kinds = core::protocol::kinds;
using core::testing::full_caller;

struct LivedInUpdate : testing::ImportRun {
  core::engine::LivedIn lived;
  std::filesystem::path path;
  ImportPlan plan;
  void SetUp() override {
    ImportRun::SetUp();
    lived = core::engine::live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
    path = write("sales.csv", "Code,Qty\nO001,1\n");
    plan = planned(path);
    plan.into = lived.orders;
    plan.fields[0] = {"Code", ft::Text{}, lived.fields[10], {}};
    plan.fields[1] = {"Qty", ft::Integer{}, lived.fields[2], {}};
    plan.update = Updating{{lived.fields[10]}, false, false, std::nullopt};
  }
  // A file of codes no record holds, with the given rows put at their positions among them.
  void write_sales(const std::vector<std::pair<std::size_t, std::string>>& placed, std::size_t rows) {
    std::string text = "Code,Qty\n";
    for (std::size_t i = 0; i < rows; ++i) {
      const auto at = std::find_if(placed.begin(), placed.end(), [&](const auto& p) { return p.first == i; });
      text += at != placed.end() ? at->second : fmt::format("X{},1", i);
      text += '\n';
    }
    write("sales.csv", text);
  }
  ImportResult<ImportCheck> check() { return check_import_in_database(*target, full_caller, path, {}, plan); }
  std::int64_t qty_of(std::int64_t id) {
    return count(fmt::format("SELECT \"{}\" FROM \"{}\" WHERE _id = {}", lived.fields[2], lived.orders, id));
  }
};

TEST_F(LivedInUpdate, RowsOnOneRecordInTwoBatchesStopItAndRowsOnEitherSideOfAnEdgeUpdate) {
  // Rows 2 and 5002 of the file (positions 0 and 5000) both name record 2; the records that a batch
  // edge splits are updated once the repeat is gone.
  write_sales({{0, "O002,9"}, {4999, "O001,8"}, {5000, "O002,9"}, {5001, "O003,6"}, {5002, "O004,4"}}, 5010);
  auto repeated = check();
  ASSERT_TRUE(repeated) << import_error_text(repeated.error());
  ASSERT_TRUE(repeated->update);
  EXPECT_EQ(repeated->update->stopping_rows, 2u);
  ASSERT_EQ(repeated->update->stops.size(), 1u);
  EXPECT_EQ(repeated->update->stops[0].said.key, "import.update.sameRecord");
  EXPECT_EQ(repeated->update->stops[0].said.params.at("rows.1"), "2");
  EXPECT_EQ(repeated->update->stops[0].said.params.at("rows.2"), "5002");

  write_sales({{4999, "O001,8"}, {5000, "O002,9"}, {5001, "O003,6"}, {5002, "O004,4"}}, 5010);
  auto c = check();
  ASSERT_TRUE(c && c->update) << (c ? "" : import_error_text(c.error()));
  EXPECT_EQ(c->update->updated, 3u);
  EXPECT_EQ(c->update->unmatched, 5007u);  // O004 was deleted for good
  EXPECT_TRUE(c->update->stops.empty());
  plan.update->read = c->update->reading;
  const std::string changed_qty = fmt::format(
      "SELECT count(*) FROM _sys_history WHERE kind = 'changed' AND table_ident = '{}' AND field_ident = '{}'",
      lived.orders, lived.fields[2]);
  const auto changed_before = count(changed_qty);
  // A refusal of the third edit names its row, which the run reads again from the second batch.
  core::value::CommandError refusal = core::value::CommandError::invalid("too many");
  refusal.with_at(2);
  target->refuse = [&](const core::protocol::Command& command) -> std::optional<core::value::CommandError> {
    if (command.kind() == kinds::commit_edit) return refusal;
    return std::nullopt;
  };
  auto refused = import_into_database(*target, full_caller, path, {}, plan);
  ASSERT_FALSE(refused);
  EXPECT_NE(import_error_text(refused.error()).find("at row 5003 of the file where Code is O003"), std::string::npos)
      << import_error_text(refused.error());
  target->refuse = {};
  target->sent.clear();
  auto outcome = import_into_database(*target, full_caller, path, {}, plan);
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  EXPECT_EQ(outcome->updated, 3u);
  EXPECT_EQ(outcome->left_out, 5007u);
  EXPECT_EQ(target->count(kinds::commit_edit), 1u);
  EXPECT_EQ(qty_of(1), 8);
  EXPECT_EQ(qty_of(2), 9);
  EXPECT_EQ(qty_of(3), 6);
  EXPECT_EQ(count(changed_qty) - changed_before, 3);  // one history row per changed record
}

// Every table of the file, each row's columns as SQLite holds them: what a check must leave as it is.
std::string whole_file(const core::db::Connection& db) {
  std::string out;
  auto tables = db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
  EXPECT_TRUE(tables);
  if (!tables) return out;
  while (tables->step().value_or(false)) {
    const std::string name = tables->column_text(0);
    auto rows = db.prepare(fmt::format("SELECT * FROM \"{}\" ORDER BY rowid", name));
    if (!rows) continue;  // a table without rowids orders by nothing it may name
    out += name + "\n";
    while (rows->step().value_or(false)) {
      for (int c = 0; c < rows->column_count(); ++c)
        out += (rows->column_is_null(c) ? std::string("∅") : rows->column_bytes(c)) + "|";
      out += "\n";
    }
  }
  return out;
}

// The rows of a file of Code, Item and Due, matched on Code.
struct Refused {
  const char* what;
  const char* rows;   // after the heading line, the first row being row 2 of the file
  bool empty_clears;  // an empty cell empties its field rather than keeping the record's value
  const char* row;    // the row of the file the stop names
};

TEST_F(LivedInUpdate, TheCheckFindsWhatTheRunStopsOnAndBothChangeNothing) {
  const Refused cases[] = {
      {"a rule: Item is one of Tea, Cake and Bread", "O001,Tea,2026-04-01\nO002,Coffee,2026-03-02\n", false, "3"},
      {"a unique pair held by a record the file does not update", "O001,Tea,2026-04-01\nO002,Bread,2026-03-03\n", false,
       "3"},
      {"a unique pair repeated within the file", "O001,Tea,2026-04-01\nO002,Bread,2026-05-01\nO003,Bread,2026-05-01\n",
       false, "4"},
      {"a required field emptied", "O001,Tea,2026-04-01\nO002,,2026-03-02\n", true, "3"},
  };
  plan.fields.resize(3);
  plan.fields[0] = {"Code", ft::Text{}, lived.fields[10], {}};
  plan.fields[1] = {"Item", ft::Text{40}, lived.fields[0], {}};
  plan.fields[2] = {"Due", ft::Date{}, lived.fields[6], {}};
  // Record 1 is Tea due 2026-03-01, 2 Cake due 03-02, 3 Bread due 03-03 (put back after a delete).
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    write("sales.csv", std::string("Code,Item,Due\n") + c.rows);
    plan.update = Updating{{lived.fields[10]}, false, c.empty_clears, std::nullopt};
    const std::string before = whole_file(engine->database.connection);
    auto checked = check();
    ASSERT_TRUE(checked && checked->update) << (checked ? "" : import_error_text(checked.error()));
    EXPECT_EQ(whole_file(engine->database.connection), before) << "the check changed the file";
    EXPECT_EQ(checked->update->stopping_rows, 0u);
    ASSERT_EQ(checked->update->stops.size(), 1u);
    const core::value::Said& stop = checked->update->stops[0].said;
    EXPECT_EQ(stop.key, "import.update.wouldStop");
    EXPECT_EQ(stop.params.at("where.row"), c.row) << checked->update->stops[0].message;

    plan.update->read = checked->update->reading;
    auto run = import_into_database(*target, full_caller, path, {}, plan);
    ASSERT_FALSE(run) << "the run went through what its check stopped on";
    EXPECT_EQ(whole_file(engine->database.connection), before) << "the refused run changed the file";
    const auto refusal = import_error_reply(run.error());
    const auto* invalid = std::get_if<core::value::command_error::Invalid>(&refusal.kind);
    ASSERT_TRUE(invalid && invalid->said) << import_error_text(run.error());
    const core::value::Said& said = *invalid->said;
    EXPECT_EQ(said.key, "import.nothingChanged") << import_error_text(run.error());
    // The run's stop, in the check's words: the same cause at the same row.
    for (const auto& [name, value] : said.params) {
      if (name.starts_with("why") || name.starts_with("where")) {
        const auto met = stop.params.find(name);
        EXPECT_TRUE(met != stop.params.end() && met->second == value) << name << " is " << value;
      }
    }
    EXPECT_EQ(std::count_if(stop.params.begin(), stop.params.end(),
                            [](const auto& p) { return p.first.starts_with("why") || p.first.starts_with("where"); }),
              std::count_if(said.params.begin(), said.params.end(),
                            [](const auto& p) { return p.first.starts_with("why") || p.first.starts_with("where"); }));
  }
}

TEST_F(LivedInUpdate, AnOrdinaryFilesCheckAnswersAsItsRunDoesAndLeavesNoTrace) {
  plan.fields.resize(3);
  plan.fields[0] = {"Code", ft::Text{}, lived.fields[10], {}};
  plan.fields[1] = {"Item", ft::Text{40}, lived.fields[0], {}};
  plan.fields[2] = {"Due", ft::Date{}, lived.fields[6], {}};
  // Two records take new days and a new code is added: the rehearsal inserts it and takes it back,
  // so the file, its last ids and its history are as they were until the run.
  write("sales.csv", "Code,Item,Due\nO001,Tea,2026-04-01\nO002,Cake,2026-04-02\nN100,Bread,2026-04-03\n");
  plan.update = Updating{{lived.fields[10]}, true, false, std::nullopt};
  const std::string before = whole_file(engine->database.connection);
  auto checked = check();
  ASSERT_TRUE(checked && checked->update) << (checked ? "" : import_error_text(checked.error()));
  EXPECT_EQ(whole_file(engine->database.connection), before) << "the check changed the file";
  EXPECT_TRUE(checked->update->stops.empty()) << checked->update->stops[0].message;
  EXPECT_EQ(checked->update->updated, 2u);
  EXPECT_EQ(checked->update->added, 1u);
  EXPECT_EQ(target->rehearsals, 1u);
  EXPECT_EQ(target->commits(), 0u);

  plan.update->read = checked->update->reading;
  auto outcome = import_into_database(*target, full_caller, path, {}, plan);
  ASSERT_TRUE(outcome) << import_error_text(outcome.error());
  EXPECT_EQ(outcome->updated, checked->update->updated);
  EXPECT_EQ(outcome->rows_imported, checked->update->added);
  EXPECT_EQ(count(fmt::format("SELECT count(*) FROM \"{}\" WHERE \"{}\" = 'N100'", lived.orders, lived.fields[10])), 1);
  EXPECT_EQ(count(fmt::format("SELECT count(*) FROM \"{}\" WHERE \"{}\" IN ('2026-04-01', '2026-04-02')", lived.orders,
                              lived.fields[6])),
            2);
}

}  // namespace update_lived_in_test
}  // namespace velk::import
