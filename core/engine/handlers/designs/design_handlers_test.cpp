// The form and style commands through the engine: saving with shaping and refusals, renames
// carried into the designs that name them, wearers guarding a style, damaged rows.
#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/catalogue/field_rows.hpp"

namespace velk::core::engine {
namespace design_handlers_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;
namespace K = kinds;

item::Field field_item(std::string field, Rect at = {0, 0, 10, 2}) {
  item::Field f;
  f.field = std::move(field);
  f.at = at;
  return f;
}
item::Text text_item(std::string words, std::optional<std::string> style = std::nullopt) {
  item::Text t;
  t.text = std::move(words);
  t.at = {0, 0, 10, 2};
  t.style_name = std::move(style);
  return t;
}
item::Button button(std::string label, std::vector<Step> steps) {
  return item::Button{std::move(label), {0, 0, 8, 2}, std::move(steps)};
}
Form form_of(std::string name, std::vector<Item> items) { return Form{std::move(name), 96, std::move(items), {}, {}}; }
Style style_of(std::string name) { return Style{std::move(name), 12, false, false, Align::left, "#000000"}; }

struct DesignCommands : EngineFixture {
  std::vector<std::string> journal;

  void SetUp() override {
    EngineFixture::SetUp();
    engine->hooks.journal = [this](std::string_view line) { journal.emplace_back(line); };
  }
  Answer save_form(Form form, std::optional<std::string> rename_from = std::nullopt,
                   const Caller& who = t::full_caller) {
    return run(who, Command::make<K::save_form>({"t_people", std::move(form), std::move(rename_from)}));
  }
  Form saved_form(Form form, std::optional<std::string> rename_from = std::nullopt) {
    const Answer a = save_form(std::move(form), std::move(rename_from));
    EXPECT_TRUE(a) << command_error_text(a.error());
    return a ? data_of<ResponseKind::form>(*a) : Form{};
  }
  Answer save_style(Style style, std::optional<std::string> rename_from = std::nullopt) {
    return run(t::full_caller, Command::make<K::save_style>({std::move(style), std::move(rename_from)}));
  }
  void saved_style(Style style) {
    const Answer a = save_style(std::move(style));
    ASSERT_TRUE(a) << command_error_text(a.error());
  }
  Answer delete_style(std::string name) {
    return run(t::full_caller, Command::make<K::delete_style>({std::move(name)}));
  }
  std::vector<SavedForm> forms() {
    const Answer a = run(t::full_caller, Command::make<K::list_forms>({"t_people"}));
    EXPECT_TRUE(a);
    return a ? data_of<ResponseKind::forms>(*a) : std::vector<SavedForm>{};
  }
  std::string text_of(const std::string& sql) { return engine->database.connection.first_text(sql)->value_or(""); }
  void exec(const std::string& sql) { ASSERT_TRUE(engine->database.connection.exec(sql)) << sql; }
};

TEST_F(DesignCommands, AFormIsStoredShapedAndListed) {
  Form form = form_of(
      "  Card ", {field_item("name", {390, 5000, 20, 1}), field_item("salary", {0, 0, 0, 500}), text_item("Hello")});
  form.width = 1000;
  std::get<item::Field>(form.items[0]).label_width = label_width::Cells{0};
  std::get<item::Field>(form.items[1]).via = "   ";
  std::get<item::Field>(form.items[1]).several = true;
  const Form stored = saved_form(form);
  EXPECT_EQ(stored.name, "Card");
  EXPECT_EQ(stored.width, 400);
  EXPECT_EQ(std::get<item::Field>(stored.items[0]).at, (Rect{380, 4000, 20, 2}));
  EXPECT_EQ(std::get<item::Field>(stored.items[0]).label_width, LabelWidth{label_width::Cells{1}});
  EXPECT_EQ(std::get<item::Field>(stored.items[1]).at, (Rect{0, 0, 2, 400}));
  EXPECT_FALSE(std::get<item::Field>(stored.items[1]).via);
  EXPECT_FALSE(std::get<item::Field>(stored.items[1]).several);

  Form narrow = form_of("card", {field_item("name", {5, 0, 90, 2})});
  narrow.width = 0;
  const Form small = saved_form(narrow);
  EXPECT_EQ(small.width, 24);
  EXPECT_EQ(std::get<item::Field>(small.items[0]).at, (Rect{0, 0, 24, 2}));

  exec("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', 'Broken', '{\"name\":')");
  const auto list = forms();
  ASSERT_EQ(list.size(), 2u) << "the damaged row is left out";
  EXPECT_EQ(list[0].form, stored);
  EXPECT_EQ(list[1].form.name, "card");
  EXPECT_EQ(text_of("SELECT definition FROM _sys_forms WHERE name = 'Card'"), json::to_text(stored));
}

TEST_F(DesignCommands, FormRefusalsStoreNothing) {
  saved_form(form_of("Held", {}));
  saved_style(style_of("Plain"));
  item::Field worn = field_item("name");
  worn.style_name = "Gone";
  struct Case {
    std::string what;
    Form form;
    std::optional<std::string> rename_from;
    std::string key;  // empty: matched by text
    std::string text = {};
  };
  Form opens = form_of("Opens", {});
  opens.when_opened = " Nowhere ";
  const std::vector<Case> cases{
      {"blank name", form_of("   ", {}), {}, "design.formNeedsName"},
      {"no such field",
       form_of("F", {field_item("nothing")}),
       {},
       "schema.noSuchField",
       "no field 'nothing' in 'People'"},
      {"a variable as a field", form_of("F", {field_item("_var_x")}), {}, "schema.noSuchField"},
      {"blank label", form_of("F", {button("  ", {})}), {}, "design.buttonNeedsLabel"},
      {"nine steps",
       form_of("F", {button("Go", std::vector<Step>(9, Step{step::SaveRecord{}}))}),
       {},
       "",
       "a button can do 8 things, and 'Go' does 9."},
      {"missing form step",
       form_of("F", {button("Go", {step::ShowForm{std::string("Nowhere"), {}}})}),
       {},
       "",
       "'Go' shows the form 'Nowhere', and 'People' has no form by that name"},
      {"taken", form_of("Held", {}), {}, "design.formTaken"},
      {"nothing kept", form_of("New", {}), std::string("Gone"), "design.noFormKept"},
      {"text style gone", form_of("F", {text_item("x", "plain")}), {}, "style.noSuchOnText"},
      {"field style gone", form_of("F", {worn}), {}, "style.noSuchOnField", "'Name' on 'F' wears the style 'Gone'"},
      {"opening macro gone", opens, {}, "design.openedNoMacro"},
      {"reach without a join",
       form_of("F", {[] {
                 auto f = field_item("x");
                 f.via = "Nope";
                 return f;
               }()}),
       {},
       "design.reachNoJoin"},
  };
  for (const Case& c : cases) {
    const Answer a = save_form(c.form, c.rename_from);
    ASSERT_FALSE(a) << c.what;
    const std::string text = command_error_text(a.error());
    if (!c.key.empty()) {
      EXPECT_EQ(said_key(a), c.key) << c.what << ": " << text;
    }
    if (!c.text.empty()) {
      EXPECT_NE(text.find(c.text), std::string::npos) << c.what << ": " << text;
    }
  }
  EXPECT_EQ(forms().size(), 1u);
  const Answer missing =
      run(t::full_caller, Command::make<K::save_form>({"t_nowhere", form_of("F", {}), std::nullopt}));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<command_error::NotFound>(missing.error().kind));
}

