// An update import into a table that has lived (a counter, a calculated field, rules, a unique
// pair, records changed, deleted and put back, an import before it), with a file longer than a
// batch, so that rows which meet one record stand in different batches.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/engine/lived_in_fixture.hpp"
#include "import/run/import_fixture.hpp"
#include "import/update/update_run.hpp"

namespace velk::import {
namespace update_lived_in_test {

namespace ft = core::value::field_type;
using core::protocol::CommandKind;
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
    if (command.kind() == CommandKind::commit_edit) return refusal;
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
  EXPECT_EQ(target->count(CommandKind::commit_edit), 1u);
  EXPECT_EQ(qty_of(1), 8);
  EXPECT_EQ(qty_of(2), 9);
  EXPECT_EQ(qty_of(3), 6);
  EXPECT_EQ(count(changed_qty) - changed_before, 3);  // one history row per changed record
}

}  // namespace update_lived_in_test
}  // namespace velk::import
