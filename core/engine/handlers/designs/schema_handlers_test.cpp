// The table and field definition commands through the engine, on a real file: refusals with
// their messages, the stored definition answered, notices, and a change broken at any statement.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/db/system_tables/meta.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/engine/commits/new_table_checks.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::engine {
namespace schema_handlers_test {

using testing::data_of;
using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;

template <CommandKind K>
Command cmd(CommandArgsOf<K> args) {
  return Command::make<K>(std::move(args));
}

NewField new_field(std::string name, FieldType type = field_type::Text{}) {
  NewField f;
  f.display_name = std::move(name);
  f.field_type = std::move(type);
  return f;
}

const TableDef& table_of(const Answer& a) { return data_of<ResponseKind::table>(a.value()); }

const FieldDef* field_of(const Answer& a, std::string_view ident) { return field_by_ident(table_of(a), ident); }

// The English text of a failed answer.
std::string message(const Answer& a) {
  if (a) return "";
  return std::visit(
      [](const auto& e) -> std::string {
        if constexpr (requires { e.message; }) {
          return e.message;
        } else if constexpr (requires { e.what; }) {
          return e.what;
        } else {
          return "";
        }
      },
      a.error().kind);
}

// A table of the people's orders by their code, holding the given (code, quantity) rows, and the
// relationship 'Orders' from the people to it.
std::string orders_of_people(std::string_view rows) {
  return "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
         "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, who TEXT, qty INTEGER);"
         "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_orders', 'Orders');"
         "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
         " ('t_orders', 'who', 'Who', 'text', '{\"kind\":\"text\"}', 1),"
         " ('t_orders', 'qty', 'Qty', 'integer', '{\"kind\":\"integer\"}', 2);"
         "INSERT INTO t_orders (who, qty) VALUES " +
         std::string(rows) +
         ";"
         "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Orders', 't_people', 't_orders');"
         "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (1, 0, 'code', 'who')";
}

// Ann ('a') has 3 and 4, Bob ('b') has 5.
constexpr std::string_view orders_of_both = "('a', 3), ('a', 4), ('b', 5)";

struct SchemaCommands : EngineFixture {
  Answer as_admin(const Command& c) { return run(t::full_caller, c); }

  std::string param(const Answer& a, const std::string& name) {
    const Said* said = error_said(a.error());
    if (said == nullptr) return "";
    auto it = said->params.find(name);
    return it == said->params.end() ? std::string() : it->second;
  }

  // Everything a change could touch: the file's schema, the rows of every table, the settings.
  std::string dump() {
    const Connection& db = engine->database.connection;
    std::string out;
    std::vector<std::string> tables;
    auto stmt = db.prepare("SELECT name, type, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
    while (*stmt->step()) {
      out += stmt->column_text(0) + "|" + stmt->column_optional_text(2).value_or("") + "\n";
      if (stmt->column_text(1) == "table") tables.push_back(stmt->column_text(0));
    }
    for (const std::string& table : tables) {
      auto rows = db.prepare("SELECT * FROM " + quote_for_test(table) + " ORDER BY 1");
      while (rows && *rows->step()) {
        for (int i = 0; i < rows->column_count(); ++i) out += rows->column_optional_text(i).value_or("~") + ",";
        out += "\n";
      }
    }
    out += "fk=" + std::to_string(db.first_int64("PRAGMA foreign_keys").value().value_or(-1));
    return out;
  }

  static std::string quote_for_test(const std::string& name) { return "\"" + name + "\""; }

  void expect_sound() {
    const Connection& db = engine->database.connection;
    EXPECT_EQ(db.first_text("PRAGMA integrity_check").value(), std::optional<std::string>("ok"));
    EXPECT_EQ(db.first_int64("SELECT count(*) FROM pragma_foreign_key_check()").value(),
              std::optional<std::int64_t>(0));
  }
};

TEST_F(SchemaCommands, CreateTableRefusesBadNamesBeforeWritingAnything) {
  struct Case {
    const char* what;
    CreateTableArgs args;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"no fields, blank name too", {"  ", {}}, "schema.tableNeedsField"},
      {"a blank name", {" \t ", {new_field("A")}}, "schema.tableNeedsName"},
      {"a taken name in other case", {"people ", {new_field("A")}}, "schema.tableTaken"},
      {"a blank field name", {"Books", {new_field("  ")}}, "schema.fieldNeedsName"},
      {"two fields of one name", {"Books", {new_field("Name"), new_field(" name")}}, "schema.fieldTwice"},
      {"a currency without a symbol",
       {"Books", {new_field("Price", field_type::Decimal{2, Currency{" ", false, 2, false}})}},
       "currency.noSymbol"},
  };
  const std::string before = dump();
  for (const Case& c : cases) {
    const Answer a = as_admin(cmd<kinds::create_table>(c.args));
    ASSERT_FALSE(a) << c.what;
    EXPECT_EQ(said_key(a), c.key) << c.what;
  }
  EXPECT_EQ(param(as_admin(cmd<kinds::create_table>({"Books", {new_field("Name"), new_field("name ")}})), "field"),
            "name");
  EXPECT_EQ(dump(), before);
}

TEST_F(SchemaCommands, CreateTableMakesIdentsOnceAndAnswersTheStoredDefinition) {
  const std::uint64_t shape = engine->shape_seq;
  NewField counted = new_field("Ref.");
  counted.default_value = field_default::Expression{" numbered from C0001, counting up by 1 (set in Velkora 1.7.4) "};
  const Answer made = as_admin(
      cmd<kinds::create_table>({" Order list ", {new_field("Title"), new_field("Title!"), counted, new_field("?")}}));
  ASSERT_TRUE(made) << message(made);
  const TableDef& def = table_of(made);
  EXPECT_EQ(def.ident, "order_list");
  EXPECT_EQ(def.display_name, "Order list");
  ASSERT_EQ(def.fields.size(), 4u);
  EXPECT_EQ(def.fields[0].ident, "title");
  EXPECT_EQ(def.fields[1].ident, "title_2");
  EXPECT_EQ(def.fields[2].ident, "ref");
  EXPECT_FALSE(def.fields[2].default_value) << "an older version's counter description is no default";
  EXPECT_EQ(def.fields[3].ident, "field");
  EXPECT_EQ(def.fields[3].display_order, 3);
  EXPECT_GT(engine->shape_seq, shape) << "schema_changed published";

  // A dropped table's ident is never given out again.
  ASSERT_TRUE(as_admin(cmd<kinds::drop_table>({"order_list"})));
  const Answer again = as_admin(cmd<kinds::drop_table>({"order_list"}));
  ASSERT_FALSE(again);
  EXPECT_EQ(said_key(again), "schema.noSuchTable");
  const Answer remade = as_admin(cmd<kinds::create_table>({"Order list", {new_field("Title")}}));
  ASSERT_TRUE(remade);
  EXPECT_EQ(table_of(remade).ident, "order_list_2");
  // An SQL keyword is no ident.
  const Answer keyword = as_admin(cmd<kinds::create_table>({"Select", {new_field("Where")}}));
  ASSERT_TRUE(keyword);
  EXPECT_EQ(table_of(keyword).ident, "select_");
  EXPECT_EQ(table_of(keyword).fields[0].ident, "where_");
}

TEST_F(SchemaCommands, AddFieldChecksTheNameAndNumbersTheNewField) {
  struct Case {
    const char* what;
    NewField field;
    const char* key;
  };
  NewField required = new_field("Phone");
  required.required = true;
  NewField worked_out = new_field("Twice", field_type::Integer{});
  worked_out.formula = "[Salary] * 2";
  worked_out.required = true;
  const std::vector<Case> cases = {
      {"blank", new_field("   "), "schema.fieldNeedsName"},
      {"taken in other case", new_field(" name"), "schema.fieldTaken"},
      {"required on a table with records", required, "schema.requiredNeedsValue"},
      {"a required worked-out field", worked_out, "schema.formulaRequired"},
  };
  const std::string before = dump();
  for (const Case& c : cases) {
    const Answer a = as_admin(cmd<kinds::add_field>({"t_people", c.field}));
    ASSERT_FALSE(a) << c.what;
    EXPECT_EQ(said_key(a), c.key) << c.what;
  }
  EXPECT_EQ(dump(), before);

  NewField phone = new_field("Phone");
  phone.unique = false;
  phone.default_value = field_default::Value{Value::text("none")};
  const Answer added = as_admin(cmd<kinds::add_field>({"t_people", phone}));
  ASSERT_TRUE(added) << message(added);
  const FieldDef* f = field_of(added, "phone");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->display_order, 4) << "one more than the largest order (1, 2, 3)";
  // Added in place, the records already there read the plain starting value.
  const Connection& db = engine->database.connection;
  EXPECT_EQ(db.first_int64("SELECT count(phone) FROM t_people").value(), std::optional<std::int64_t>(2));
  ASSERT_TRUE(db.run("INSERT INTO t_people (name) VALUES ('Cy')"));
  EXPECT_EQ(db.first_text("SELECT phone FROM t_people WHERE name = 'Cy'").value(), std::optional<std::string>("none"));