TEST_F(DesignCommands, ARenameRewritesTheStepsThatShowTheForm) {
  saved_form(form_of("Entry", {}));
  saved_form(form_of("Menu", {button("Open", {step::ShowForm{std::string("Entry"), {}}})}));
  exec(
      "INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', 'Go', "
      "'{\"name\":\"Go\",\"steps\":[{\"step\":\"open_table\",\"table\":\"t_people\",\"form\":\"Entry\",\"find\":null},"
      "{\"step\":\"show_form\",\"form\":\"entry\"}],\"key\":null}')");
  exec("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', 'Broken', '{\"items\":[\"Entry\"')");
  const std::string created = text_of("SELECT created_at FROM _sys_forms WHERE name = 'Entry'");
  saved_form(form_of("Main entry", {}), std::string(" Entry "));
  const std::string menu = text_of("SELECT definition FROM _sys_forms WHERE name = 'Menu'");
  EXPECT_NE(menu.find("\"form\":\"Main entry\""), std::string::npos) << menu;
  const std::string go = text_of("SELECT definition FROM _sys_macros WHERE name = 'Go'");
  EXPECT_NE(go.find("\"form\":\"Main entry\""), std::string::npos) << go;
  EXPECT_NE(go.find("\"form\":\"entry\""), std::string::npos) << "only the exact name follows: " << go;
  EXPECT_EQ(text_of("SELECT definition FROM _sys_forms WHERE name = 'Broken'"), "{\"items\":[\"Entry\"");
  EXPECT_EQ(text_of("SELECT created_at FROM _sys_forms WHERE name = 'Main entry'"), created);
  // The same name in other letters is a rename too, while the form itself is saved in place.
  saved_form(form_of("MAIN ENTRY", {}), std::string("Main entry"));
  EXPECT_NE(text_of("SELECT definition FROM _sys_forms WHERE name = 'Menu'").find("\"form\":\"MAIN ENTRY\""),
            std::string::npos);
  saved_form(form_of("MAIN ENTRY", {field_item("name")}), std::string("MAIN ENTRY"));

  ASSERT_TRUE(run(t::full_caller, Command::make<K::delete_form>({"t_people", "MAIN ENTRY"})));
  ASSERT_TRUE(run(t::full_caller, Command::make<K::delete_form>({"t_people", "never there"})));
  EXPECT_NE(text_of("SELECT definition FROM _sys_forms WHERE name = 'Menu'").find("\"form\":\"MAIN ENTRY\""),
            std::string::npos)
      << "deleting leaves the steps that name the form";
}

