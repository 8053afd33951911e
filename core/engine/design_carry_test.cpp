// Stored designs carried through field drops, renames and table drops, through the engine on a
// real file: what each design still names afterwards, and a change broken at any statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/design_store/stored_design.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/protocol/catalogue/variable_rows.hpp"
#include "core/schema/fields/field_meta_write.hpp"

namespace velk::core::engine {
namespace design_carry_test {

namespace t = velk::core::testing;

template <CommandKind K>
Command cmd(CommandArgsOf<K> args) {
  return Command::make<K>(std::move(args));
}

Step set_field(std::string field, std::string formula) { return step::SetField{std::move(field), std::move(formula)}; }
Step show_message(std::string formula) { return step::ShowMessage{std::move(formula)}; }
Step only_if(std::string when) { return step::OnlyIf{std::move(when), {}}; }
Step run_macro_if(std::string when, std::string then) {
  return step::RunMacroIf{std::move(when), std::move(then), std::nullopt};
}

struct DesignCarry : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }

  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(
        "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
        "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, who TEXT, qty INTEGER);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
        " ('t_orders', 'who', 'Who', 'text', '{\"kind\":\"text\"}', 1),"
        " ('t_orders', 'qty', 'Qty', 'integer', '{\"kind\":\"integer\"}', 2);"
        "INSERT INTO t_orders (who, qty) VALUES ('a', 3), ('b', 4);"
        "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Orders', 't_people', 't_orders');"
        "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (1, 0, 'code', 'who');"
        "UPDATE _sys_permissions SET row_filter = 'Salary > 5' WHERE role_id = 3"));
    Find rich{{FindRequest{{Criterion{.field = "salary", .test = test::MoreThan{Value::integer(5)}}}}}};
    Find named{{FindRequest{{Criterion{.field = "name", .test = test::NotEmpty{}}}},
                FindRequest{{Criterion{.field = "salary", .via = "Orders", .test = test::Empty{}}}}}};
    put("INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "Rich",
        design_text(rich));
    put("INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "Named",
        design_text(named));
    Form form{"Main", 96, {}, std::nullopt, std::nullopt};
    form.items.push_back(item::Field{.field = "name", .at = {}});
    form.items.push_back(item::Field{.field = "salary", .at = {}});
    form.items.push_back(item::Button{"Raise", {}, {set_field("salary", "Salary + 1")}});
    form.items.push_back(item::Button{"Hello", {}, {show_message("'hi ' & Name")}});
    put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "Main",
        design_text(form));
    Form orders{"Lines", 96, {}, std::nullopt, std::nullopt};
    orders.items.push_back(item::Related{
        .relationship = "Orders", .columns = {"salary", "name"}, .at = {}, .sort = SortKey{"salary", false}});
    put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_orders', ?1, ?2)", "Lines",
        design_text(orders));
    Macro bump{"Bump", {set_field("salary", "Salary * 2"), show_message("Name & [Salary]")}, std::nullopt};
    put("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "Bump",
        design_text(bump));
    Query by_salary{"t_people", {"salary"}, {}, std::nullopt, {}};
    Query by_name{"t_people", {"name"}, {}, std::nullopt, {}};
    put("INSERT INTO _sys_queries (name, definition) VALUES (?1, ?2)", "BySalary", design_text(by_salary));
    put("INSERT INTO _sys_queries (name, definition) VALUES (?1, ?2)", "ByName", design_text(by_name));
    Report pay{};
    pay.name = "Pay";
    pay.table = "t_people";
    pay.layout = layout::List{{ReportColumn{std::nullopt, "name", std::nullopt, 1}},
                              std::nullopt,
                              {Total{"salary", Summary::sum, std::nullopt, std::nullopt}}};
    Report names = pay;
    names.name = "Names";
    names.layout = layout::List{{ReportColumn{std::nullopt, "name", std::nullopt, 1}}, std::nullopt, {}};
    put("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", "Pay", design_text(pay));
    put("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", "Names", design_text(names));
    // Name offers the values of the orders' Who.
    std::vector<Rule> rules{Rule{rule::OneOf{{}, false, ListFrom{"t_orders", "who", std::nullopt, "qty", false}}}};
    put("UPDATE _sys_field_meta SET rules = ?2 WHERE table_ident = 't_people' AND field_ident = ?1", "name",
        *rules_to_json(rules));
  }

  void put(std::string_view sql, const std::string& a, const std::string& b) {
    auto done = db().run(sql, a, b);
    ASSERT_TRUE(done) << sql << ": " << done.error().message;
  }

  std::vector<std::string> names_in(std::string_view sql) {
    std::vector<std::string> out;
    auto stmt = db().prepare(sql);
    EXPECT_TRUE(stmt);
    if (!stmt) return out;
    while (stmt->step().value_or(false)) out.push_back(stmt->column_is_null(0) ? "NULL" : stmt->column_text(0));
    return out;
  }

  // Every design table and the people's rows, as text, to tell that a failed change left them alone.
  std::string dump() {
    std::string out;
    for (const char* sql :
         {"SELECT table_ident || name || definition FROM _sys_finds ORDER BY id",
          "SELECT table_ident || name || definition FROM _sys_forms ORDER BY id",
          "SELECT table_ident || name || definition FROM _sys_macros ORDER BY id",
          "SELECT name || definition FROM _sys_reports ORDER BY id",
          "SELECT name || definition FROM _sys_queries ORDER BY id", "SELECT name FROM _sys_relationships ORDER BY id",
          "SELECT role_id || coalesce(row_filter, '-') FROM _sys_permissions ORDER BY role_id",
          "SELECT table_ident || field_ident || display_name || coalesce(formula, '-') || coalesce(rules, '-') "
          "|| coalesce(formatting, '-') FROM _sys_field_meta ORDER BY 1",
          "SELECT group_concat(name || '|' || coalesce(salary, '-') || '|' || code, ';') FROM t_people"}) {
      for (const std::string& line : names_in(sql)) out += line + "\n";
    }
    return out;
  }
};