  // A dropped field's ident is not given again while the history names it.
  ASSERT_TRUE(
      db.exec("INSERT INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", kind) "
              "VALUES ('t_people', 1, 'phone', '2024-01-01 00:00:00', 'Ann', 'changed')"));
  ASSERT_TRUE(as_admin(cmd<kinds::drop_field>({"t_people", "phone"})));
  const Answer back = as_admin(cmd<kinds::add_field>({"t_people", new_field("Phone")}));
  ASSERT_TRUE(back);
  EXPECT_NE(field_of(back, "phone_2"), nullptr);
}

TEST_F(SchemaCommands, UniqueAndRequiredAreRefusedWhileRecordsBreakThem) {
  const Connection& db = engine->database.connection;
  ASSERT_TRUE(db.exec("INSERT INTO t_people (name, salary) VALUES ('Cy', 10), ('Di', 20), ('Ed', NULL)"));
  const Answer repeats = as_admin(cmd<kinds::set_field_unique>({"t_people", "salary"}));
  ASSERT_FALSE(repeats);
  EXPECT_EQ(said_key(repeats), "unique.repeats");
  EXPECT_TRUE(std::holds_alternative<command_error::Conflict>(repeats.error().kind));
  EXPECT_EQ(param(repeats, "count"), "2");
  EXPECT_EQ(param(repeats, "values.1"), "'10' on 2 records");
  EXPECT_EQ(message(repeats),
            "2 values of Salary are each on more than one record in 'People' — '10' on 2 records, '20' on 2 records. "
            "Sort those out first, and then nothing can add another.");

  const Answer empty = as_admin(cmd<kinds::set_field_required>({"t_people", "salary", true}));
  ASSERT_FALSE(empty);
  EXPECT_EQ(said_key(empty), "required.empty");
  EXPECT_EQ(message(empty),
            "'Salary' can't be required: 1 record in 'People' holds nothing there — record 5. Fill it in first, and "
            "then it can be.");

  ASSERT_TRUE(db.run("DELETE FROM t_people WHERE \"_id\" > 2"));
  const Answer unique = as_admin(cmd<kinds::set_field_unique>({"t_people", "salary"}));
  ASSERT_TRUE(unique) << message(unique);
  EXPECT_TRUE(field_of(unique, "salary")->unique);
  const Answer required = as_admin(cmd<kinds::set_field_required>({"t_people", "salary", true}));
  ASSERT_TRUE(required) << message(required);
  EXPECT_TRUE(field_of(required, "salary")->required);
  EXPECT_TRUE(field_of(required, "salary")->unique) << "the rebuild keeps the unique index";
  const Answer cleared = as_admin(cmd<kinds::clear_field_unique>({"t_people", "salary"}));
  ASSERT_TRUE(cleared) << message(cleared);
  EXPECT_FALSE(field_of(cleared, "salary")->unique);
  // code carries UNIQUE in its column: clearing it takes a rebuild.
  const Answer column = as_admin(cmd<kinds::clear_field_unique>({"t_people", "code"}));
  ASSERT_TRUE(column) << message(column);
  EXPECT_FALSE(field_of(column, "code")->unique);
  EXPECT_EQ(db.first_int64("SELECT count(*) FROM t_people").value(), std::optional<std::int64_t>(2));
  expect_sound();
}

TEST_F(SchemaCommands, UniqueIndexNamesThatWouldCollideGetASuffix) {
  // Table a_b with field c and table a with field b_c would both name idx_a_b_c_unique.
  ASSERT_TRUE(as_admin(cmd<kinds::create_table>({"A b", {new_field("C")}})));
  ASSERT_TRUE(as_admin(cmd<kinds::create_table>({"A", {new_field("B c")}})));
  const Answer first = as_admin(cmd<kinds::set_field_unique>({"a_b", "c"}));
  ASSERT_TRUE(first) << message(first);
  const Answer second = as_admin(cmd<kinds::set_field_unique>({"a", "b_c"}));
  ASSERT_TRUE(second) << message(second);
  EXPECT_TRUE(field_of(first, "c")->unique);
  EXPECT_TRUE(field_of(second, "b_c")->unique);
  const Connection& db = engine->database.connection;
  EXPECT_EQ(db.first_text("SELECT tbl_name FROM sqlite_schema WHERE name = 'idx_a_b_c_unique'").value(),
            std::optional<std::string>("a_b"));
  EXPECT_EQ(db.first_text("SELECT tbl_name FROM sqlite_schema WHERE name = 'idx_a_b_c_unique_2'").value(),
            std::optional<std::string>("a"));
}