TEST_F(DesignCommands, StylesAreCheckedAndStored) {
  const Answer a = save_style(Style{"  Title ", 96, true, false, Align::center, "#ABCDEF"});
  ASSERT_TRUE(a) << command_error_text(a.error());
  EXPECT_EQ(data_of<ResponseKind::style>(*a), (Style{"Title", 96, true, false, Align::center, "#abcdef"}));
  saved_style(Style{"title", 6, false, false, Align::left, "#000000"});
  struct Case {
    Style style;
    std::optional<std::string> rename_from;
    std::string key;
  };
  const std::vector<Case> cases{
      {Style{" ", 1, false, false, Align::left, "bad"}, {}, "design.styleNeedsName"},
      {Style{"S", 5, false, false, Align::left, "#000000"}, {}, "style.size"},
      {Style{"S", 97, false, false, Align::left, "#000000"}, {}, "style.size"},
      {Style{"S", 12, false, false, Align::left, "#abc"}, {}, "style.colour"},
      {Style{"S", 12, false, false, Align::left, "abcdef0"}, {}, "style.colour"},
      {Style{"S", 12, false, false, Align::left, "#abcdeg"}, {}, "style.colour"},
      {Style{"S", 12, false, false, Align::left, "#abcdef "}, {}, "style.colour"},
      {style_of("Title"), {}, "design.styleTaken"},
      {style_of("Title"), std::string("title"), "design.styleTaken"},
      {style_of("S"), std::string(" Gone "), "design.noStyleKept"},
  };
  for (const Case& c : cases) EXPECT_EQ(said_key(save_style(c.style, c.rename_from)), c.key) << c.style.name;
  const Answer listed = run(t::full_caller, Command::make<K::list_styles>({}));
  ASSERT_TRUE(listed);
  ASSERT_EQ(data_of<ResponseKind::styles>(*listed).size(), 2u);
  EXPECT_EQ(said_key(save_style(style_of("Title"), std::string("   "))), "design.styleTaken")
      << "a blank former name is none";
}

TEST_F(DesignCommands, AStyleRenameCarriesItsWearersAndAWornStyleStays) {
  saved_style(style_of("Big"));
  item::Field worn = field_item("name");
  worn.style_name = "Big";
  saved_form(form_of("Card", {worn, text_item("x", "Big"), text_item("y", "Big")}));
  exec(
      "UPDATE _sys_field_meta SET formatting = '[{\"when\":\"[Salary] > 1\",\"style\":\"Big\"},{\"when\":\"1\",\"style\":\"big\"}]'"
      " WHERE field_ident = 'salary'");
  const Answer refused = delete_style("Big");
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key(refused), "style.inUse");
  EXPECT_NE(
      command_error_text(refused.error())
          .find(
              "the style 'Big' is used by 'Card', 'Name' on 'Card', a highlight on 'People \u00b7 Salary' \u2014 restyle those first"),
      std::string::npos)
      << command_error_text(refused.error());
  EXPECT_TRUE(delete_style("BIG")) << "letter case makes another style";

  ASSERT_TRUE(save_style(style_of("Large"), std::string("Big")));
  const std::string card = text_of("SELECT definition FROM _sys_forms WHERE name = 'Card'");
  EXPECT_EQ(card.find("\"Big\""), std::string::npos) << card;
  const std::string marks = text_of("SELECT formatting FROM _sys_field_meta WHERE field_ident = 'salary'");
  EXPECT_NE(marks.find("\"style\":\"Large\""), std::string::npos) << marks;
  EXPECT_NE(marks.find("\"style\":\"big\""), std::string::npos) << marks;
  EXPECT_EQ(said_key(delete_style("Large")), "style.inUse");
  ASSERT_TRUE(delete_style("Nobody wears this"));
}

