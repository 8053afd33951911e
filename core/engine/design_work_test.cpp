// A day's work with designs on the text road, as the page sends it: a table, a style worn by a
// highlight and a form, renames that carry into what names them, grids and apps.
#include <fmt/format.h>

#include "core/engine/engine_testing.hpp"

namespace velk::core::engine {
namespace design_work_test {

namespace t = velk::core::testing;

struct DesignWork : testing::EngineFixture {
  std::string send(const std::string& request) { return text(t::full_caller, request); }
  // The kinds of the notices published since `seen`, in order.
  std::string notices_since(int seen) {
    const std::string news = send(fmt::format(R"({{"command":"catch_up","args":{{"seen":{}}}}})", seen));
    std::string kinds;
    for (auto at = news.find("\"notice\":\""); at != std::string::npos; at = news.find("\"notice\":\"", at + 1)) {
      const auto start = at + 10;
      kinds += news.substr(start, news.find('"', start) - start) + " ";
    }
    return kinds;
  }
};

TEST_F(DesignWork, StylesFormsGridsAndAppsThroughTheTextRoad) {
  const std::string made = send(R"({"command":"create_table","args":{"display_name":"Customers","fields":[)"
                                R"({"display_name":"Name","field_type":{"kind":"text"}},)"
                                R"({"display_name":"Balance","field_type":{"kind":"integer"}}]}})");
  ASSERT_NE(made.find("\"response\":\"table\""), std::string::npos) << made;
  const auto at = made.find("\"ident\":\"") + 9;
  const std::string table = made.substr(at, made.find('"', at) - at);
  const auto field_ident = [&](const std::string& shown) {
    const auto name = made.find("\"display_name\":\"" + shown + "\"");
    const auto ident = made.rfind("\"ident\":\"", name) + 9;
    return made.substr(ident, made.find('"', ident) - ident);
  };
  const std::string name = field_ident("Name");
  const std::string balance = field_ident("Balance");
  const int seen = 0;

  EXPECT_NE(
      send(
          R"({"command":"save_style","args":{"style":{"name":"Warning","size_pt":12,"color":"#CC0000"},"rename_from":null}})")
          .find("\"color\":\"#cc0000\""),
      std::string::npos);
  const std::string marked = send(fmt::format(
      R"({{"command":"set_field_formatting","args":{{"table":"{}","field":"{}","formatting":[{{"when":"Balance < 0","style":"Warning"}}]}}}})",
      table, balance));
  ASSERT_NE(marked.find("\"response\":\"table\""), std::string::npos) << marked;
  const std::string card = send(fmt::format(
      R"({{"command":"save_form","args":{{"table":"{}","rename_from":null,"form":{{"name":"Card","width":900,"items":[)"
      R"({{"item":"field","field":"{}","at":{{"x":700,"y":9000,"w":50,"h":1}},"style_name":"Warning"}},)"
      R"({{"item":"text","text":"Owes us","at":{{"x":0,"y":0,"w":0,"h":3}},"style_name":"Warning"}}]}}}}}})",
      table, name));
  ASSERT_NE(card.find("\"response\":\"form\""), std::string::npos) << card;
  EXPECT_NE(card.find("\"width\":400"), std::string::npos) << card;
  EXPECT_NE(card.find(R"("at":{"x":350,"y":4000,"w":50,"h":2})"), std::string::npos) << card;
  EXPECT_NE(card.find(R"("at":{"x":0,"y":0,"w":2,"h":3})"), std::string::npos) << card;

  ASSERT_NE(
      send(
          R"({"command":"save_style","args":{"style":{"name":"Alert","size_pt":12,"color":"#cc0000"},"rename_from":"Warning"}})")
          .find("\"response\":\"style\""),
      std::string::npos);
  const std::string forms = send(fmt::format(R"({{"command":"list_forms","args":{{"table":"{}"}}}})", table));
  EXPECT_EQ(forms.find("Warning"), std::string::npos) << forms;
  EXPECT_NE(forms.find("\"style_name\":\"Alert\""), std::string::npos) << forms;
  const std::string described = send(fmt::format(R"({{"command":"describe_table","args":{{"table":"{}"}}}})", table));
  EXPECT_NE(described.find(R"("style":"Alert")"), std::string::npos) << described;
  const std::string refused = send(R"({"command":"delete_style","args":{"name":"Alert"}})");
  EXPECT_NE(refused.find("\"key\":\"style.inUse\""), std::string::npos) << refused;

  ASSERT_NE(
      send(
          fmt::format(
              R"({{"command":"save_grid","args":{{"table":"{}","grid":{{"name":"Narrow","columns":[{{"field":"{}","width":30}}]}},"rename_from":null}}}})",
              table, name))
          .find(R"("width":64)"),
      std::string::npos);
  const std::string menu = send(fmt::format(
      R"({{"command":"save_form","args":{{"table":"{}","rename_from":null,"form":{{"name":"Menu","items":[)"
      R"({{"item":"button","label":"Card","at":{{"x":0,"y":0,"w":8,"h":2}},"steps":[{{"step":"show_form","form":"Card"}},{{"step":"show_form","form":null,"grid":"Narrow"}}]}}]}}}}}})",
      table));
  ASSERT_NE(menu.find("\"response\":\"form\""), std::string::npos) << menu;
  ASSERT_NE(
      send(
          fmt::format(
              R"({{"command":"save_form","args":{{"table":"{}","rename_from":"Card","form":{{"name":"Customer card","items":[]}}}}}})",
              table))
          .find("\"response\":\"form\""),
      std::string::npos);
  EXPECT_NE(send(fmt::format(R"({{"command":"list_forms","args":{{"table":"{}"}}}})", table))
                .find(R"("form":"Customer card")"),
            std::string::npos);

  EXPECT_EQ(
      send(fmt::format(
          R"({{"command":"save_app","args":{{"app":{{"name":"Sales","tables":["{}"]}},"rename_from":null}}}})", table)),
      fmt::format(R"({{"response":"apps","data":[{{"name":"Sales","tables":["{}"]}}]}})", table));
  (void)send(R"({"command":"save_app","args":{"app":{"name":"Stock","tables":[]},"rename_from":null}})");
  EXPECT_EQ(
      send(R"({"command":"reorder_apps","args":{"names":["stock","SALES"]}})"),
      fmt::format(R"({{"response":"apps","data":[{{"name":"Stock","tables":[]}},{{"name":"Sales","tables":["{}"]}}]}})",
                  table));
  EXPECT_EQ(send(R"({"command":"delete_app","args":{"name":"Stock"}})"),
            fmt::format(R"({{"response":"apps","data":[{{"name":"Sales","tables":["{}"]}}]}})", table));
  EXPECT_EQ(send(fmt::format(R"({{"command":"delete_grid","args":{{"table":"{}","name":"narrow"}}}})", table)),
            R"({"response":"grid_deleted","data":{"steps":1}})");
  // The table, its formatting, the grid's save and delete and the four app changes are schema
  // changes; forms and styles tell nobody.
  EXPECT_EQ(notices_since(seen),
            "schema_changed schema_changed schema_changed schema_changed schema_changed schema_changed "
            "schema_changed schema_changed ");
}

}  // namespace design_work_test
}  // namespace velk::core::engine