TEST_F(SchemaCommands, RulesAreCheckedAgainstTheRecordsAndKeptByTheFile) {
  const Answer tight = as_admin(
      cmd<kinds::set_field_rules>({"t_people", "salary", {rule::Between{Value::integer(0), Value::integer(15)}}}));
  ASSERT_FALSE(tight);
  EXPECT_EQ(said_key(tight), "rules.broken");
  EXPECT_EQ(message(tight),
            "1 record(s) in 'People' already break that rule: 'Salary' has to be between 0 and 15. Sort those out "
            "first, and then the file can hold it.");
  EXPECT_EQ(param(tight, "ruleKey"), "rule.between");

  const Answer nine = as_admin(cmd<kinds::set_field_rules>(
      {"t_people", "salary", std::vector<Rule>(9, rule::Between{Value::integer(0), std::nullopt})}));
  EXPECT_EQ(said_key(nine), "rules.tooMany");
  EXPECT_EQ(param(nine, "count"), "9");

  rule::OneOf several;
  several.values = {Value::integer(1)};
  several.several = true;
  const Answer not_text = as_admin(cmd<kinds::set_field_rules>({"t_people", "salary", {several}}));
  EXPECT_EQ(said_key(not_text), "rules.severalNotText");
  EXPECT_EQ(param(not_text, "holds"), "whole numbers");

  const Answer ok = as_admin(
      cmd<kinds::set_field_rules>({"t_people", "salary", {rule::Between{Value::integer(0), Value::integer(100)}}}));
  ASSERT_TRUE(ok) << message(ok);
  EXPECT_EQ(field_of(ok, "salary")->rules.size(), 1u);
  const Connection& db = engine->database.connection;
  EXPECT_FALSE(db.run("UPDATE t_people SET salary = 500 WHERE \"_id\" = 1")) << "the file keeps the rule";
  const Answer none = as_admin(cmd<kinds::set_field_rules>({"t_people", "salary", {}}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(field_of(none, "salary")->rules.empty());
  EXPECT_EQ(db.first_int64("SELECT rules IS NULL FROM _sys_field_meta WHERE field_ident = 'salary'").value(),
            std::optional<std::int64_t>(1));
  EXPECT_TRUE(db.run("UPDATE t_people SET salary = 500 WHERE \"_id\" = 1"));
}

TEST_F(SchemaCommands, AStartingValueMustBeOnAListKeptWithOnlyTheseValues) {
  ASSERT_TRUE(engine->database.connection.exec(
      "CREATE TABLE t_names (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
      "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, label TEXT);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_names', 'Names');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
      " ('t_names', 'label', 'Label', 'text', '{\"kind\":\"text\"}', 1);"
      "INSERT INTO t_names (label) VALUES ('Ann'), ('Bob'), ('Cyan');"));
  const auto list = [](bool only, bool several = false) {
    rule::OneOf one_of;
    one_of.several = several;
    one_of.from = ListFrom{"t_names", "label", std::nullopt, std::nullopt, only};
    return std::vector<Rule>{one_of};
  };
  const auto start_with = [&](std::string text) {
    return as_admin(
        cmd<kinds::set_field_default>({"t_people", "name", field_default::Value{Value::text(std::move(text))}, {}}));
  };
  ASSERT_TRUE(as_admin(cmd<kinds::set_field_rules>({"t_people", "name", list(true)})));

  EXPECT_TRUE(start_with("CYAN")) << "a text is on the list through its fold key";
  const Answer off = start_with("Dora");
  ASSERT_FALSE(off);
  EXPECT_EQ(said_key(off), "default.offTableList");
  EXPECT_EQ(message(off),
            "New records would start out with 'Dora' in 'Name', which is not on its list kept in 'Names'. Choose a "
            "starting value from the list, or add 'Dora' to 'Names' first.");
  EXPECT_EQ(param(off, "list"), "Names");
  EXPECT_EQ(param(off, "value"), "Dora");
  EXPECT_EQ(said_key(start_with("Ann\nDora")), "default.offTableList") << "one value: the text is looked up whole";

  // With Only these values unticked any starting value stands, and ticking it again checks it.
  ASSERT_TRUE(as_admin(cmd<kinds::set_field_rules>({"t_people", "name", list(false)})));
  ASSERT_TRUE(start_with("Dora"));
  const Answer ticked = as_admin(cmd<kinds::set_field_rules>({"t_people", "name", list(true)}));
  EXPECT_EQ(said_key(ticked), "default.offTableList");

  // Several values: each line is looked up, blank lines and spaces round a line count for nothing.
  ASSERT_TRUE(start_with("Ann"));
  ASSERT_TRUE(as_admin(cmd<kinds::set_field_rules>({"t_people", "name", list(true, true)})));
  EXPECT_TRUE(start_with("Ann\n\n  bob "));
  EXPECT_EQ(param(start_with("Ann\n  Dora \nBob"), "value"), "Dora");

  // A list whose table is gone cannot be read, and the starting value stands.
  ASSERT_TRUE(
      engine->database.connection.exec("DROP TABLE t_names; DELETE FROM _sys_field_meta WHERE table_ident = 't_names';"
                                       "DELETE FROM _sys_table_meta WHERE table_ident = 't_names';"));
  EXPECT_TRUE(start_with("Dora"));
}

TEST_F(SchemaCommands, UniqueTogetherRulesAreIndexesFoundByTheirColumns) {
  const Connection& db = engine->database.connection;
  ASSERT_TRUE(db.exec("INSERT INTO t_people (name, salary) VALUES ('Ann', NULL), ('Ann', NULL)"));
  const Answer clash = as_admin(cmd<kinds::add_unique_together>({"t_people", {"name", "salary"}}));
  ASSERT_FALSE(clash);
  EXPECT_EQ(said_key(clash), "unique.recordsClash");
  EXPECT_EQ(message(clash),
            "more than one record in 'People' already has Name 'Ann', Salary empty. Sort those out first, and then "
            "nothing can add another.");
  EXPECT_EQ(said_key(as_admin(cmd<kinds::add_unique_together>({"t_people", {"name"}}))), "unique.needsTwo");
  EXPECT_EQ(said_key(as_admin(cmd<kinds::add_unique_together>({"t_people", {"name", "_id"}}))), "schema.noSuchField");
  EXPECT_EQ(said_key(as_admin(cmd<kinds::add_unique_together>({"t_people", {"name", "name"}}))), "unique.fieldTwice");

  ASSERT_TRUE(db.run("DELETE FROM t_people WHERE \"_id\" > 2"));
  const Answer added = as_admin(cmd<kinds::add_unique_together>({"t_people", {"name", "salary"}}));
  ASSERT_TRUE(added) << message(added);
  EXPECT_EQ(table_of(added).unique_together, (std::vector<std::vector<Identifier>>{{"name", "salary"}}));
  EXPECT_EQ(said_key(as_admin(cmd<kinds::add_unique_together>({"t_people", {"salary", "name"}}))), "unique.alreadyHas");
  // An index made by hand under another name is found by its columns.
  ASSERT_TRUE(db.run("CREATE UNIQUE INDEX by_hand ON t_people (salary, code)"));
  const Answer dropped = as_admin(cmd<kinds::drop_unique_together>({"t_people", {"code", "salary"}}));
  ASSERT_TRUE(dropped) << message(dropped);
  EXPECT_EQ(table_of(dropped).unique_together.size(), 1u);
  EXPECT_EQ(said_key(as_admin(cmd<kinds::drop_unique_together>({"t_people", {"code", "salary"}}))),
            "unique.noSuchRule");
}

TEST_F(SchemaCommands, DefaultsCountersAndDisplaySettings) {
  const Connection& db = engine->database.connection;
  const Answer seven =
      as_admin(cmd<kinds::set_field_default>({"t_people", "salary", field_default::Value{Value::integer(7)}, {}}));
  ASSERT_TRUE(seven) << message(seven);
  EXPECT_EQ(field_of(seven, "salary")->default_value, (FieldDefault{field_default::Value{Value::integer(7)}}));
  // A request's expression never becomes DDL: only the column's own text is taken back.
  const Answer injected = as_admin(cmd<kinds::set_field_default>(
      {"t_people", "salary", field_default::Expression{"0); DROP TABLE t_people; --"}, {}}));
  EXPECT_FALSE(injected);
  EXPECT_TRUE(table_exists(db, "t_people").value());
  const Answer today = as_admin(cmd<kinds::set_field_default>({"t_people", "salary", field_default::Today{}, {}}));
  ASSERT_FALSE(today);
  EXPECT_EQ(message(today), "'Salary' holds whole numbers, so it cannot start out as today's date.");

  // A counter makes the field unique and takes its starting value away; its digits go on a number.
  const Answer counted = as_admin(cmd<kinds::set_field_default>(
      {"t_people", "salary", field_default::Value{Value::integer(1)}, Counter{100, 5, "", 6, std::nullopt}}));
  ASSERT_TRUE(counted) << message(counted);
  const FieldDef* salary = field_of(counted, "salary");
  EXPECT_TRUE(salary->unique);
  EXPECT_FALSE(salary->default_value);
  ASSERT_TRUE(salary->counts);
  EXPECT_EQ(salary->counts->digits, 0);
  EXPECT_EQ(salary->counts->next, std::optional<std::int64_t>(100));
  EXPECT_EQ(said_key(as_admin(cmd<kinds::clear_field_unique>({"t_people", "salary"}))), "counter.keepUnique");
  const Answer plain = as_admin(cmd<kinds::set_field_default>({"t_people", "salary", std::nullopt, {}}));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(field_of(plain, "salary")->counts);
  EXPECT_TRUE(field_of(plain, "salary")->unique) << "taking the counter away leaves the field unique";

  EXPECT_EQ(said_key(as_admin(cmd<kinds::set_field_shown>({"t_people", "name", Shown{false}}))),
            "shown.separatorNotNumber");
  const Answer shown = as_admin(cmd<kinds::set_field_shown>({"t_people", "salary", Shown{false}}));
  ASSERT_TRUE(shown);
  EXPECT_FALSE(field_of(shown, "salary")->shown.separator);

  const Answer twice = as_admin(cmd<kinds::reorder_fields>({"t_people", {"code", "code", "name"}}));
  EXPECT_EQ(said_key(twice), "reorder.twice");
  EXPECT_EQ(said_key(as_admin(cmd<kinds::reorder_fields>({"t_people", {"code", "name"}}))), "reorder.everyField");
  const Answer order = as_admin(cmd<kinds::reorder_fields>({"t_people", {"code", "name", "salary"}}));
  ASSERT_TRUE(order);
  EXPECT_EQ(table_of(order).fields.front().ident, "code");

  const Answer folder = as_admin(cmd<kinds::set_table_folder>({"t_people", std::string("  ")}));
  ASSERT_TRUE(folder);
  EXPECT_EQ(db.first_text("SELECT folder FROM _sys_table_meta WHERE table_ident = 't_people'").value(),
            std::optional<std::string>());
  EXPECT_EQ(said_key(as_admin(cmd<kinds::set_table_folder>({"nope", std::string("X")}))), "schema.noSuchTable");
}

TEST_F(SchemaCommands, RenamesCheckNamesAndRewriteTheFormulasThatNameTheField) {
  ASSERT_TRUE(as_admin(cmd<kinds::create_table>({"Staff", {new_field("X")}})));
  EXPECT_EQ(said_key(as_admin(cmd<kinds::rename_table>({"t_people", " staff"}))), "schema.tableTaken");
  const Answer same = as_admin(cmd<kinds::rename_table>({"t_people", "People"}));
  ASSERT_TRUE(same);
  const Answer renamed = as_admin(cmd<kinds::rename_table>({"t_people", " Folk "}));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(table_of(renamed).display_name, "Folk");

  ASSERT_TRUE(as_admin(cmd<kinds::add_field>({"t_people", new_field("Phone number")})));
  EXPECT_EQ(said_key(as_admin(cmd<kinds::rename_field>({"t_people", "name", "PHONE_NUMBER"}))), "rename.storageName");
  EXPECT_EQ(said_key(as_admin(cmd<kinds::rename_field>({"t_people", "name", "code "}))), "schema.fieldTaken");
  EXPECT_EQ(said_key(as_admin(cmd<kinds::rename_field>({"t_people", "name", "  "}))), "schema.fieldNeedsName");

  // The formula language rewrites formulas; here a stand-in swaps the bracketed name.
  engine->schema_settings.rename = [](const TableDef& scope, std::string_view formula, std::string_view field,
                                      std::string_view new_name) -> velk::Expected<std::string, CoreError> {
    std::string out(formula);
    const std::string from = "[" + field_by_ident(scope, field)->display_name + "]";
    for (auto at = out.find(from); at != std::string::npos; at = out.find(from)) {
      out.replace(at, from.size(), "[" + std::string(new_name) + "]");
    }
    return out;
  };
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO _sys_styles (name, definition) VALUES ('Red', '{\"name\":\"Red\",\"size_pt\":12}')"));
  ASSERT_TRUE(as_admin(cmd<kinds::set_field_formatting>({"t_people", "code", {Highlight{"[Salary] > 10", "Red"}}})));
  const Connection& db = engine->database.connection;
  // Only the grants on the field's own table are rewritten.
  ASSERT_TRUE(db.run("UPDATE _sys_permissions SET row_filter = '[Salary] < 100' WHERE role_id = 4"));
  const Answer pay = as_admin(cmd<kinds::rename_field>({"t_people", "salary", " Pay "}));
  ASSERT_TRUE(pay) << message(pay);
  EXPECT_EQ(
      db.first_text("SELECT row_filter FROM _sys_permissions WHERE role_id = 4 AND table_ident = 't_people'").value(),
      std::optional<std::string>("[Pay] < 100"));
  EXPECT_EQ(
      db.first_text("SELECT row_filter FROM _sys_permissions WHERE role_id = 4 AND table_ident = 'staff'").value(),
      std::optional<std::string>("[Salary] < 100"));
  EXPECT_EQ(field_of(pay, "salary")->display_name, "Pay");
  ASSERT_EQ(field_of(pay, "code")->formatting.size(), 1u);
  EXPECT_EQ(field_of(pay, "code")->formatting[0].when, "[Pay] > 10");
  // A change of case alone is a rename too.
  const Answer cased = as_admin(cmd<kinds::rename_field>({"t_people", "salary", "PAY"}));
  ASSERT_TRUE(cased);
  EXPECT_EQ(field_of(cased, "salary")->display_name, "PAY");
}

TEST_F(SchemaCommands, TypeChangesConvertTheRecordsAndDropsRemoveWhatGoes) {
  const Answer checked = as_admin(cmd<kinds::check_field_type>({"t_people", "name", field_type::Integer{}, {}, false}));
  ASSERT_TRUE(checked);
  const TypeChange& plan = data_of<ResponseKind::conversion>(*checked);
  EXPECT_EQ(plan.lost, 2u);
  EXPECT_TRUE(plan.blocked) << "a required field cannot lose values";
  EXPECT_EQ(plan.blocked_said->key, "change.requiredLoses");
  const Answer refused =
      as_admin(cmd<kinds::change_field_type>({"t_people", "name", field_type::Integer{}, {}, false}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(said_key(refused), "change.requiredLoses");

  const Answer euros = as_admin(cmd<kinds::change_field_type>(
      {"t_people", "salary", field_type::Decimal{2, Currency{" € ", false, 2, false}}, {}, false}));
  ASSERT_TRUE(euros) << message(euros);
  EXPECT_EQ(data_of<ResponseKind::conversion>(*euros).kept, 2u);
  const Connection& db = engine->database.connection;
  EXPECT_EQ(db.first_int64("SELECT salary FROM t_people WHERE \"_id\" = 2").value(), std::optional<std::int64_t>(2000));
  const Answer described = as_admin(Command::make<kinds::describe_table>({"t_people"}));
  const auto* decimal = std::get_if<field_type::Decimal>(&field_by_ident(table_of(described), "salary")->field_type);
  ASSERT_NE(decimal, nullptr);
  EXPECT_EQ(decimal->currency->symbol, "€") << "the symbol is stored trimmed";
  EXPECT_EQ(said_key(as_admin(cmd<kinds::check_field_type>(
                {"t_people", "salary", field_type::Decimal{2, Currency{"1$", false, 2, false}}, {}, false}))),
            "currency.symbolReadsAsNumber");

  const Answer usage = as_admin(cmd<kinds::field_usage>({"t_people", "salary"}));
  ASSERT_TRUE(usage);
  EXPECT_TRUE(data_of<ResponseKind::usage>(*usage).relationships.empty());

  EXPECT_EQ(said_key(as_admin(cmd<kinds::drop_field>({"t_people", "nothing"}))), "schema.noSuchField");
  const Answer dropped = as_admin(cmd<kinds::drop_field>({"t_people", "salary"}));
  ASSERT_TRUE(dropped);
  EXPECT_EQ(field_of(dropped, "salary"), nullptr);
  EXPECT_EQ(db.first_text("SELECT name FROM t_people WHERE \"_id\" = 2").value(), std::optional<std::string>("Bob"));
  expect_sound();
}

// A field made worked out by a formula and back: the findings that block it, the records it
// changes, and the values it keeps.
TEST_F(SchemaCommands, AFieldBecomesWorkedOutAndTypedInAgain) {
  struct Case {
    const char* field;
    const char* formula;
    const char* blocked;  // the finding's key, "" when the plan is ready
  };
  const std::vector<Case> cases = {
      {"salary", "Salary * 2", "change.readsItself"},
      {"salary", "  7  ", ""},
      {"code", "Name", ""},
  };
  for (const Case& c : cases) {
    const Answer a =
        as_admin(cmd<kinds::check_field_type>({"t_people", c.field, field_type::Text{}, c.formula, false}));
    ASSERT_TRUE(a) << c.formula << ": " << message(a);
    const TypeChange& plan = data_of<ResponseKind::conversion>(*a);
    EXPECT_EQ(plan.blocked_said ? plan.blocked_said->key : "", c.blocked) << c.formula;
    if (!plan.blocked) {
      EXPECT_EQ(plan.differ, 2u) << c.formula;
    }
  }
  EXPECT_FALSE(as_admin(cmd<kinds::check_field_type>({"t_people", "salary", field_type::Text{}, "Nope + 1", false})))
      << "a formula that does not compile is an error";

  const Answer made = as_admin(cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, "7", false}));
  ASSERT_TRUE(made) << message(made);
  const Connection& db = engine->database.connection;
  EXPECT_EQ(db.first_int64("SELECT salary FROM t_people WHERE \"_id\" = 1").value(), std::optional<std::int64_t>(7));
  EXPECT_EQ(db.first_int64("SELECT \"_version\" FROM t_people WHERE \"_id\" = 1").value(),
            std::optional<std::int64_t>(1));
  const Answer again = as_admin(cmd<kinds::check_field_type>({"t_people", "salary", field_type::Text{}, "7", false}));
  ASSERT_TRUE(again);
  EXPECT_FALSE(data_of<ResponseKind::conversion>(*again).blocked);
  EXPECT_EQ(data_of<ResponseKind::conversion>(*again).differ, 0u) << "the same formula changes nothing";
  EXPECT_EQ(said_key(as_admin(cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, {}, false}))),
            "change.formula");
  const Answer kept = as_admin(cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, {}, true}));
  ASSERT_TRUE(kept) << message(kept);
  EXPECT_EQ(db.first_text("SELECT salary FROM t_people WHERE \"_id\" = 2").value(), std::optional<std::string>("7"));
  const Answer described = as_admin(Command::make<kinds::describe_table>({"t_people"}));
  EXPECT_FALSE(field_by_ident(table_of(described), "salary")->calculated);
  expect_sound();
}