// The needle that finds wearers is written by the designs' own writer, so names that JSON
// escapes are found as well.
TEST_F(DesignCommands, NamesThatJsonEscapesAreFoundAmongWearers) {
  int n = 0;
  for (const std::string& name :
       {std::string("Say \"hi\""), std::string("back\\slash"), std::string("tab\there"), std::string("bell\x07")}) {
    saved_style(style_of(name));
    saved_form(form_of("Form " + std::to_string(++n), {text_item("x", name)}));
    EXPECT_EQ(said_key(delete_style(name)), "style.inUse") << name;
  }
}

TEST_F(DesignCommands, NineWearersListEightAndCountTheRest) {
  saved_style(style_of("S"));
  for (int i = 1; i <= 9; ++i) saved_form(form_of("F" + std::to_string(i), {text_item("x", "S")}));
  const Answer a = delete_style("S");
  ASSERT_FALSE(a);
  EXPECT_EQ(said_key(a), "style.inUseMore");
  EXPECT_NE(command_error_text(a.error()).find("'F8' and 1 more \u2014"), std::string::npos)
      << command_error_text(a.error());
}

// A hand-damaged style row keeps the listing from passing it off as absent, but an existence
// check passes over it and says so in the journal; the row stays.
TEST_F(DesignCommands, ADamagedStyleRowIsPassedOverByExistenceChecks) {
  saved_style(style_of("Good"));
  exec("INSERT INTO _sys_styles (name, definition) VALUES ('Bad', '{\"name\":\"Bad\"')");
  const Answer listed = run(t::full_caller, Command::make<K::list_styles>({}));
  ASSERT_FALSE(listed);
  EXPECT_NE(command_error_text(listed.error()).find("a stored style cannot be read: "), std::string::npos);
  saved_form(form_of("Card", {text_item("x", "Good")}));
  EXPECT_EQ(said_key(save_form(form_of("Other", {text_item("x", "Bad")}))), "style.noSuchOnText");
  ASSERT_FALSE(journal.empty());
  EXPECT_NE(journal.front().find("the stored style 'Bad' cannot be read"), std::string::npos) << journal.front();
  EXPECT_EQ(text_of("SELECT definition FROM _sys_styles WHERE name = 'Bad'"), "{\"name\":\"Bad\"");
}

}  // namespace design_handlers_test
}  // namespace velk::core::engine

namespace velk::core::engine {
namespace design_handlers_test {

namespace K = kinds;
namespace t = velk::core::testing;

struct HighlightCommands : testing::EngineFixture {
  Answer mark(std::vector<Highlight> list, std::string field = "salary") {
    return run(t::full_caller, Command::make<K::set_field_formatting>({"t_people", std::move(field), std::move(list)}));
  }
};

TEST_F(HighlightCommands, HighlightsAreCheckedBeforeTheyAreStored) {
  ASSERT_TRUE(
      run(t::full_caller, Command::make<K::save_style>({Style{"Red", 12, false, false, Align::left, "#ff0000"}, {}})));
  const Highlight good{"Salary > 10", "Red"};
  ASSERT_TRUE(mark({good, good, good, good}));
  struct Case {
    std::vector<Highlight> list;
    std::string key;
    std::string text;
  };
  const std::vector<Case> cases{
      {{good, good, good, good, good}, "", "a field can wear 4 highlights, and this has 5"},
      {{Highlight{"Salary", "Red"}}, "", "works out to a whole number. Try something like Salary > 0."},
      {{Highlight{"Salary > 1", "red"}}, "style.noSuch", "there is no style called 'red'"},
      {{good, Highlight{"Name", "Gone"}}, "", "works out to text"},
  };
  for (const Case& c : cases) {
    const Answer a = mark(c.list);
    ASSERT_FALSE(a) << c.text;
    if (!c.key.empty()) {
      EXPECT_EQ(testing::said_key(a), c.key);
    }
    EXPECT_NE(command_error_text(a.error()).find(c.text), std::string::npos) << command_error_text(a.error());
  }
  EXPECT_NE(
      engine->database.connection.first_text("SELECT formatting FROM _sys_field_meta WHERE field_ident = 'salary'")
          ->value_or("")
          .find("Salary > 10"),
      std::string::npos)
      << "a refused list leaves the stored one";
  // A damaged style row does not stop clearing the highlights.
  ASSERT_TRUE(engine->database.connection.exec("INSERT INTO _sys_styles (name, definition) VALUES ('Bad', 'nope')"));
  ASSERT_TRUE(mark({}));
  EXPECT_EQ(
      engine->database.connection.first_text("SELECT formatting FROM _sys_field_meta WHERE field_ident = 'salary'")
          .value(),
      std::nullopt);
}

}  // namespace design_handlers_test
}  // namespace velk::core::engine

