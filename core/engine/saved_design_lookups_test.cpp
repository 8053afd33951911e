// Look-ups the older-desk checks make of stored designs, on a real file: the names of a table's
// saved grids, and whether a saved crosstab uses a look older desks cannot show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/design_store/saved_grids.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/report/runs/saved_reports.hpp"

namespace velk::core::engine {
namespace saved_design_lookups_test {

namespace t = velk::core::testing;

struct SavedDesignLookups : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }
  void put(std::string_view sql, std::string_view a, std::string_view b) {
    auto done = db().run(sql, a, b);
    ASSERT_TRUE(done) << done.error().message;
  }
  std::vector<std::string> names(std::string_view table) {
    auto got = grid_names_of_table(db(), table);
    EXPECT_TRUE(got) << (got ? "" : got.error().text());
    return got.value_or(std::vector<std::string>{"(failed)"});
  }
};

TEST_F(SavedDesignLookups, GridNamesAsStoredInNameOrder) {
  ASSERT_TRUE(db().exec("DROP TABLE IF EXISTS _sys_grids"));
  EXPECT_TRUE(names("t_people").empty());  // no grid table at all
  ASSERT_TRUE(db().exec(grids_table_sql));
  EXPECT_TRUE(names("t_people").empty());
  const std::string sql = "INSERT INTO _sys_grids (table_ident, name, definition) VALUES ('t_people', ?1, ?2)";
  put(sql, "beta", json::to_text(Grid{" Beta inside ", {{"name", std::nullopt}}}));
  put(sql, "Alpha", json::to_text(Grid{"Alpha", {{"name", std::nullopt}}}));
  put(sql, "broken", "{not json");
  put(sql, "ALPHA", json::to_text(Grid{"ALPHA", {{"gone", std::nullopt}}}));
  const std::vector<std::string> listed = names("t_people");
  ASSERT_EQ(listed.size(), 3U);
  // Names that differ in case alone are both kept; the name inside the definition is the entry.
  std::vector<std::string> alphas(listed.begin(), listed.begin() + 2);
  std::sort(alphas.begin(), alphas.end());
  EXPECT_EQ(alphas, (std::vector<std::string>{"ALPHA", "Alpha"}));
  EXPECT_EQ(listed[2], " Beta inside ");
  EXPECT_TRUE(names("t_nowhere").empty());
}

TEST_F(SavedDesignLookups, NewerCrosstabOnlyForACrosstabOfThatTable) {
  Report cross;
  cross.name = "Cross";
  cross.table = "t_people";
  cross.every_record = true;
  layout::Crosstab x;
  x.down = "name";
  x.across = "code";
  x.cell = Total{"salary", Summary::sum, std::nullopt, std::nullopt};
  x.last_columns = 3;
  cross.layout = x;
  Report plain_cross = cross;
  plain_cross.name = "Plain";
  x.last_columns.reset();
  plain_cross.layout = x;
  Report list = cross;
  list.name = "List";
  list.layout = layout::List{};
  for (const Report& r : {cross, plain_cross, list}) {
    put("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", r.name, json::to_text(r));
  }
  put("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", "Damaged", "{\"name\":");
  struct Case {
    std::string name;
    std::string table;
    bool newer;
  };
  const Case cases[] = {
      {" Cross ", "t_people", true}, {"Cross", "t_orders", false},   {"Plain", "t_people", false},
      {"List", "t_people", false},   {"Nowhere", "t_people", false}, {"Damaged", "t_people", false},
  };
  for (const Case& c : cases) {
    auto got = report_needs_newer_crosstab(db(), c.name, c.table);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.newer) << c.name << " " << c.table;
  }
  auto read = read_report_definition(db(), "Cross", "t_people");
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->name, "Cross");
}

}  // namespace saved_design_lookups_test
}  // namespace velk::core::engine
