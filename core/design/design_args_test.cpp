// The form, grid, style and app command arguments: objects only, every key written.
#include "core/design/design_args.hpp"

#include <gtest/gtest.h>

#include "core/json/roads_testing.hpp"

namespace velk::core::design {
namespace design_args_test {

using namespace json::road_checks;

constexpr std::string_view kCard = R"({"name":"Card","width":96,"items":[],"when_opened":null,"when_new":null})";

TEST(DesignArgsJson, RoundTrips) {
  expect_args_round_trip(ListFormsArgs{"people"}, R"({"table":"people"})", "ListForms");
  expect_args_round_trip(SaveFormArgs{"people", Form{"Card"}, std::nullopt},
                         R"({"table":"people","form":)" + std::string(kCard) + R"(,"rename_from":null})", "SaveForm");
  expect_args_round_trip(SaveFormArgs{"people", Form{"Card"}, ""},
                         R"({"table":"people","form":)" + std::string(kCard) + R"(,"rename_from":""})", "SaveForm");
  expect_args_round_trip(DeleteFormArgs{"people", "Card"}, R"({"table":"people","name":"Card"})", "DeleteForm");
  expect_args_round_trip(ListGridsArgs{"people"}, R"({"table":"people"})", "ListGrids");
  expect_args_round_trip(SaveGridArgs{"people", Grid{"g"}, "old"},
                         R"({"table":"people","grid":{"name":"g","columns":[]},"rename_from":"old"})", "SaveGrid");
  expect_args_round_trip(DeleteGridArgs{"people", "g"}, R"({"table":"people","name":"g"})", "DeleteGrid");
  expect_args_round_trip(
      SaveStyleArgs{Style{"B", 9}, {}},
      R"({"style":{"name":"B","size_pt":9,"bold":false,"italic":false,"align":"left","color":"#000000"},"rename_from":null})",
      "SaveStyle");
  expect_args_round_trip(DeleteStyleArgs{""}, R"({"name":""})", "DeleteStyle");
  expect_args_round_trip(SaveAppArgs{App{"S", {"t"}}, {}}, R"({"app":{"name":"S","tables":["t"]},"rename_from":null})",
                         "SaveApp");
  expect_args_round_trip(DeleteAppArgs{"S"}, R"({"name":"S"})", "DeleteApp");
  expect_args_round_trip(ReorderAppsArgs{{"B", "A", "B"}}, R"({"names":["B","A","B"]})", "ReorderApps");
  expect_args_round_trip(ReorderAppsArgs{}, R"({"names":[]})", "ReorderApps");
  // Counting matches writing whatever the texts hold.
  SaveAppArgs odd{App{"\"\\\t\x02é", {"\x1f"}}, "\n"};
  EXPECT_EQ(json::byte_count(odd), json::to_text(odd).size());
}

TEST(DesignArgsJson, ReadsLenientForms) {
  json::Result<SaveGridArgs> g = json::args_from_text<SaveGridArgs>(
      R"({"rename_from":null,"grid":{"name":"g"},"table":"t","columns":[1]})", "SaveGrid");
  ASSERT_TRUE(g.has_value()) << g.error().text();
  EXPECT_EQ(*g, (SaveGridArgs{"t", Grid{"g"}, {}}));
  json::Result<ListFormsArgs> l = json::args_from_text<ListFormsArgs>(R"({"table":"t","x":{"y":[]}})", "ListForms");
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->table, "t");
}

TEST(DesignArgsJson, Refusals) {
  expect_args_refused<ListFormsArgs>(R"({"Table":"t"})", "ListForms", "missing field `table`");
  expect_args_refused<ListFormsArgs>(R"(["t"])", "ListForms",
                                     "invalid type: sequence, expected struct variant Command::ListForms");
  expect_args_refused<SaveFormArgs>("{}", "SaveForm", "missing field `table`");
  expect_args_refused<SaveFormArgs>(R"({"table":"t"})", "SaveForm", "missing field `form`");
  expect_args_refused<SaveFormArgs>(R"({"table":"t","form":{"name":"C"},"rename_from":5})", "SaveForm",
                                    "invalid type: integer `5`, expected a string");
  expect_args_refused<SaveFormArgs>(R"({"table":null})", "SaveForm", "invalid type: null, expected a string");
  expect_args_refused<SaveFormArgs>(R"({"table":"t","table":"t"})", "SaveForm", "duplicate field `table`");
  expect_args_refused<SaveFormArgs>(R"({"table":"t","form":{"width":1}})", "SaveForm", "missing field `name`");
  expect_args_refused<DeleteFormArgs>(R"({"table":"t"})", "DeleteForm", "missing field `name`");
  expect_args_refused<DeleteFormArgs>("true", "DeleteForm",
                                      "invalid type: boolean `true`, expected struct variant Command::DeleteForm");
  expect_args_refused<ListGridsArgs>(R"(["people"])", "ListGrids",
                                     "invalid type: sequence, expected struct variant Command::ListGrids");
  expect_args_refused<SaveGridArgs>("null", "SaveGrid",
                                    "invalid type: null, expected struct variant Command::SaveGrid");
  expect_args_refused<SaveGridArgs>(R"("t")", "SaveGrid",
                                    "invalid type: string \"t\", expected struct variant Command::SaveGrid");
  expect_args_refused<SaveGridArgs>("{}", "SaveGrid", "missing field `table`");
  expect_args_refused<SaveGridArgs>(R"({"table":"t"})", "SaveGrid", "missing field `grid`");
  expect_args_refused<SaveGridArgs>(R"({"table":"t","grid":null})", "SaveGrid",
                                    "invalid type: null, expected struct Grid");
  expect_args_refused<SaveGridArgs>(R"({"table":"t","grid":{"name":"g"},"rename_from":null,"rename_from":null})",
                                    "SaveGrid", "duplicate field `rename_from`");
  expect_args_refused<DeleteGridArgs>("{}", "DeleteGrid", "missing field `table`");
  expect_args_refused<DeleteGridArgs>(R"({"table":"t"})", "DeleteGrid", "missing field `name`");
  expect_args_refused<SaveStyleArgs>(R"([{"name":"B","size_pt":9},null])", "SaveStyle",
                                     "invalid type: sequence, expected struct variant Command::SaveStyle");
  expect_args_refused<SaveStyleArgs>(R"({"rename_from":"x"})", "SaveStyle", "missing field `style`");
  expect_args_refused<SaveStyleArgs>(R"({"rename_from":null,"rename_from":"x"})", "SaveStyle",
                                     "duplicate field `rename_from`");
  expect_args_refused<SaveStyleArgs>(R"({"style":{"name":"B","size_pt":9},"rename_from":[]})", "SaveStyle",
                                     "invalid type: sequence, expected a string");
  expect_args_refused<DeleteStyleArgs>("{}", "DeleteStyle", "missing field `name`");
  expect_args_refused<DeleteStyleArgs>(R"({"name":3})", "DeleteStyle", "invalid type: integer `3`, expected a string");
  expect_args_refused<DeleteStyleArgs>("5", "DeleteStyle",
                                       "invalid type: integer `5`, expected struct variant Command::DeleteStyle");
  expect_args_refused<SaveAppArgs>(R"([{"name":"S","tables":[]}])", "SaveApp",
                                   "invalid type: sequence, expected struct variant Command::SaveApp");
  expect_args_refused<SaveAppArgs>(R"({"rename_from":5})", "SaveApp", "invalid type: integer `5`, expected a string");
  expect_args_refused<SaveAppArgs>(R"({"other":5})", "SaveApp", "missing field `app`");
  expect_args_refused<SaveAppArgs>(R"({"app":{"name":"S","tables":[]},"app":{}})", "SaveApp", "duplicate field `app`");
  expect_args_refused<DeleteAppArgs>("null", "DeleteApp",
                                     "invalid type: null, expected struct variant Command::DeleteApp");
  expect_args_refused<DeleteAppArgs>(R"({"Name":"S"})", "DeleteApp", "missing field `name`");
  expect_args_refused<DeleteAppArgs>(R"({"name":"S","name":"T"})", "DeleteApp", "duplicate field `name`");
  expect_args_refused<DeleteAppArgs>(R"({"name":5})", "DeleteApp", "invalid type: integer `5`, expected a string");
  expect_args_refused<ReorderAppsArgs>("{}", "ReorderApps", "missing field `names`");
  expect_args_refused<ReorderAppsArgs>(R"({"names":null})", "ReorderApps", "invalid type: null, expected a sequence");
  expect_args_refused<ReorderAppsArgs>(R"({"names":["a",2]})", "ReorderApps",
                                       "invalid type: integer `2`, expected a string");
  expect_args_refused<ReorderAppsArgs>(R"({"names":[],"names":[]})", "ReorderApps", "duplicate field `names`");
}

}  // namespace design_args_test
}  // namespace velk::core::design