TEST_F(DesignCarry, DroppingAFieldDeletesWhatDependsOnItAndTrimsWhatShowsIt) {
  const Answer a = run(t::full_caller, cmd<kinds::drop_field>({"t_people", "salary"}));
  ASSERT_TRUE(a);
  struct Case {
    const char* what;
    const char* sql;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a find on the field goes; one through a relationship stays",
       "SELECT name FROM _sys_finds ORDER BY name",
       {"Named"}},
      {"a report totalling the field goes", "SELECT name FROM _sys_reports ORDER BY name", {"Names"}},
      {"a worksheet grouping by the field goes", "SELECT name FROM _sys_queries ORDER BY name", {"ByName"}},
      {"a row filter reading the field lets nothing through; another is kept",
       "SELECT coalesce(row_filter, '-') FROM _sys_permissions ORDER BY role_id",
       {"false", "name <> 'Bob'"}},
      {"the people's other values stay", "SELECT name || code FROM t_people ORDER BY \"_id\"", {"Anna", "Bobb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names_in(c.sql), c.expected) << c.what;

  auto forms = stored_forms(db());
  ASSERT_TRUE(forms);
  ASSERT_EQ(forms->size(), 2U);
  const Form& main = (*forms)[0].design;
  ASSERT_EQ(main.items.size(), 2U) << "the field's item and the button that only set it are gone";
  EXPECT_EQ(std::get<item::Field>(main.items[0]).field, "name");
  EXPECT_EQ(std::get<item::Button>(main.items[1]).label, "Hello");
  const auto& panel = std::get<item::Related>((*forms)[1].design.items[0]);
  EXPECT_EQ(panel.columns, std::vector<std::string>{"name"}) << "a related panel of another table loses the column";
  EXPECT_FALSE(panel.sort) << "and its sort on the field";

  auto macros = stored_macros(db(), "t_people");
  ASSERT_TRUE(macros);
  ASSERT_EQ(macros->size(), 1U);
  EXPECT_TRUE(macros->front().design.steps.empty()) << "both steps read the field; the macro stays, empty";
}

// Buttons and a macro whose tests read Salary, on a form whose name sorts before Main.
struct TestsOnSalary : DesignCarry {
  void SetUp() override {
    DesignCarry::SetUp();
    Form checks{"checks", 96, {}, std::nullopt, std::nullopt};
    checks.items.push_back(item::Button{"Check", {}, {only_if("Salary > 5"), show_message("'ok'")}});
    checks.items.push_back(item::Button{"Twice", {}, {only_if("Salary > 1"), only_if("Salary < 100")}});
    // An older desk's wrapper around a plain step is not a test, whatever its condition.
    checks.items.push_back(item::Button{"Wrapped", {}, {step::OnlyIf{"Salary > 1", set_field("name", "'x'")}}});
    checks.items.push_back(item::Button{"Other", {}, {only_if("Name <> ''")}});
    put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "checks",
        design_text(checks));
    Macro gate{"gate", {show_message("'go'"), run_macro_if("Salary > 1", "Bump")}, std::nullopt};
    put("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "gate",
        design_text(gate));
  }

  std::string param(const Answer& a, const std::string& name) {
    const Said* said = error_said(a.error());
    if (said == nullptr) return "(no said)";
    auto it = said->params.find(name);
    return it == said->params.end() ? std::string("(none)") : it->second;
  }
};

TEST_F(TestsOnSalary, UsageListsEachButtonAndMacroOnce) {
  const Answer a = run(t::full_caller, cmd<kinds::field_usage>({"t_people", "salary"}));
  ASSERT_TRUE(a);
  const std::vector<TestUse> expected = {{"checks", "Check"}, {"checks", "Twice"}, {std::nullopt, "gate"}};
  EXPECT_EQ(t::data_of<ResponseKind::usage>(*a).tests, expected);
  const Answer name = run(t::full_caller, cmd<kinds::field_usage>({"t_people", "name"}));
  ASSERT_TRUE(name);
  EXPECT_EQ(t::data_of<ResponseKind::usage>(*name).tests, (std::vector<TestUse>{{"checks", "Other"}}));
}

TEST_F(TestsOnSalary, ADropOrRetypeThatBreaksATestIsRefusedAndChangesNothing) {
  struct Case {
    const char* what;
    Command command;
    const char* key;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"drop", cmd<kinds::drop_field>({"t_people", "salary"}), "drop.readByTest",
       "'Salary' is read by the tests in the button 'Check' on the form 'checks', the button 'Twice' on the form "
       "'checks', the macro 'gate' on 'People' — change the tests first"},
      {"retype to text", cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, {}, false}),
       "change.readByTest", nullptr},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::string before = dump();
    const Answer a = run(t::full_caller, c.command);
    ASSERT_FALSE(a) << c.what;
    EXPECT_EQ(t::said_key(a), c.key) << c.what;
    EXPECT_EQ(param(a, "count"), "3") << c.what;
    EXPECT_EQ(param(a, "uses.3Key"), "drop.testInMacro") << c.what;
    EXPECT_EQ(param(a, "uses.1.label"), "Check") << c.what;
    const auto* invalid = std::get_if<command_error::Invalid>(&a.error().kind);
    ASSERT_NE(invalid, nullptr) << c.what;
    if (c.text != nullptr) {
      EXPECT_EQ(invalid->message, c.text) << c.what;
    }
    EXPECT_EQ(dump(), before) << c.what;
  }
}

