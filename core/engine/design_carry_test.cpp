// Stored designs carried through field drops, renames and table drops, through the engine on a
// real file: what each design still names afterwards, and a change broken at any statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/engine_fixture.hpp"
#include "core/schema/field_meta_write.hpp"
#include "core/schema/stored_design.hpp"

namespace velk::core {
namespace {

namespace t = velk::core::testing;

template <CommandKind K>
Command cmd(CommandArgsOf<K> args) {
  return Command::make<K>(std::move(args));
}

Step set_field(std::string field, std::string formula) { return step::SetField{std::move(field), std::move(formula)}; }
Step show_message(std::string formula) { return step::ShowMessage{std::move(formula)}; }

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
    put("INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "Rich", design_text(rich));
    put("INSERT INTO _sys_finds (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "Named", design_text(named));
    Form form{"Main", 96, {}, std::nullopt, std::nullopt};
    form.items.push_back(item::Field{.field = "name", .at = {}});
    form.items.push_back(item::Field{.field = "salary", .at = {}});
    form.items.push_back(item::Button{"Raise", {}, {set_field("salary", "Salary + 1")}});
    form.items.push_back(item::Button{"Hello", {}, {show_message("'hi ' & Name")}});
    put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "Main", design_text(form));
    Form orders{"Lines", 96, {}, std::nullopt, std::nullopt};
    orders.items.push_back(item::Related{.relationship = "Orders", .columns = {"salary", "name"}, .at = {},
                                         .sort = SortKey{"salary", false}});
    put("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_orders', ?1, ?2)", "Lines",
        design_text(orders));
    Macro bump{"Bump", {set_field("salary", "Salary * 2"), show_message("Name & [Salary]")}, std::nullopt};
    put("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", "Bump", design_text(bump));
    Query by_salary{"t_people", {"salary"}, {}, std::nullopt, {}};
    Query by_name{"t_people", {"name"}, {}, std::nullopt, {}};
    put("INSERT INTO _sys_queries (name, definition) VALUES (?1, ?2)", "BySalary", design_text(by_salary));
    put("INSERT INTO _sys_queries (name, definition) VALUES (?1, ?2)", "ByName", design_text(by_name));
    Report pay{};
    pay.name = "Pay";
    pay.table = "t_people";
    pay.layout = layout::List{{ReportColumn{std::nullopt, "name", std::nullopt, 1}}, std::nullopt,
                              {Total{"salary", Summary::sum, std::nullopt, std::nullopt}}};
    Report names = pay;
    names.name = "Names";
    names.layout = layout::List{{ReportColumn{std::nullopt, "name", std::nullopt, 1}}, std::nullopt, {}};
    put("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", "Pay", design_text(pay));
    put("INSERT INTO _sys_reports (name, definition) VALUES (?1, ?2)", "Names", design_text(names));
    // Name offers the values of the orders' Who.
    std::vector<Rule> rules{Rule{rule::OneOf{{}, false, ListFrom{"t_orders", "who", std::nullopt, "qty", false}}}};
    put("UPDATE _sys_field_meta SET rules = ?2 WHERE table_ident = 't_people' AND field_ident = ?1", "name",
        *rules_json(rules));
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
          "SELECT name || definition FROM _sys_queries ORDER BY id",
          "SELECT name FROM _sys_relationships ORDER BY id",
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
  const Answer a = run(t::full_caller, cmd<CommandKind::drop_field>({"t_people", "salary"}));
  ASSERT_TRUE(a);
  struct Case {
    const char* what;
    const char* sql;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a find on the field goes; one through a relationship stays", "SELECT name FROM _sys_finds ORDER BY name",
       {"Named"}},
      {"a report totalling the field goes", "SELECT name FROM _sys_reports ORDER BY name", {"Names"}},
      {"a worksheet grouping by the field goes", "SELECT name FROM _sys_queries ORDER BY name", {"ByName"}},
      {"a row filter reading the field lets nothing through; another is kept",
       "SELECT coalesce(row_filter, '-') FROM _sys_permissions ORDER BY role_id", {"false", "name <> 'Bob'"}},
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

TEST_F(DesignCarry, DroppingAJoinFieldDeletesTheRelationship) {
  ASSERT_TRUE(run(t::full_caller, cmd<CommandKind::drop_field>({"t_people", "code"})));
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
      {"dropping the list's order field keeps the list, unordered", cmd<CommandKind::drop_field>({"t_orders", "qty"}),
       *rules_json({Rule{rule::OneOf{{}, false, ListFrom{"t_orders", "who", std::nullopt, std::nullopt, false}}}})},
      {"dropping the list's table removes the rule", cmd<CommandKind::drop_table>({"t_orders"}), "NULL"},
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

TEST_F(DesignCarry, RenamingAFieldReachesButtonsAndMacros) {
  ASSERT_TRUE(run(t::full_caller, cmd<CommandKind::rename_field>({"t_people", "salary", "Pay"})));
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

TEST_F(DesignCarry, AChangeBrokenAtAnyStatementLeavesDesignsAndDataAsTheyWere) {
  const std::vector<std::pair<std::string, Command>> commands = {
      {"drop_field", cmd<CommandKind::drop_field>({"t_people", "salary"})},
      {"drop join field", cmd<CommandKind::drop_field>({"t_people", "code"})},
      {"rename_field", cmd<CommandKind::rename_field>({"t_people", "salary", "Pay"})},
      {"drop_table", cmd<CommandKind::drop_table>({"t_orders"})},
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

}  // namespace
}  // namespace velk::core