// The records a retype empties and the records a new formula works out anew get a new version,
// the changer's stamp and a history entry holding the value before and after, as an edit would.
TEST_F(SchemaCommands, RecordsAChangeRewritesAreStampedAndRememberedAsTheCallerChangedThem) {
  struct Case {
    const char* what;
    Command command;
    const char* field;
    std::vector<std::pair<std::string, std::optional<std::string>>> history;  // old, new per record
  };
  const std::vector<Case> cases = {
      {"a retype losing the values",
       cmd<kinds::change_field_type>({"t_people", "code", field_type::Integer{}, {}, false}),
       "code",
       {{R"({"type":"text","value":"a"})", std::nullopt}, {R"({"type":"text","value":"b"})", std::nullopt}}},
      {"a formula replacing stored values",
       cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, "Name", false}),
       "salary",
       {{R"({"type":"integer","value":10})", R"({"type":"text","value":"Ann"})"},
        {R"({"type":"integer","value":20})", R"({"type":"text","value":"Bob"})"}}},
  };
  for (const Case& c : cases) {
    SetUp();
    const Connection& db = engine->database.connection;
    const Answer a = run(t::admin_caller, c.command);
    ASSERT_TRUE(a) << c.what << ": " << message(a);
    auto rows = db.prepare(
        "SELECT h.row_id, h.field_ident, h.\"by\", h.by_user_id, h.old, h.new, h.kind, p.\"_version\", p.\"_updated_by\" "
        "FROM _sys_history h JOIN t_people p ON p.\"_id\" = h.row_id ORDER BY h.row_id");
    ASSERT_TRUE(rows);
    std::size_t n = 0;
    while (*rows->step()) {
      ASSERT_LT(n, c.history.size()) << c.what;
      EXPECT_EQ(rows->column_int64(0), static_cast<std::int64_t>(n + 1)) << c.what;
      EXPECT_EQ(rows->column_text(1), c.field) << c.what;
      EXPECT_EQ(rows->column_text(2), "Ada Admin") << c.what;
      EXPECT_EQ(rows->column_int64(3), 10) << c.what;
      EXPECT_EQ(rows->column_optional_text(4), std::optional<std::string>(c.history[n].first)) << c.what;
      EXPECT_EQ(rows->column_optional_text(5), c.history[n].second) << c.what;
      EXPECT_EQ(rows->column_text(6), "changed") << c.what;
      EXPECT_EQ(rows->column_int64(7), 1) << c.what << ": one new version";
      EXPECT_EQ(rows->column_optional_text(8), std::optional<std::string>("Ada Admin")) << c.what;
      ++n;
    }
    EXPECT_EQ(n, c.history.size()) << c.what;
    expect_sound();
  }
}