TEST_F(TestsOnSalary, ATestThatStillDecidesLetsTheRetypeThrough) {
  const Answer a =
      run(t::full_caller, cmd<kinds::change_field_type>({"t_people", "salary", field_type::Number{}, {}, false}));
  ASSERT_TRUE(a);
  EXPECT_FALSE(t::data_of<ResponseKind::conversion>(*a).blocked);
}

TEST_F(DesignCarry, ARetypeCarriesTheDesignsThatReadTheField) {
  struct Case {
    const char* what;
    FieldType to;
    std::vector<std::string> finds;    // names left
    std::string rich;                  // Rich's definition, when it stays
    std::vector<std::string> reports;  // names and totals left
    std::vector<std::string> filters;  // row filters, by role
    std::vector<std::string> raise;    // the Raise button's steps, or nothing when it went
  };
  const std::vector<Case> cases = {
      {"a number keeps every design, its values converted",
       field_type::Number{},
       {"Named", "Rich"},
       design_text(Find{{FindRequest{{Criterion{.field = "salary", .test = test::MoreThan{Value::number(5)}}}}}}),
       {"Names:0", "Pay:1"},
       {"Salary > 5", "name <> 'Bob'"},
       {"set_field"}},
      // Compared as text, "more than 5" would find "6" and "50" but also "7a" and not "10": a find
      // of another family that compares values goes. Named tests Salary only through the
      // relationship, on the other table, and stays.
      {"text: a sum cannot be made, a test no longer decides, a compared find goes",
       field_type::Text{},
       {"Named"},
       "",
       {"Names:0", "Pay:0"},
       {"false", "name <> 'Bob'"},
       {}},
  };
  for (const Case& c : cases) {
    SetUp();
    const Answer a = run(t::full_caller, cmd<kinds::change_field_type>({"t_people", "salary", c.to, {}, false}));
    ASSERT_TRUE(a) << c.what;
    EXPECT_EQ(names_in("SELECT name FROM _sys_finds WHERE table_ident = 't_people' ORDER BY name"), c.finds) << c.what;
    if (!c.rich.empty()) {
      EXPECT_EQ(names_in("SELECT definition FROM _sys_finds WHERE name = 'Rich'"), std::vector<std::string>{c.rich})
          << c.what;
    }
    std::vector<std::string> reports;
    auto stored = stored_reports(db());
    ASSERT_TRUE(stored);
    for (const auto& r : *stored) {
      reports.push_back(r.name + ":" + std::to_string(std::get<layout::List>(r.design.layout).totals.size()));
    }
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, c.reports) << c.what;
    EXPECT_EQ(names_in("SELECT coalesce(row_filter, '-') FROM _sys_permissions WHERE row_filter IS NOT NULL "
                       "ORDER BY role_id"),
              c.filters)
        << c.what;
    auto forms = stored_forms(db());
    ASSERT_TRUE(forms);
    std::vector<std::string> raise;
    for (const Item& item : (*forms)[0].design.items) {
      const auto* b = std::get_if<item::Button>(&item);
      if (b == nullptr || b->label != "Raise") continue;
      for (const Step& step : b->steps) raise.emplace_back(step.name());
    }
    EXPECT_EQ(raise, c.raise) << c.what;
    EXPECT_EQ(names_in("SELECT name FROM _sys_queries ORDER BY name"), (std::vector<std::string>{"ByName", "BySalary"}))
        << c.what << ": grouping works on any type";
    EXPECT_EQ(names_in("PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << c.what;
    EXPECT_TRUE(names_in("PRAGMA foreign_key_check").empty()) << c.what;
  }
}

// Reports of each layout over Salary, a highlight and a macro test reading it, then one retype.
TEST_F(DesignCarry, ARetypeKeepsWhatTheNewTypeCanGiveAndNothingElse) {
  const auto report = [&](std::string name, Layout layout, std::vector<Parameter> parameters = {}) {
    Report r{};
    r.name = name;
    r.table = "t_people";
    r.layout = std::move(layout);
    r.parameters = std::move(parameters);
    put("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", name, design_text(r));
  };
  const Total average{"salary", Summary::average, std::nullopt, std::nullopt};
  const Total count{"salary", Summary::count, std::nullopt, std::nullopt};
  const Total least{"salary", Summary::least, std::nullopt, std::nullopt};
  const auto seed = [&] {
    layout::Crosstab cross{};
    cross.down = "name";
    cross.across = "code";
    cross.cell = average;
    cross.more = {count};
    report("Cross", cross);
    cross.more.clear();
    report("Lone", cross);
    report("Sums", layout::Chart{ChartKind::bar, "name", average});
    report("Counts", layout::Chart{ChartKind::pie, "name", count});
    report("Asked", layout::List{{ReportColumn{std::nullopt, "name", std::nullopt, 1}}, std::nullopt, {least, count}},
           {Parameter{"Pay?", "salary", Asks::is}, Parameter{"Part?", "salary", Asks::contains},
            Parameter{"From?", "salary", Asks::at_least}});
    put("UPDATE _sys_field_meta SET formatting = ?2 WHERE table_ident = 't_people' AND field_ident = ?1", "code",
        json::to_text(std::vector<Highlight>{{"Salary > 10", "Bold"}, {"Name = 'Ann'", "Bold"}}));
    Macro check{"Check", {show_message("Salary * 2"), show_message("'big'")}, std::nullopt};
    put("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "Check",
        design_text(check));
  };

  struct Case {
    const char* what;
    FieldType to;
    std::vector<std::string> reports;  // name: what is left of its figures and questions
  };
  const std::vector<Case> cases = {
      {"boolean: no averages, questions only by 'is'",
       field_type::Boolean{},
       {"Asked: 2 totals, 1 questions", "Counts: count", "Cross: count, 0 more", "Names: 0 totals, 0 questions",
        "Pay: 0 totals, 0 questions"}},
      {"memo: least goes too, every question stays",
       field_type::Memo{},
       {"Asked: 1 totals, 3 questions", "Counts: count", "Cross: count, 0 more", "Names: 0 totals, 0 questions",
        "Pay: 0 totals, 0 questions"}},
  };
  for (const Case& c : cases) {
    SetUp();
    seed();
    const Answer a = run(t::full_caller, cmd<kinds::change_field_type>({"t_people", "salary", c.to, {}, false}));
    ASSERT_TRUE(a) << c.what << ": " << t::said_key(a);
    auto stored = stored_reports(db());
    ASSERT_TRUE(stored);
    std::vector<std::string> got;
    for (const auto& r : *stored) {
      const Report& d = r.design;
      if (const auto* list = std::get_if<layout::List>(&d.layout)) {
        got.push_back(r.name + ": " + std::to_string(list->totals.size()) + " totals, " +
                      std::to_string(d.parameters.size()) + " questions");
      } else if (const auto* x = std::get_if<layout::Crosstab>(&d.layout)) {
        got.push_back(r.name + ": " + (x->cell.summary == Summary::count ? "count" : "other") + ", " +
                      std::to_string(x->more.size()) + " more");
      } else if (const auto* chart = std::get_if<layout::Chart>(&d.layout)) {
        got.push_back(r.name + ": " + (chart->cell.summary == Summary::count ? "count" : "other"));
      }
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.reports) << c.what;
    EXPECT_EQ(
        names_in("SELECT formatting FROM _sys_field_meta WHERE table_ident = 't_people' AND field_ident = 'code'"),
        std::vector<std::string>{R"([{"when":"Name = 'Ann'","style":"Bold"}])"})
        << c.what << ": a highlight that no longer decides goes, the other stays";
    EXPECT_EQ(names_in("SELECT definition FROM _sys_macros WHERE name = 'Check'"),
              std::vector<std::string>{design_text(Macro{"Check", {show_message("'big'")}, std::nullopt})})
        << c.what << ": the step that no longer works out goes";
    EXPECT_EQ(names_in("PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << c.what;
  }
}

// What is left after the carrying is checked again as a run would check it over the new type.
TEST_F(DesignCarry, ARetypeDeletesTheDesignsTheNewTypeNoLongerRuns) {
  Report chart{};
  chart.name = "Lowest";
  chart.table = "t_people";
  chart.layout = layout::Chart{ChartKind::bar, "name", Total{"salary", Summary::least, std::nullopt, std::nullopt}};
  put("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", "Lowest", design_text(chart));
  const Query summed{"t_people", {}, {Total{"salary", Summary::sum, std::nullopt, std::nullopt}}, std::nullopt, {}};
  put("INSERT INTO _sys_queries (name, definition) VALUES (?1, ?2)", "Summed", design_text(summed));
  const Answer a =
      run(t::full_caller, cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, {}, false}));
  ASSERT_TRUE(a) << t::said_key(a);
  EXPECT_TRUE(names_in("SELECT name FROM _sys_reports WHERE name = 'Lowest'").empty());
  EXPECT_TRUE(names_in("SELECT name FROM _sys_queries WHERE name = 'Summed'").empty());
  EXPECT_EQ(names_in("SELECT name FROM _sys_queries ORDER BY name"), (std::vector<std::string>{"ByName", "BySalary"}));
}

TEST_F(DesignCarry, AFieldBecomingWorkedOutIsHeldBackByTheDesignsThatCouldNotStandIt) {
  const Answer a =
      run(t::full_caller, cmd<kinds::check_field_type>({"t_people", "salary", field_type::Text{}, "Name", false}));
  ASSERT_TRUE(a);
  const TypeChange& change = t::data_of<ResponseKind::conversion>(*a);
  ASSERT_TRUE(change.blocked_said);
  EXPECT_EQ(change.blocked_said->key, "change.usedBy");
  EXPECT_EQ(change.blocked,
            "'Salary' is used by the record filter of the role 'Reader', the button 'Raise' on the form 'Main', the "
            "macro 'Bump', the saved find 'Rich', the report 'Pay', which could not stand once it is worked out from "
            "other fields — change those first.");
  const std::string before = dump();
  EXPECT_FALSE(
      run(t::full_caller, cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, "Name", false})));
  EXPECT_EQ(dump(), before);
}