namespace velk::core::engine {
namespace design_handlers_test {

namespace K = kinds;
namespace t = velk::core::testing;
using testing::data_of;
using testing::said_key;

Grid grid_of(std::string name, std::vector<GridColumn> columns) { return Grid{std::move(name), std::move(columns)}; }

struct GridCommands : testing::EngineFixture {
  Answer save(Grid grid, std::optional<std::string> rename_from = std::nullopt, const Caller& who = t::full_caller) {
    return run(who, Command::make<K::save_grid>({"t_people", std::move(grid), std::move(rename_from)}));
  }
  std::vector<SavedGrid> listed(const Caller& who = t::full_caller) {
    const Answer a = run(who, Command::make<K::list_grids>({"t_people"}));
    EXPECT_TRUE(a) << command_error_text(a.error());
    return a ? data_of<ResponseKind::grids>(*a) : std::vector<SavedGrid>{};
  }
  std::string stored(const std::string& name) {
    return engine->database.connection.first_text("SELECT definition FROM _sys_grids WHERE name = ?1", name)
        ->value_or("");
  }
};

TEST_F(GridCommands, GridsAreCheckedTrimmedAndListed) {
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(engine->database.connection.first_int64("SELECT count(*) FROM sqlite_schema WHERE name = '_sys_grids'")
                ->value_or(-1),
            0)
      << "listing makes no table";
  const Answer a =
      save(grid_of("  Phone list ", {{"name", 10}, {"code", 700}, {"name", 300}, {"salary", std::nullopt}}));
  ASSERT_TRUE(a) << command_error_text(a.error());
  EXPECT_EQ(data_of<ResponseKind::grid>(*a),
            grid_of("Phone list", {{"name", 64}, {"code", 640}, {"salary", std::nullopt}}));
  EXPECT_EQ(
      stored("Phone list"),
      R"({"name":"Phone list","columns":[{"field":"name","width":64},{"field":"code","width":640},{"field":"salary"}]})");
  struct Case {
    Grid grid;
    std::optional<std::string> rename_from;
    std::string key;
  };
  const std::vector<Case> cases{
      {grid_of(" ", {{"name", {}}}), {}, "grid.needsName"},
      {grid_of("G", {}), {}, "grid.noColumns"},
      {grid_of("G", {{"nothing", {}}}), {}, "schema.noSuchField"},
      {grid_of("PHONE LIST", {{"name", {}}}), {}, "grid.taken"},
      {grid_of("G", {{"name", {}}}), std::string("Gone"), "grid.noneKept"},
  };
  for (const Case& c : cases) EXPECT_EQ(said_key(save(c.grid, c.rename_from)), c.key) << c.grid.name;
  // Final sigma and other full lower-casing: the same name as the page sees it.
  ASSERT_TRUE(save(grid_of("ΟΔΟΣ", {{"name", {}}})));
  EXPECT_EQ(said_key(save(grid_of("οδος", {{"name", {}}}))), "grid.taken");
  EXPECT_EQ(said_key(save(grid_of("οδός", {{"name", {}}}))), "") << "accents make another name";
}

TEST_F(GridCommands, ARenameCarriesStepsAndADeleteClearsThem) {
  ASSERT_TRUE(save(grid_of("Orders", {{"name", {}}})));
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', 'Go', "
      "'{\"name\":\"Go\",\"steps\":[{\"step\":\"show_form\",\"form\":null,\"grid\":\" orders \"},"
      "{\"step\":\"show_form\",\"form\":null,\"grid\":\"Others\"}],\"key\":null}')"));
  ASSERT_TRUE(save(grid_of("Open orders", {{"name", {}}}), std::string("orders")));
  const auto steps = [&] {
    return engine->database.connection.first_text("SELECT definition FROM _sys_macros WHERE name = 'Go'")->value_or("");
  };
  EXPECT_NE(steps().find("\"grid\":\"Open orders\""), std::string::npos) << steps();
  EXPECT_NE(steps().find("\"grid\":\"Others\""), std::string::npos) << steps();
  const Answer gone = run(t::full_caller, Command::make<K::delete_grid>({"t_people", " open ORDERS "}));
  ASSERT_TRUE(gone) << command_error_text(gone.error());
  EXPECT_EQ(data_of<ResponseKind::grid_deleted>(*gone).steps, 1u);
  EXPECT_EQ(steps().find("Open orders"), std::string::npos) << steps();
  const Answer none = run(t::full_caller, Command::make<K::delete_grid>({"t_people", "never"}));
  ASSERT_TRUE(none);
  EXPECT_EQ(data_of<ResponseKind::grid_deleted>(*none).steps, 0u);
}