// A formula summarising related records adds no column (SQLite takes no subquery in a generated
// column): the field is its catalog row, worked out by the view; it can be neither required nor unique.
TEST_F(SchemaCommands, ASummaryFieldIsAddedAsItsCatalogRowAlone) {
  struct Case {
    const char* what;
    bool required;
    bool unique;
    const char* refused;  // "" when added
  };
  const std::vector<Case> cases = {
      {"a plain summary", false, false, ""},
      {"a required summary", true, false, "schema.summaryRequired"},
      {"a unique summary", false, true, "schema.summaryRequired"},
  };
  for (const Case& c : cases) {
    SetUp();
    const Connection& db = engine->database.connection;
    ASSERT_TRUE(db.exec(orders_of_people(orders_of_both)));
    NewField total = new_field("Total", field_type::Integer{});
    total.formula = "SUMOF(Orders, Qty)";
    total.required = c.required;
    total.unique = c.unique;
    const std::string before = dump();
    const Answer a = as_admin(cmd<kinds::add_field>({"t_people", total}));
    if (*c.refused != '\0') {
      EXPECT_EQ(said_key(a), c.refused) << c.what;
      EXPECT_EQ(dump(), before) << c.what;
      continue;
    }
    ASSERT_TRUE(a) << c.what << ": " << message(a);
    const FieldDef* added = field_of(a, "total");
    ASSERT_NE(added, nullptr) << c.what;
    EXPECT_TRUE(added->summarises) << c.what;
    EXPECT_EQ(db.first_int64("SELECT count(*) FROM pragma_table_xinfo('t_people') WHERE name = 'total'").value(),
              std::optional<std::int64_t>(0))
        << c.what << ": no column";
    EXPECT_EQ(db.first_int64("SELECT total FROM \"_view_t_people\" WHERE \"_id\" = 1").value(),
              std::optional<std::int64_t>(7))
        << c.what;
    expect_sound();
  }
}