TEST_F(DesignCarry, UsageNamesEveryDesignThatReadsTheField) {
  const Answer a = run(t::full_caller, cmd<kinds::field_usage>({"t_people", "salary"}));
  ASSERT_TRUE(a);
  const FieldUsage& u = t::data_of<ResponseKind::usage>(*a);
  struct Case {
    const char* what;
    std::vector<std::string> got;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a find through a relationship is not the field's", u.saved_finds, {"Rich"}},
      {"forms of any table, by name", u.forms, {"Lines", "Main"}},
      {"a report totalling it", u.reports, {"Pay"}},
      {"a worksheet grouping by it", u.worksheets, {"BySalary"}},
      {"a macro setting it", u.macros, {"Bump"}},
      {"no grid table yet", u.grids, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  const Answer code = run(t::full_caller, cmd<kinds::field_usage>({"t_people", "code"}));
  ASSERT_TRUE(code);
  EXPECT_TRUE(t::data_of<ResponseKind::usage>(*code).forms.empty());
  EXPECT_TRUE(t::data_of<ResponseKind::usage>(*code).reports.empty());
}

// Saved grids kept the way the grid screen keeps them, in a table made on first save.
struct GridsKept : DesignCarry {
  void SetUp() override {
    DesignCarry::SetUp();
    ASSERT_TRUE(db().exec(
        "CREATE TABLE _sys_grids (id INTEGER PRIMARY KEY, table_ident TEXT NOT NULL, name TEXT NOT NULL, "
        "definition TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT (datetime('now')), "
        "updated_at TEXT NOT NULL DEFAULT (datetime('now')));"
        "INSERT INTO _sys_apps (id, name, position) VALUES (1, 'Office', 0);"
        "INSERT INTO _sys_app_tables (app_id, table_ident, position) VALUES (1, 't_people', 0), (1, 't_orders', 1)"));
    grid("t_people", Grid{"pay", {{"name", 80}, {"salary", std::nullopt}, {"phone", std::nullopt}}});
    grid("t_people", Grid{"Codes", {{"code", std::nullopt}}});
    grid("t_orders", Grid{"lines", {{"who", std::nullopt}, {"qty", std::nullopt}}});
    put("INSERT INTO _sys_grids (table_ident, name, definition) VALUES (?1, 'broken', ?2)", "t_people", "{not json");
  }

  void grid(const std::string& table, const Grid& g) {
    auto done = db().run("INSERT INTO _sys_grids (table_ident, name, definition) VALUES (?1, ?2, ?3)", table, g.name,
                         json::to_text(g));
    ASSERT_TRUE(done) << done.error().message;
  }

  std::vector<std::string> grids() {
    return names_in("SELECT table_ident || ' ' || definition FROM _sys_grids ORDER BY id");
  }
};

TEST_F(GridsKept, GridsFollowTheFieldsOfTheirTables) {
  const Answer usage = run(t::full_caller, cmd<kinds::field_usage>({"t_people", "salary"}));
  ASSERT_TRUE(usage);
  EXPECT_EQ(t::data_of<ResponseKind::usage>(*usage).grids, std::vector<std::string>{"pay"});

  NewField phone;
  phone.display_name = "Phone";
  phone.field_type = field_type::Text{};
  struct Case {
    const char* what;
    Command command;
    std::vector<std::string> grids;
    std::vector<std::string> apps;
  };
  const std::string lines = R"(t_orders {"name":"lines","columns":[{"field":"who"},{"field":"qty"}]})";
  const std::string codes = R"(t_people {"name":"Codes","columns":[{"field":"code"}]})";
  const std::string broken = "t_people {not json";
  const std::vector<Case> cases = {
      {"a dropped field leaves its table's grids; other tables' grids and unreadable ones stay",
       cmd<kinds::drop_field>({"t_people", "salary"}),
       {R"(t_people {"name":"pay","columns":[{"field":"name","width":80}]})", codes, lines, broken},
       {"t_people", "t_orders"}},
      {"a new field never turns up in an old grid",
       cmd<kinds::add_field>({"t_people", phone}),
       {R"(t_people {"name":"pay","columns":[{"field":"name","width":80},{"field":"salary"}]})", codes, lines, broken},
       {"t_people", "t_orders"}},
      {"a dropped table takes its grids and its place in apps",
       cmd<kinds::drop_table>({"t_people"}),
       {lines},
       {"t_orders"}},
  };
  for (const Case& c : cases) {
    SetUp();
    const Answer a = run(t::full_caller, c.command);
    ASSERT_TRUE(a) << c.what;
    EXPECT_EQ(grids(), c.grids) << c.what;
    EXPECT_EQ(names_in("SELECT table_ident FROM _sys_app_tables ORDER BY position"), c.apps) << c.what;
  }
}

// The grids are pruned inside the drop's own change, so a failure after them takes them back too.
TEST_F(GridsKept, ADropBrokenAfterThePruneLeavesTheGrids) {
  for (std::size_t n = 1;; ++n) {
    SetUp();
    const std::vector<std::string> before = grids();
    bool pruned = false;
    bool hit = false;
    engine->schema_settings.fault = [&](std::size_t number, std::string_view sql) {
      if (sql.starts_with("UPDATE _sys_grids")) pruned = true;
      if (number == n) hit = true;
      return number == n;
    };
    const Answer a = run(t::full_caller, cmd<kinds::drop_field>({"t_people", "salary"}));
    engine->schema_settings.fault = nullptr;
    if (!hit) {
      EXPECT_TRUE(a);
      EXPECT_NE(grids(), before);
      break;
    }
    EXPECT_FALSE(a) << "at statement " << n;
    EXPECT_EQ(grids(), before) << "at statement " << n << (pruned ? ", after the prune" : "");
  }
}

TEST_F(DesignCarry, DroppingATableTidiesTheKeptOriginalsNoMessageTableOwns) {
  ASSERT_TRUE(db().exec(
      "CREATE TABLE _sys_messages (table_ident TEXT PRIMARY KEY, customers TEXT NOT NULL, definition TEXT NOT NULL);"
      "CREATE TABLE _sys_message_files (table_ident TEXT NOT NULL, row_id INTEGER NOT NULL, name TEXT NOT NULL, "
      "sha256 TEXT NOT NULL, PRIMARY KEY (table_ident, row_id));"
      "CREATE TABLE _sys_message_bytes (table_ident TEXT NOT NULL, sha256 TEXT NOT NULL, size INTEGER NOT NULL, "
      "bytes BLOB NOT NULL, PRIMARY KEY (table_ident, sha256));"
      "INSERT INTO _sys_messages VALUES ('t_orders', 't_people', '{}');"
      "INSERT INTO _sys_message_files VALUES ('t_orders', 1, 'a.eml', 'aa'), ('t_gone', 1, 'b.eml', 'bb');"
      "INSERT INTO _sys_message_bytes VALUES ('t_orders', 'aa', 1, x'00'), ('t_orders', 'cc', 1, x'00'), "
      "('t_gone', 'bb', 1, x'00')"));
  ASSERT_TRUE(run(t::full_caller, cmd<kinds::drop_table>({"t_people"})));
  EXPECT_EQ(names_in("SELECT table_ident || ' ' || name FROM _sys_message_files"),
            std::vector<std::string>{"t_orders a.eml"});
  EXPECT_EQ(names_in("SELECT table_ident || ' ' || sha256 FROM _sys_message_bytes"),
            std::vector<std::string>{"t_orders aa"});
}

TEST_F(DesignCarry, DroppingAJoinFieldDeletesTheRelationship) {
  ASSERT_TRUE(run(t::full_caller, cmd<kinds::drop_field>({"t_people", "code"})));
  EXPECT_TRUE(names_in("SELECT name FROM _sys_relationships").empty());
  EXPECT_EQ(names_in("SELECT count(*) FROM _sys_relationship_fields"), std::vector<std::string>{"0"});
}

TEST_F(DesignCarry, ListRulesFollowDropsOfTheirFieldsAndTables) {
  struct Case {
    const char* what;
    Command command;
    std::string rules;  // Name's rules afterwards
  };
  const std::vector<Case> cases = {
      {"dropping the list's order field keeps the list, unordered", cmd<kinds::drop_field>({"t_orders", "qty"}),
       *rules_to_json({Rule{rule::OneOf{{}, false, ListFrom{"t_orders", "who", std::nullopt, std::nullopt, false}}}})},
      {"dropping the list's table removes the rule", cmd<kinds::drop_table>({"t_orders"}), "NULL"},
  };
  for (const Case& c : cases) {
    SetUp();
    const Answer a = run(t::full_caller, c.command);
    ASSERT_TRUE(a) << c.what;
    EXPECT_EQ(names_in("SELECT rules FROM _sys_field_meta WHERE table_ident = 't_people' AND field_ident = 'name'"),
              std::vector<std::string>{c.rules})
        << c.what;
  }
}

// A choice list that picks the orders by a value of one of their fields holds the retype of that
// field back when the new type could not hold the value; the listed field itself is free.
TEST_F(DesignCarry, AChoiceListPickingRowsByAValueHoldsBackARetypeThatCouldNotHoldIt) {
  struct Case {
    const char* what;
    ListWhen when;
    const char* field;
    FieldType to;
    const char* refused;  // "" when the change may go ahead
    const char* value;
  };
  const std::vector<Case> cases = {
      {"a text value the whole numbers cannot hold",
       {"who", Value::text("a")},
       "who",
       field_type::Integer{},
       "change.choosesList",
       "a"},
      // Long text, which the relationship on Who can still match with the people's Code.
      {"the listed field, not the one that picks", {"qty", Value::integer(3)}, "who", field_type::Memo{}, "", ""},
      {"a whole number the numbers can hold", {"qty", Value::integer(3)}, "qty", field_type::Number{}, "", ""},
  };
  for (const Case& c : cases) {
    SetUp();
    std::vector<Rule> rules{Rule{rule::OneOf{{}, false, ListFrom{"t_orders", "who", c.when, std::nullopt, false}}}};
    put("UPDATE _sys_field_meta SET rules = ?2 WHERE table_ident = 't_people' AND field_ident = ?1", "name",
        *rules_to_json(rules));
    const Answer checked = run(t::full_caller, cmd<kinds::check_field_type>({"t_orders", c.field, c.to, {}, false}));
    ASSERT_TRUE(checked) << c.what;
    const TypeChange& plan = t::data_of<ResponseKind::conversion>(*checked);
    EXPECT_EQ(plan.blocked_said ? plan.blocked_said->key : "", c.refused) << c.what;
    if (*c.refused == '\0') continue;
    EXPECT_EQ(*plan.blocked,
              "'Who' chooses the rows of the list for 'Name' in 'People': the rows where it holds 'a'. Once it holds "
              "whole numbers, it could not hold 'a', and the list would be empty. Change that list first.")
        << c.what;
    EXPECT_EQ(plan.blocked_said->params.at("value"), c.value) << c.what;
    const std::string before = dump();
    const Answer refused = run(t::full_caller, cmd<kinds::change_field_type>({"t_orders", c.field, c.to, {}, false}));
    EXPECT_EQ(t::said_key(refused), c.refused) << c.what;
    EXPECT_EQ(dump(), before) << c.what;
  }
}

// A choice list drawn from a field, by its values or by the value that picks its rows, checks
// what its own field may hold: the field's usage lists it among the checks.
TEST_F(DesignCarry, UsageListsTheChoiceListsDrawnFromTheField) {
  std::vector<Rule> rules{Rule{
      rule::OneOf{{}, false, ListFrom{"t_orders", "who", ListWhen{"qty", Value::integer(3)}, std::nullopt, false}}}};
  put("UPDATE _sys_field_meta SET rules = ?2 WHERE table_ident = 't_people' AND field_ident = ?1", "code",
      *rules_to_json(rules));
  struct Case {
    const char* field;
    std::vector<std::string> checks;
  };
  const std::vector<Case> cases = {
      {"who", {"Name (People)", "Code (People)"}},
      {"qty", {"Code (People)"}},
  };
  for (const Case& c : cases) {
    const Answer a = run(t::full_caller, cmd<kinds::field_usage>({"t_orders", c.field}));
    ASSERT_TRUE(a) << c.field;
    EXPECT_EQ(t::data_of<ResponseKind::usage>(*a).checks, c.checks) << c.field;
  }
}

TEST_F(DesignCarry, RenamingAFieldReachesButtonsAndMacros) {
  ASSERT_TRUE(run(t::full_caller, cmd<kinds::rename_field>({"t_people", "salary", "Pay"})));
  auto forms = stored_forms(db());
  ASSERT_TRUE(forms);
  const auto& raise = std::get<item::Button>((*forms)[0].design.items[2]);
  EXPECT_EQ(raise.steps.front().as<step::SetField>()->formula, "Pay + 1");
  auto macros = stored_macros(db(), "t_people");
  ASSERT_TRUE(macros);
  EXPECT_EQ(macros->front().design.steps[0].as<step::SetField>()->formula, "Pay * 2");
  EXPECT_EQ(macros->front().design.steps[1].as<step::ShowMessage>()->formula, "Name & Pay");
  EXPECT_EQ(names_in("SELECT row_filter FROM _sys_permissions WHERE role_id = 3"), std::vector<std::string>{"Pay > 5"});
}

// Every formula a macro step holds follows the rename, a step an older desk's wrapper guards
// included; the wrapper's own test, the note an older desk shows, is left as it was.
TEST_F(DesignCarry, RenamingAFieldReachesEveryStepFormulaAndLeavesTheWrappersNote) {
  ASSERT_TRUE(run(t::full_caller,
                  cmd<kinds::save_variable>({"t_people", std::nullopt, "Bonus", field_type::Integer{}, std::nullopt})));
  auto saved = run(
      t::full_caller,
      cmd<kinds::save_macro>(
          {"t_people",
           Macro{"Every",
                 {run_macro_if("Salary > 1", "Bump"), only_if("Salary > 0"), step::OpenLink{"\"https://x/\" & Salary"},
                  step::FillField{"salary", "Salary + 1"}, set_field("salary", "Salary + Bonus")},
                 {}},
           std::nullopt}));
  ASSERT_TRUE(saved) << command_error_text(saved.error());
  const auto every = [&] {
    auto macros = stored_macros(db(), "t_people");
    EXPECT_TRUE(macros);
    if (macros) {
      for (const auto& m : *macros) {
        if (m.design.name == "Every") return m.design.steps;
      }
    }
    return std::vector<Step>{};
  };
  const std::string note = every().at(4).as<step::OnlyIf>()->when;
  EXPECT_NE(note.find("'Salary'"), std::string::npos) << note;

  ASSERT_TRUE(run(t::full_caller, cmd<kinds::rename_field>({"t_people", "salary", "Pay"})));
  const std::vector<Step> steps = every();
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].as<step::RunMacroIf>()->when, "Pay > 1");
  EXPECT_EQ(steps[0].as<step::RunMacroIf>()->then, "Bump");
  EXPECT_EQ(steps[1].as<step::OnlyIf>()->when, "Pay > 0");
  EXPECT_EQ(steps[2].as<step::OpenLink>()->formula, "\"https://x/\" & Pay");
  EXPECT_EQ(steps[3].as<step::FillField>()->formula, "Pay + 1");
  const auto* wrapper = steps[4].as<step::OnlyIf>();
  ASSERT_TRUE(wrapper != nullptr && wrapper->variable_step);
  EXPECT_EQ(wrapper->when, note);
  EXPECT_EQ(wrapper->variable_step->as<step::SetField>()->formula, "Pay + Bonus");
  EXPECT_EQ(wrapper->variable_step->as<step::SetField>()->field, "salary");
}