// A caller who cannot see the salary edits only the columns it sees; the hidden one stays in place.
TEST_F(GridCommands, HiddenColumnsStayWhereTheyWere) {
  ASSERT_TRUE(engine->database.connection.exec("UPDATE _sys_permissions SET can_update = 1 WHERE role_id = 3"));
  ASSERT_TRUE(save(grid_of("People", {{"name", {}}, {"salary", 100}, {"code", {}}})));
  ASSERT_TRUE(save(grid_of("Pay first", {{"salary", {}}, {"name", {}}})));
  const auto seen = listed(t::reader_caller);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].grid.columns, (std::vector<GridColumn>{{"name", {}}}));
  const Answer a = save(grid_of("People", {{"code", {}}, {"name", {}}}), std::string("People"), t::reader_caller);
  ASSERT_TRUE(a) << command_error_text(a.error());
  EXPECT_EQ(data_of<ResponseKind::grid>(*a).columns, (std::vector<GridColumn>{{"code", {}}, {"name", {}}}));
  EXPECT_EQ(stored("People"),
            R"({"name":"People","columns":[{"field":"code"},{"field":"name"},{"field":"salary","width":100}]})");
  ASSERT_TRUE(save(grid_of("Pay first", {{"code", {}}, {"name", {}}}), std::string("Pay first"), t::reader_caller));
  EXPECT_EQ(stored("Pay first"),
            R"({"name":"Pay first","columns":[{"field":"salary"},{"field":"code"},{"field":"name"}]})");
  const Answer hidden = save(grid_of("Mine", {{"salary", {}}}), std::nullopt, t::reader_caller);
  EXPECT_EQ(said_key(hidden), "schema.noSuchField");
  EXPECT_NE(command_error_text(hidden.error()).find("no field 'salary' in 'People'"), std::string::npos);
}

struct AppCommands : testing::EngineFixture {
  Answer save(App app, std::optional<std::string> rename_from = std::nullopt) {
    return run(t::full_caller, Command::make<K::save_app>({std::move(app), std::move(rename_from)}));
  }
  std::vector<std::string> names(const Answer& a) {
    std::vector<std::string> out;
    if (a) {
      for (const App& app : data_of<ResponseKind::apps>(*a)) out.push_back(app.name);
    }
    return out;
  }
  Answer reorder(std::vector<std::string> order) {
    return run(t::full_caller, Command::make<K::reorder_apps>({std::move(order)}));
  }
};

TEST_F(AppCommands, AppsAreSavedOrderedAndDeleted) {
  EXPECT_TRUE(names(run(t::full_caller, Command::make<K::list_apps>({}))).empty());
  const Answer first = save(App{" Sales ", {"t_people", "t_people"}});
  ASSERT_TRUE(first) << command_error_text(first.error());
  EXPECT_EQ(data_of<ResponseKind::apps>(*first), (std::vector<App>{App{"Sales", {"t_people"}}}));
  ASSERT_TRUE(save(App{"Stock", {}}));
  EXPECT_EQ(names(save(App{"SALES", {}})), (std::vector<std::string>{"SALES", "Stock"}))
      << "the same app in other capitals";
  struct Case {
    App app;
    std::optional<std::string> rename_from;
    std::string key;
  };
  const std::vector<Case> cases{
      {App{"  ", {}}, {}, "apps.needsName"},
      {App{"Big", std::vector<std::string>(201, "t_people")}, {}, "apps.tooManyTables"},
      {App{"Bad", {"_sys_forms"}}, {}, "apps.noSuchTable"},
      {App{"Bad", {"nothing"}}, {}, "apps.noSuchTable"},
      {App{"Stock", {}}, std::string("Sales"), "apps.nameTaken"},
      {App{"New", {}}, std::string("Gone"), "apps.noSuch"},
  };
  for (const Case& c : cases) EXPECT_EQ(said_key(save(c.app, c.rename_from)), c.key) << c.app.name;
  EXPECT_EQ(names(reorder({" stock", "sales "})), (std::vector<std::string>{"Stock", "SALES"}));
  EXPECT_EQ(said_key(reorder({"Stock", "STOCK"})), "apps.twice");
  EXPECT_EQ(said_key(reorder({"Stock"})), "apps.everyApp");
  EXPECT_EQ(said_key(run(t::full_caller, Command::make<K::delete_app>({"gone"}))), "apps.noSuch");
  EXPECT_EQ(names(run(t::full_caller, Command::make<K::delete_app>({" stock "}))), (std::vector<std::string>{"SALES"}));
  EXPECT_EQ(names(save(App{"Later", {}})), (std::vector<std::string>{"SALES", "Later"}));
}