// A field that becomes a summary loses its column and is read from the table's view, which has
// to be made from the field's new form, whether it was typed in or worked out from its record.
TEST_F(SchemaCommands, AFieldBecomingASummaryIsReadAtOnce) {
  struct Case {
    const char* what;
    const char* first;  // the formula the field is given beforehand, "" for none
  };
  const std::vector<Case> cases = {{"a typed-in field", ""}, {"a field worked out from its own record", "3"}};
  for (const Case& c : cases) {
    SetUp();
    const Connection& db = engine->database.connection;
    ASSERT_TRUE(db.exec(orders_of_people(orders_of_both)));
    if (*c.first != '\0') {
      const Answer first =
          as_admin(cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, c.first, false}));
      ASSERT_TRUE(first) << c.what << ": " << message(first);
    }
    const Answer made = as_admin(
        cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, "SUMOF(Orders, Qty)", false}));
    ASSERT_TRUE(made) << c.what << ": " << message(made);
    const Answer read = as_admin(Command::make<kinds::query_rows>({"t_people", std::nullopt, {}, 0, 50}));
    ASSERT_TRUE(read) << c.what << ": " << message(read);
    const RowPage& page = data_of<ResponseKind::rows>(*read);
    const auto column = std::find(page.columns.begin(), page.columns.end(), "salary");
    ASSERT_NE(column, page.columns.end()) << c.what;
    ASSERT_EQ(page.rows.size(), 2u) << c.what;
    const auto at = static_cast<std::size_t>(column - page.columns.begin());
    EXPECT_EQ(page.rows[0].values.at(at), Value::integer(7)) << c.what;
    EXPECT_EQ(page.rows[1].values.at(at), Value::integer(5)) << c.what;
    expect_sound();
  }
}