TEST_F(DesignCarry, AChangeBrokenAtAnyStatementLeavesDesignsAndDataAsTheyWere) {
  const std::vector<std::pair<std::string, Command>> commands = {
      {"drop_field", cmd<kinds::drop_field>({"t_people", "salary"})},
      {"drop join field", cmd<kinds::drop_field>({"t_people", "code"})},
      {"rename_field", cmd<kinds::rename_field>({"t_people", "salary", "Pay"})},
      {"drop_table", cmd<kinds::drop_table>({"t_orders"})},
      {"retype to text", cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, {}, false})},
      {"retype to number", cmd<kinds::change_field_type>({"t_people", "salary", field_type::Number{}, {}, false})},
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
      if (!hit) {
        EXPECT_TRUE(a) << what;
        break;
      }
      EXPECT_FALSE(a) << what << " at statement " << n;
      EXPECT_EQ(dump(), before) << what << " at statement " << n;
    }
  }
}

// Reports of the people that read the orders through the relationship, beside the fixture's own.
struct ReportsThroughOrders : DesignCarry {
  void SetUp() override {
    DesignCarry::SetUp();
    Report lines{};
    lines.name = "Lines";
    lines.table = "t_people";
    lines.layout = layout::List{
        {ReportColumn{std::nullopt, "name", std::nullopt, 1}, ReportColumn{"Orders", "qty", std::nullopt, 1}},
        std::nullopt,
        {}};
    Report only = lines;
    only.name = "OnlyOrders";
    only.layout = layout::List{{ReportColumn{"Orders", "qty", std::nullopt, 1}}, std::nullopt, {}};
    put("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", "Lines", design_text(lines));
    put("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", "OnlyOrders", design_text(only));
  }
};