// The name column folds only the ASCII letters, so an accented capital is another app's name:
// the order is refused, never answered as done and left as it was.
TEST_F(AppCommands, ReorderMatchesNamesAsTheColumnDoes) {
  ASSERT_TRUE(save(App{"Émile", {}}));
  ASSERT_TRUE(save(App{"Zed", {}}));
  EXPECT_EQ(said_key(reorder({"Zed", "émile"})), "apps.noSuch");
  EXPECT_EQ(names(reorder({"zed", "Émile"})), (std::vector<std::string>{"Zed", "Émile"}));
}

TEST_F(AppCommands, ARenameCarriesTheStepsThatOpenTheApp) {
  ASSERT_TRUE(save(App{"Sales", {"t_people"}}));
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', 'Go', "
      "'{\"name\":\"Go\",\"steps\":[{\"step\":\"open_table\",\"table\":\"t_people\",\"form\":null,\"find\":null,\"app\":\"SALES\"},"
      "{\"step\":\"open_table\",\"table\":\"t_people\",\"form\":null,\"find\":null,\"app\":\"Sales team\"}],\"key\":null}')"));
  const Answer a = save(App{"Sales 2024", {"t_people"}}, std::string("sales"));
  ASSERT_TRUE(a) << command_error_text(a.error());
  const std::string go =
      engine->database.connection.first_text("SELECT definition FROM _sys_macros WHERE name = 'Go'")->value_or("");
  EXPECT_NE(go.find("\"app\":\"Sales 2024\""), std::string::npos) << go;
  EXPECT_NE(go.find("\"app\":\"Sales team\""), std::string::npos) << go;
}

// A rewrite that fails leaves the app under its old name: save and rewrite are one transaction.
TEST_F(AppCommands, AFailedRewriteLeavesTheOldName) {
  ASSERT_TRUE(save(App{"Sales", {"t_people"}}));
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', 'Go', "
      "'{\"name\":\"Go\",\"steps\":[{\"step\":\"open_table\",\"table\":\"t_people\",\"form\":null,\"find\":null,\"app\":\"Sales\"}],\"key\":null}')"));
  engine->schema_settings.fault = [](std::size_t, std::string_view sql) {
    return sql.starts_with("UPDATE _sys_macros");
  };
  EXPECT_FALSE(save(App{"Renamed", {"t_people"}}, std::string("Sales")));
  engine->schema_settings.fault = {};
  EXPECT_EQ(names(run(t::full_caller, Command::make<K::list_apps>({}))), (std::vector<std::string>{"Sales"}));
}

}  // namespace design_handlers_test
}  // namespace velk::core::engine

#include "core/db/files/open_database.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace design_handlers_test {

namespace K = kinds;
namespace t = velk::core::testing;

// Designs that name each other, for the renames that rewrite them.
struct DesignRenames : testing::EngineFixture {
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(engine->database.connection.exec(
        "INSERT INTO _sys_styles (name, definition) VALUES ('Big', '{\"name\":\"Big\",\"size_pt\":20}');"
        "INSERT INTO _sys_apps (id, name, position) VALUES (1, 'Sales', 1);"
        "UPDATE _sys_field_meta SET formatting = '[{\"when\":\"Salary > 1\",\"style\":\"Big\"}]' WHERE field_ident = 'salary';"
        "INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', 'Entry', "
        "'{\"name\":\"Entry\",\"items\":[{\"item\":\"text\",\"text\":\"x\",\"at\":{\"x\":0,\"y\":0,\"w\":4,\"h\":2},\"style_name\":\"Big\"}]}'),"
        " ('t_people', 'Menu', '{\"name\":\"Menu\",\"items\":[{\"item\":\"button\",\"label\":\"Go\",\"at\":{\"x\":0,\"y\":0,\"w\":4,\"h\":2},"
        "\"steps\":[{\"step\":\"show_form\",\"form\":\"Entry\",\"grid\":\"Wide\"},"
        "{\"step\":\"open_table\",\"table\":\"t_people\",\"form\":\"Entry\",\"find\":null,\"app\":\"Sales\"}]}]}');"));
    ASSERT_TRUE(run(t::full_caller, Command::make<K::save_grid>({"t_people", Grid{"Wide", {{"name", {}}}}, {}})));
  }
  std::string dump() {
    std::string out;
    for (const char* sql : {"SELECT group_concat(name || definition, '|') FROM (SELECT * FROM _sys_forms ORDER BY id)",
                            "SELECT group_concat(name || definition, '|') FROM (SELECT * FROM _sys_styles ORDER BY id)",
                            "SELECT group_concat(name || definition, '|') FROM (SELECT * FROM _sys_grids ORDER BY id)",
                            "SELECT group_concat(name, '|') FROM _sys_apps",
                            "SELECT group_concat(coalesce(formatting, '-'), '|') FROM _sys_field_meta"}) {
      out += engine->database.connection.first_text(sql)->value_or("-") + "\n";
    }
    return out;
  }
};