// Refusals of the definition commands that nothing else reaches: each answers its key and
// leaves the file as it was.
TEST_F(SchemaCommands, DefinitionRefusalsAnswerTheirKeyAndChangeNothing) {
  NewField twice = new_field("Twice", field_type::Integer{});
  twice.formula = "Salary * 2";
  NewField started = twice;
  started.default_value = field_default::Value{Value::integer(1)};
  NewField only = new_field("Only");
  const auto list_from = [](ListFrom from) { return std::vector<Rule>{Rule{rule::OneOf{{}, false, std::move(from)}}}; };
  struct Case {
    const char* what;
    std::vector<Command> before;  // made first, each must succeed
    Command command;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"a worked-out field with a starting value",
       {},
       cmd<kinds::add_field>({"t_people", started}),
       "schema.formulaWithDefault"},
      {"the only field of a table",
       {cmd<kinds::create_table>({"Solo", {only}})},
       cmd<kinds::drop_field>({"solo", "only"}),
       "drop.onlyField"},
      {"the only typed-in field, read by a worked-out one",
       {cmd<kinds::create_table>({"Solo", {only}}), cmd<kinds::add_field>({"solo",
                                                                           [] {
                                                                             NewField f = new_field("Both");
                                                                             f.formula = "Only & Only";
                                                                             return f;
                                                                           }()})},
       cmd<kinds::drop_field>({"solo", "only"}),
       "drop.onlyTyped"},
      {"a rule over more than eight fields",
       {},
       cmd<kinds::add_unique_together>({"t_people", std::vector<std::string>(9, "name")}),
       "unique.tooMany"},
      {"rules on a worked-out field",
       {cmd<kinds::add_field>({"t_people", twice})},
       cmd<kinds::set_field_rules>({"t_people", "twice", {rule::Between{Value::integer(0), std::nullopt}}}),
       "rules.onFormula"},
      {"a list kept in a table that is not there",
       {},
       cmd<kinds::set_field_rules>({"t_people", "name", list_from({"t_nothing", "word"})}),
       "rules.listTableGone"},
      {"a list of a field its table does not have",
       {},
       cmd<kinds::set_field_rules>({"t_people", "name", list_from({"t_people", "nothing"})}),
       "rules.listFieldGone"},
      {"only the listed values, which the records do not hold",
       {},
       cmd<kinds::set_field_rules>(
           {"t_people", "name", list_from({"t_people", "code", std::nullopt, std::nullopt, true})}),
       "rules.offTableList"},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const Command& first : c.before) {
      const Answer made = as_admin(first);
      ASSERT_TRUE(made) << c.what << ": " << message(made);
    }
    const std::string before = dump();
    const Answer a = as_admin(c.command);
    EXPECT_EQ(said_key(a), c.key) << c.what << ": " << message(a);
    EXPECT_EQ(dump(), before) << c.what;
  }
}

// The findings that hold back a field becoming worked out, each on the smallest file that shows it:
// the people's orders summed across a relationship, and the ways the field stands in the file.
TEST_F(SchemaCommands, FindingsOfAFieldBecomingWorkedOut) {
  const std::string orders =
      orders_of_people("('a', 3), ('b', 5)") +
      ";INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (2, 'Buyer', 't_orders', 't_people');"
      "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES (2, 0, 'who', 'name');"
      "DELETE FROM _sys_permissions WHERE row_filter IS NOT NULL";
  NewField pay = new_field("Pay", field_type::Integer{});
  pay.formula = "SUMOF(Buyer, Salary)";
  struct Case {
    const char* what;
    std::string sql;              // run after the orders are made
    std::vector<Command> before;  // then these, each must succeed
    const char* field;
    const char* formula;
    const char* key;
    const char* item;  // the key of the finding's first listed use, "" when it lists none
  };
  const char* sum = "SUMOF(Orders, Qty)";
  const std::vector<Case> cases = {
      {"a field that allows no duplicates summarising",
       "",
       {cmd<kinds::set_field_unique>({"t_people", "salary"})},
       "salary",
       sum,
       "change.summaryUnique",
       ""},
      {"a summary in a rule of fields together",
       "",
       {cmd<kinds::add_unique_together>({"t_people", {"salary", "code"}})},
       "salary",
       sum,
       "change.summaryTogether",
       ""},
      {"a summary a join matches on", "", {}, "name", sum, "change.summaryJoined", "change.use.join"},
      {"a summary that another summary reads",
       "",
       {cmd<kinds::add_field>({"t_orders", pay})},
       "salary",
       sum,
       "change.summarySummarised",
       "change.summaryOn"},
      {"a summary a role's record filter reads",
       "UPDATE _sys_permissions SET row_filter = 'Salary > 5' WHERE role_id = 3",
       {},
       "salary",
       sum,
       "change.usedBy",
       "change.use.filter"},
      {"worked-out values that repeat in a field allowing no duplicates",
       "",
       {},
       "code",
       "'x'",
       "change.calculatedRepeats",
       ""},
      {"worked-out values that repeat together with another field",
       "UPDATE t_people SET name = 'Ann'",
       {cmd<kinds::add_unique_together>({"t_people", {"name", "salary"}})},
       "salary",
       "7",
       "change.calculatedTogether",
       ""},
  };
  for (const Case& c : cases) {
    SetUp();
    const Connection& db = engine->database.connection;
    ASSERT_TRUE(db.exec(orders)) << c.what;
    if (!c.sql.empty()) {
      ASSERT_TRUE(db.exec(c.sql)) << c.what;
    }
    for (const Command& first : c.before) {
      const Answer made = as_admin(first);
      ASSERT_TRUE(made) << c.what << ": " << message(made);
    }
    const Answer a =
        as_admin(cmd<kinds::check_field_type>({"t_people", c.field, field_type::Integer{}, c.formula, false}));
    ASSERT_TRUE(a) << c.what << ": " << message(a);
    const TypeChange& plan = data_of<ResponseKind::conversion>(*a);
    ASSERT_TRUE(plan.blocked_said) << c.what;
    EXPECT_EQ(plan.blocked_said->key, c.key) << c.what << ": " << *plan.blocked;
    if (*c.item == '\0') continue;
    auto item =
        plan.blocked_said->params.find(plan.blocked_said->key == "change.summaryJoined" ? "names.1Key" : "uses.1Key");
    ASSERT_NE(item, plan.blocked_said->params.end()) << c.what;
    EXPECT_EQ(item->second, c.item) << c.what;
  }
}

