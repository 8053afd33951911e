// The plan proposed for a preview: a field for every column, named after it, and names told apart
// without regard to ASCII case.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "import/plan/table_plan.hpp"

namespace velk::import {
namespace proposed_plan_test {

SourcePreview preview_of(const std::vector<std::string>& names) {
  SourcePreview preview;
  preview.suggested_name = "Sheet";
  for (const std::string& name : names) {
    SourceColumn column;
    column.source_name = name;
    preview.fields.push_back(column);
  }
  return preview;
}

std::vector<std::string> names_of(const ImportPlan& plan) {
  std::vector<std::string> names;
  for (const auto& field : plan.fields) names.push_back(field.display_name);
  return names;
}

TEST(ProposedPlan, ColumnsOfOneNameAreNumberedWhateverTheirCase) {
  struct Case {
    std::vector<std::string> columns;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {{"Name", "name", "NAME"}, {"Name", "name (2)", "NAME (3)"}},
      {{"", " ", "Column"}, {"Column", "Column (2)", "Column (3)"}},
      {{"A (2)", "A", "a"}, {"A (2)", "A", "a (3)"}},
      {{"A", "a (2)", "A", "A"}, {"A", "a (2)", "A (3)", "A (4)"}},
      {{" Town ", "Town"}, {"Town", "Town (2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns.size());
    EXPECT_EQ(names_of(proposed_plan(preview_of(c.columns))), c.fields);
  }
}

// A line of very many fields, all without a name, gets a name of its own for each (a check of every
// name against every other would keep this test from finishing).
TEST(ProposedPlan, VeryManyColumnsOfOneNameEachGetTheirOwnName) {
  const std::vector<std::string> columns(200000, "");
  const ImportPlan plan = proposed_plan(preview_of(columns));
  ASSERT_EQ(plan.fields.size(), columns.size());
  std::unordered_set<std::string> seen;
  for (const auto& field : plan.fields) EXPECT_TRUE(seen.insert(field.display_name).second) << field.display_name;
  EXPECT_EQ(plan.fields.back().display_name, "Column (200000)");
}

}  // namespace proposed_plan_test
}  // namespace velk::import