// A fault at any statement of a rename leaves the old designs whole; with none, the new ones.
TEST_F(DesignRenames, ARenameBrokenAtAnyStatementLeavesTheOldDesigns) {
  const std::vector<std::pair<std::string, Command>> commands = {
      {"style",
       Command::make<K::save_style>({Style{"Large", 20, false, false, Align::left, "#000000"}, std::string("Big")})},
      {"form", Command::make<K::save_form>({"t_people", Form{"Main entry", 96, {}, {}, {}}, std::string("Entry")})},
      {"grid", Command::make<K::save_grid>({"t_people", Grid{"Narrow", {{"name", {}}}}, std::string("wide")})},
      {"app", Command::make<K::save_app>({App{"Sales 2024", {}}, std::string("Sales")})},
  };
  for (const auto& [what, command] : commands) {
    for (std::size_t n = 1;; ++n) {
      SetUp();
      const std::string before = dump();
      bool hit = false;
      engine->schema_settings.fault = [&](std::size_t number, std::string_view) {
        if (number == n) hit = true;
        return number == n;
      };
      const Answer a = run(t::full_caller, command);
      engine->schema_settings.fault = nullptr;
      EXPECT_EQ(engine->database.connection.first_text("PRAGMA integrity_check")->value_or(""), "ok");
      if (!hit) {
        ASSERT_TRUE(a) << what << ": " << command_error_text(a.error());
        EXPECT_NE(dump(), before) << what;
        EXPECT_EQ(dump().find(what == "style"  ? "\"Big\""
                              : what == "form" ? "\"Entry\""
                              : what == "grid" ? "\"Wide\""
                                               : "\"Sales\""),
                  std::string::npos)
            << what << ": " << dump();
        break;
      }
      EXPECT_FALSE(a) << what << " at statement " << n;
      EXPECT_EQ(dump(), before) << what << " at statement " << n;
    }
  }
}

// Another engine tries to rename the style between this one's look at the styles and its write:
// the save holds the write lock from its start, so the rename cannot slip in and waits its turn
// in vain; made afterwards, it carries the form along. The form never wears a name no style has.
TEST_F(DesignRenames, TwoEnginesNeverLeaveAFormWearingAVanishedStyle) {
  auto second_db = open_database_file(folder / "test.vlk", rebuild_view_at_opening);
  ASSERT_TRUE(second_db) << second_db.error().text();
  auto second = new_engine(std::move(*second_db));
  const auto rename_big = [&] {
    return handle_request(
        *engine, t::full_caller,
        Command::make<K::save_style>({Style{"Alert", 20, false, false, Align::left, "#000000"}, std::string("Big")}));
  };
  bool tried = false;
  second->schema_settings.fault = [&](std::size_t, std::string_view) {
    if (!tried) {
      tried = true;
      const Answer r = rename_big();
      EXPECT_FALSE(r) << "the rename went in while another engine was saving";
    }
    return false;
  };
  item::Text worn;
  worn.text = "x";
  worn.at = {0, 0, 4, 2};
  worn.style_name = "Big";
  const Answer saved = handle_request(*second, t::full_caller,
                                      Command::make<K::save_form>({"t_people", Form{"Card", 96, {worn}, {}, {}}, {}}));
  ASSERT_TRUE(saved) << command_error_text(saved.error());
  EXPECT_TRUE(tried);
  const Answer renamed = rename_big();
  ASSERT_TRUE(renamed) << command_error_text(renamed.error());
  auto forms = engine->database.connection.prepare("SELECT definition FROM _sys_forms");
  ASSERT_TRUE(forms);
  while (forms->step().value_or(false)) {
    const std::string definition = forms->column_optional_text(0).value_or("");
    EXPECT_EQ(definition.find("\"style_name\":\"Big\""), std::string::npos) << definition;
  }
  // Saved afterwards, the old name is refused outright.
  second->schema_settings.fault = nullptr;
  const Answer late = handle_request(*second, t::full_caller,
                                     Command::make<K::save_form>({"t_people", Form{"Late", 96, {worn}, {}, {}}, {}}));
  EXPECT_EQ(testing::said_key(late), "style.noSuchOnText");
}

}  // namespace design_handlers_test
}  // namespace velk::core::engine