// Carried out, a retype converts the values in the rebuild alone; the losses that refuse it are
// found there, the change is rolled back and told with the same words and counts as the check.
TEST_F(SchemaCommands, ARetypeRefusedOverItsValuesLeavesTheFileAsItWas) {
  const Connection& db = engine->database.connection;
  ASSERT_TRUE(
      db.exec("UPDATE t_people SET code = '01' WHERE \"_id\" = 1; UPDATE t_people SET code = '1' WHERE \"_id\" = 2"));
  struct Case {
    const char* what;
    const char* field;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"a required field would lose values", "name", "change.requiredLoses"},
      {"a unique field would hold repeats", "code", "change.repeats"},
  };
  for (const Case& c : cases) {
    const Answer checked =
        as_admin(cmd<kinds::check_field_type>({"t_people", c.field, field_type::Integer{}, {}, false}));
    ASSERT_TRUE(checked) << c.what;
    const TypeChange& plan = data_of<ResponseKind::conversion>(*checked);
    ASSERT_TRUE(plan.blocked_said) << c.what;
    EXPECT_EQ(plan.blocked_said->key, c.key) << c.what;
    const std::string before = dump();
    const Answer refused =
        as_admin(cmd<kinds::change_field_type>({"t_people", c.field, field_type::Integer{}, {}, false}));
    ASSERT_FALSE(refused) << c.what;
    EXPECT_EQ(said_key(refused), c.key) << c.what;
    EXPECT_EQ(message(refused), *plan.blocked) << c.what;
    EXPECT_EQ(dump(), before) << c.what;
    expect_sound();
  }
}

// Each command broken at each of its statements answers an error and leaves the file, the
// foreign-key setting and the news exactly as they were.
TEST_F(SchemaCommands, ACommandBrokenAtAnyStatementLeavesEverythingAsItWas) {
  NewField worked_out = new_field("Twice", field_type::Integer{});
  worked_out.formula = "Salary * 2";
  const std::vector<std::pair<const char*, Command>> commands = {
      {"create_table",
       cmd<kinds::create_table>({"Books", {new_field("Title"), new_field("Pages", field_type::Integer{})}})},
      {"add_field", cmd<kinds::add_field>({"t_people", new_field("Phone")})},
      {"add_worked_out_field", cmd<kinds::add_field>({"t_people", worked_out})},
      {"set_field_unique", cmd<kinds::set_field_unique>({"t_people", "salary"})},
      {"clear_field_unique", cmd<kinds::clear_field_unique>({"t_people", "code"})},
      {"set_field_required", cmd<kinds::set_field_required>({"t_people", "salary", true})},
      {"set_field_rules",
       cmd<kinds::set_field_rules>({"t_people", "salary", {rule::Between{Value::integer(0), std::nullopt}}})},
      {"set_field_default",
       cmd<kinds::set_field_default>({"t_people", "salary", field_default::Value{Value::integer(1)}, {}})},
      {"counter", cmd<kinds::set_field_default>({"t_people", "salary", {}, Counter{1, 1, "", 0, std::nullopt}})},
      {"add_unique_together", cmd<kinds::add_unique_together>({"t_people", {"name", "salary"}})},
      {"reorder_fields", cmd<kinds::reorder_fields>({"t_people", {"code", "name", "salary"}})},
      {"rename_field", cmd<kinds::rename_field>({"t_people", "salary", "Pay"})},
      {"change_field_type", cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, {}, false})},
      {"worked_out", cmd<kinds::change_field_type>({"t_people", "salary", field_type::Text{}, "3", false})},
      {"retype_losing", cmd<kinds::change_field_type>({"t_people", "code", field_type::Integer{}, {}, false})},
      {"drop_field", cmd<kinds::drop_field>({"t_people", "salary"})},
      {"drop_table", cmd<kinds::drop_table>({"t_people"})},
  };
  for (const auto& [what, command] : commands) {
    for (std::size_t n = 1;; ++n) {
      SetUp();
      const std::string before = dump();
      const std::uint64_t notices = engine->notice_seq;
      bool hit = false;
      engine->schema_settings.fault = [&](std::size_t number, std::string_view) {
        if (number == n) hit = true;
        return number == n;
      };
      const Answer a = as_admin(command);
      if (!hit) {
        EXPECT_TRUE(a) << what << ": " << message(a);
        break;
      }
      EXPECT_FALSE(a) << what << " at statement " << n;
      EXPECT_EQ(dump(), before) << what << " at statement " << n;
      EXPECT_EQ(engine->notice_seq, notices) << what << " at statement " << n;
      expect_sound();
    }
  }
}

TEST_F(SchemaCommands, ARebuildThroughTheEngineRunsWithForeignKeysOffAndPutsThemBack) {
  // A table made outside the program that cascades deletes from the rebuilt one: with the keys
  // on, dropping the old table would take its rows with it.
  const Connection& db = engine->database.connection;
  ASSERT_TRUE(
      db.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, person INTEGER REFERENCES t_people (\"_id\") "
              "ON DELETE CASCADE, body TEXT);"
              "INSERT INTO notes (person, body) VALUES (1, 'a'), (2, 'b')"));
  ASSERT_EQ(db.first_int64("PRAGMA foreign_keys").value(), std::optional<std::int64_t>(1));
  const Answer rebuilt = as_admin(cmd<kinds::set_field_required>({"t_people", "code", true}));
  ASSERT_TRUE(rebuilt) << message(rebuilt);
  EXPECT_EQ(db.first_int64("SELECT count(*) FROM notes").value(), std::optional<std::int64_t>(2));
  EXPECT_EQ(db.first_int64("PRAGMA foreign_keys").value(), std::optional<std::int64_t>(1));
  expect_sound();
}

// Dropping a table over a list of dropped tables that no longer reads tells the journal.
TEST_F(EngineFixture, DroppingOverAnUnreadableRetiredListIsJournalled) {
  std::vector<std::string> journal;
  engine->hooks.journal = [&](std::string_view line) { journal.emplace_back(line); };
  ASSERT_TRUE(
      engine->database.connection.exec("INSERT INTO _sys_meta (key, value) VALUES ('retired_tables', '[oops')"));
  ASSERT_TRUE(run(t::full_caller, cmd<kinds::drop_table>({"t_people"})));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find("kept aside"), std::string::npos);
  EXPECT_EQ(read_retired_tables(engine->database.connection).value(), std::vector<std::string>{"t_people"});
}

TEST(NewTableChecks, NamesDifferOnlyBeyondCaseAndBlanks) {
  EXPECT_FALSE(names_differ("Title", "  title "));
  EXPECT_TRUE(names_differ("Title", "Titles"));
  EXPECT_TRUE(names_differ("Été", "été")) << "only A to Z fold";
}

}  // namespace schema_handlers_test
}  // namespace velk::core::engine