TEST_F(ReportsThroughOrders, DroppingATableTakesItsRelationshipsOutOfOtherTablesReports) {
  const Answer a = run(t::full_caller, cmd<kinds::drop_table>({"t_orders"}));
  ASSERT_TRUE(a);
  EXPECT_EQ(names_in("SELECT name FROM _sys_reports ORDER BY name"),
            (std::vector<std::string>{"Lines", "Names", "Pay"}))
      << "a report left with no column goes";
  auto reports = stored_reports(db());
  ASSERT_TRUE(reports);
  for (const auto& report : *reports) {
    if (report.name != "Lines") continue;
    const auto* list = std::get_if<layout::List>(&report.design.layout);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->columns, (std::vector<ReportColumn>{ReportColumn{std::nullopt, "name", std::nullopt, 1}}))
        << "the columns read through the relationship go, the others stay";
  }
}

TEST_F(ReportsThroughOrders, ADropBrokenAtAnyStatementLeavesTheReportsAsTheyWere) {
  for (std::size_t n = 1;; ++n) {
    SetUp();
    const std::string before = dump();
    bool hit = false;
    engine->schema_settings.fault = [&](std::size_t number, std::string_view) {
      if (number == n) hit = true;
      return number == n;
    };
    const Answer a = run(t::full_caller, cmd<kinds::drop_table>({"t_orders"}));
    if (!hit) {
      EXPECT_TRUE(a);
      break;
    }
    EXPECT_FALSE(a) << "at statement " << n;
    EXPECT_EQ(dump(), before) << "at statement " << n;
  }
}

}  // namespace design_carry_test
}  // namespace velk::core::engine
