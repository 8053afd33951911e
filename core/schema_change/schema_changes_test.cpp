// Schema changes over a table holding real rows of every field type: data kept or converted,
// the file sound afterwards, and a change broken at any statement leaving the file as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/db/files/create_database.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/json/json.hpp"
#include "core/schema_change/add_table.hpp"
#include "core/schema_change/field_changes.hpp"
#include "core/schema_change/field_default_change.hpp"
#include "core/schema_change/field_flags.hpp"
#include "core/schema_change/field_rename.hpp"
#include "core/schema_change/field_rules.hpp"
#include "core/schema_change/table_settings.hpp"
#include "core/schema_change/unique_together.hpp"
#include "core/schema/sql/column_sql.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/fields/field_kind.hpp"

namespace velk::core::schema_change {
namespace schema_changes_test {

FieldDef field(std::string ident, FieldType type, std::int64_t order) {
  FieldDef f;
  f.ident = ident;
  f.display_name = ident;
  f.field_type = std::move(type);
  f.display_order = order;
  return f;
}

TableDef every_type_table() {
  TableDef t;
  t.ident = "things";
  t.display_name = "Things";
  t.fields = {field("name", field_type::Text{20}, 0),        field("notes", field_type::Memo{}, 1),
              field("count", field_type::Integer{}, 2),      field("ratio", field_type::Number{}, 3),
              field("price", field_type::Decimal{2, {}}, 4), field("done", field_type::Boolean{}, 5),
              field("due", field_type::Date{}, 6),           field("at", field_type::Time{}, 7),
              field("seen", field_type::Timestamp{}, 8)};
  return t;
}

class SchemaChanges : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }

  // A new file holding the table and its three records.
  void fresh() {
    db.reset();
    auto made = create_database_file(folder / ("test" + std::to_string(++files) + ".vlk"), "Test");
    ASSERT_TRUE(made) << made.error().text();
    db.emplace(std::move(*made));
    ASSERT_TRUE(add_table(*db, every_type_table()));
    const Connection& c = db->connection;
    ASSERT_TRUE(
        c.run("INSERT INTO things (name, notes, count, ratio, price, done, due, at, seen) VALUES "
              "('Ann', 'long', 12, 1.5, 1250, 1, '2024-02-29', '10:30:00', '2024-02-29 10:30:00')"));
    ASSERT_TRUE(
        c.run("INSERT INTO things (name, notes, count, ratio, price, done, due, at, seen) VALUES "
              "('7', '', 0, 2.0, 0, 0, '2023-01-01', '00:00:00', '2023-01-01 00:00:00')"));
    ASSERT_TRUE(c.run("INSERT INTO things (name, count) VALUES (NULL, 3)"));
  }

  std::string dump() const {
    std::string out;
    auto stmt = db->connection.prepare(
        "SELECT name, type, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
    while (*stmt->step()) out += stmt->column_text(0) + "|" + stmt->column_optional_text(2).value_or("") + "\n";
    for (const char* sql : {"SELECT * FROM things ORDER BY _id", "SELECT * FROM _sys_field_meta ORDER BY 1, 2",
                            "SELECT * FROM _sys_table_meta ORDER BY 1", "SELECT * FROM _sys_meta ORDER BY 1"}) {
      auto rows = db->connection.prepare(sql);
      if (!rows) continue;
      while (*rows->step()) {
        for (int i = 0; i < rows->column_count(); ++i) out += rows->column_optional_text(i).value_or("~") + ",";
        out += "\n";
      }
    }
    return out;
  }

  void expect_sound() const {
    EXPECT_EQ(db->connection.first_text("PRAGMA integrity_check").value(), std::optional<std::string>("ok"));
    EXPECT_EQ(db->connection.first_int64("SELECT count(*) FROM pragma_foreign_key_check()").value(),
              std::optional<std::int64_t>(0));
  }

  testing::TestFolder folder;
  int files = 0;
  std::optional<Database> db;
};

struct Change {
  const char* what;
  std::function<velk::Expected<void, CoreError>(const Database&, const ChangeSettings&)> run;
  const char* check_sql;  // after the change, the first row's answer
  std::optional<std::string> expected;
};

std::vector<Change> changes() {
  const auto retype = [](const char* f, FieldType to) {
    return [f, to](const Database& d, const ChangeSettings& s) -> velk::Expected<void, CoreError> {
      auto done = change_field_type(d, "things", f, to, s);
      if (!done) return std::unexpected(done.error());
      return {};
    };
  };
  return {
      {"integer to text", retype("count", field_type::Text{}), "SELECT count FROM things WHERE _id = 1", "12"},
      {"integer to amount", retype("count", field_type::Decimal{2, {}}), "SELECT count FROM things WHERE _id = 1",
       "1200"},
      {"text to integer loses words", retype("name", field_type::Integer{}),
       "SELECT coalesce(name, 'none') || '/' || (SELECT name FROM things WHERE _id = 2) FROM things WHERE _id = 1",
       "none/7"},
      {"amount scale 2 to 3", retype("price", field_type::Decimal{3, {}}), "SELECT price FROM things WHERE _id = 1",
       "12500"},
      {"number to integer", retype("ratio", field_type::Integer{}),
       "SELECT coalesce(ratio, 'none') FROM things WHERE _id = 2", "2"},
      {"timestamp to date", retype("seen", field_type::Date{}), "SELECT seen FROM things WHERE _id = 1", std::nullopt},
      {"add a field",
       [](const Database& d, const ChangeSettings& s) {
         return add_field(d, "things", field("extra", field_type::Integer{}, 0), s);
       },
       "SELECT count(extra) FROM things", "0"},
      {"add a required field with a default",
       [](const Database& d, const ChangeSettings& s) {
         FieldDef f = field("flag", field_type::Boolean{}, 0);
         f.required = true;
         f.default_value = field_default::Value{Value::boolean(true)};
         return add_field(d, "things", f, s);
       },
       "SELECT sum(flag) FROM things", "3"},
      {"add a dated field",
       [](const Database& d, const ChangeSettings& s) {
         FieldDef f = field("made", field_type::Date{}, 0);
         f.default_value = field_default::Today{};
         return add_field(d, "things", f, s);
       },
       "SELECT count(made) FROM things", "0"},
      {"drop a field", [](const Database& d, const ChangeSettings& s) { return drop_field(d, "things", "notes", s); },
       "SELECT count(*) FROM pragma_table_info('things') WHERE name = 'notes'", "0"},
      {"drop the table", [](const Database& d, const ChangeSettings& s) { return drop_table(d, "things", s); },
       "SELECT count(*) FROM sqlite_schema WHERE name = 'things'", "0"},
      {"make a field unique",
       [](const Database& d, const ChangeSettings& s) { return set_field_unique(d, "things", "count", s); },
       "SELECT count(*) FROM sqlite_schema WHERE name = 'idx_things_count_unique'", "1"},
      {"make a field required",
       [](const Database& d, const ChangeSettings& s) { return set_field_required(d, "things", "count", true, s); },
       "SELECT \"notnull\" FROM pragma_table_info('things') WHERE name = 'count'", "1"},
      {"give a field a range",
       [](const Database& d, const ChangeSettings& s) {
         return set_field_rules(d, "things", "count", {rule::Between{Value::integer(0), Value::integer(100)}}, s);
       },
       "SELECT instr(sql, 'chk_things_count_0') > 0 FROM sqlite_schema WHERE name = 'things'", "1"},
      {"give a field a starting value",
       [](const Database& d, const ChangeSettings& s) {
         return set_field_default_value(d, "things", "ratio", field_default::Value{Value::number(0.5)}, s);
       },
       "SELECT dflt_value FROM pragma_table_info('things') WHERE name = 'ratio'", "0.5"},
      {"make a field count",
       [](const Database& d, const ChangeSettings& s) {
         return set_field_counter(d, "things", "count", Counter{1, 1, "", 0, std::nullopt}, s);
       },
       "SELECT json_extract(counts, '$.next') FROM _sys_field_meta WHERE field_ident = 'count'", "13"},
      {"two fields unique together",
       [](const Database& d, const ChangeSettings& s) {
         const std::vector<std::string> pair = {"name", "count"};
         return set_unique_rule(d, "things", pair, s);
       },
       "SELECT count(*) FROM sqlite_schema WHERE name = 'idx_things_name_count_unique'", "1"},
      {"reorder the fields",
       [](const Database& d, const ChangeSettings& s) {
         const std::vector<std::string> order = {"seen",  "at",    "due",   "done", "price",
                                                 "ratio", "count", "notes", "name"};
         return reorder_fields(d, "things", order, s);
       },
       "SELECT display_order FROM _sys_field_meta WHERE field_ident = 'name'", "8"},
      {"rename a field",
       [](const Database& d, const ChangeSettings& s) { return rename_field(d, "things", "name", " Full name ", s); },
       "SELECT display_name FROM _sys_field_meta WHERE field_ident = 'name'", "Full name"},
      {"hide a number's separator",
       [](const Database& d, const ChangeSettings& s) {
         return set_field_shown(d, "things", "count", Shown{false}, s);
       },
       "SELECT type_json FROM _sys_field_meta WHERE field_ident = 'count'",
       R"({"kind":"integer","shown":{"separator":false}})"},
      {"file the table in a folder",
       [](const Database& d, const ChangeSettings& s) {
         return set_table_folder(d, "things", std::string(" Stock "), s);
       },
       "SELECT folder FROM _sys_table_meta WHERE table_ident = 'things'", "Stock"},
      {"rename the table",
       [](const Database& d, const ChangeSettings& s) { return rename_table(d, "things", "Goods", s); },
       "SELECT display_name FROM _sys_table_meta WHERE table_ident = 'things'", "Goods"},
  };
}

TEST_F(SchemaChanges, EachChangeKeepsOrConvertsTheData) {
  for (const Change& change : changes()) {
    fresh();
    auto done = change.run(*db, ChangeSettings{});
    ASSERT_TRUE(done) << change.what << ": " << done.error().text();
    auto answer = db->connection.first_text(change.check_sql);
    ASSERT_TRUE(answer) << change.what;
    if (change.expected) {
      EXPECT_EQ(*answer, change.expected) << change.what;
    }
    expect_sound();
    if (change.what != std::string("drop the table")) {
      auto def = load_table_def(db->connection, "things");
      EXPECT_TRUE(def) << change.what;
    }
  }
}

TEST_F(SchemaChanges, AChangeBrokenAtAnyStatementLeavesTheFileAsItWas) {
  for (const Change& change : changes()) {
    for (std::size_t n = 1;; ++n) {
      fresh();
      const std::string before = dump();
      const auto keys_before = db->connection.first_int64("PRAGMA foreign_keys").value();
      bool hit = false;
      ChangeSettings settings;
      settings.fault = [&](std::size_t number, std::string_view) {
        if (number == n) hit = true;
        return number == n;
      };
      auto done = change.run(*db, settings);
      if (!hit) {
        EXPECT_TRUE(done) << change.what;
        break;  // every statement of this change has been broken once
      }
      EXPECT_FALSE(done) << change.what << " at statement " << n;
      EXPECT_EQ(dump(), before) << change.what << " at statement " << n;
      EXPECT_EQ(db->connection.first_int64("PRAGMA foreign_keys").value(), keys_before);
      expect_sound();
    }
  }
}

TEST_F(SchemaChanges, RefusalsTellWhyAndWriteNothing) {
  ASSERT_TRUE(db->connection.run("UPDATE things SET count = 5"));
  // Words that whole numbers cannot hold are counted as lost before anything is written.
  ASSERT_TRUE(db->connection.run("UPDATE things SET name = 'x'"));
  auto checked = check_field_type(*db, "things", "name", field_type::Integer{});
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->lost, 3u);
  EXPECT_EQ(checked->kept, 0u);
  EXPECT_FALSE(checked->blocked);
  auto missing = change_field_type(*db, "things", "nothing", field_type::Integer{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "no field 'nothing' in 'things'");
  const std::string before = dump();
  EXPECT_FALSE(drop_table(*db, "_sys_meta"));
  EXPECT_FALSE(drop_field(*db, "things", "nothing"));
  EXPECT_EQ(dump(), before);
}

TEST(ColumnDefaults, ReadBackAsWritten) {
  const FieldType integer = field_type::Integer{};
  const FieldType text = field_type::Text{};
  EXPECT_EQ(default_from_column_sql("DATE('now', 'localtime')", field_type::Date{}),
            FieldDefault{field_default::Today{}});
  EXPECT_EQ(default_from_column_sql("((CURRENT_TIMESTAMP))", field_type::Timestamp{}),
            FieldDefault{field_default::Now{}});
  EXPECT_EQ(default_from_column_sql("'It''s'", text), FieldDefault{field_default::Value{Value::text("It's")}});
  EXPECT_EQ(default_from_column_sql("-12", integer), FieldDefault{field_default::Value{Value::integer(-12)}});
  EXPECT_EQ(default_from_column_sql("abs(-1)", integer), FieldDefault{field_default::Expression{"abs(-1)"}});
  EXPECT_EQ(default_from_column_sql("(abs(-1))", integer), FieldDefault{field_default::Expression{"(abs(-1))"}});
  EXPECT_EQ(default_from_column_sql(" null ", integer), std::nullopt);
}

TEST(ColumnDefaults, AnExpressionIsTakenOnlyAsTheColumnHoldsIt) {
  auto db = Connection::open(":memory:", 0x00000006);
  ASSERT_TRUE(db);
  const FieldType integer = field_type::Integer{};
  const FieldDefault asked = field_default::Expression{"1); DROP TABLE x; --"};
  EXPECT_FALSE(default_clause_sql(*db, "n", asked, integer, "N", std::nullopt));
  EXPECT_FALSE(default_clause_sql(*db, "n", asked, integer, "N", std::string("(abs(-1))")));
  auto kept =
      default_clause_sql(*db, "n", field_default::Expression{"(abs(-1))"}, integer, "N", std::string("(abs(-1))"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "(abs(-1))");
}

}  // namespace schema_changes_test
}  // namespace velk::core::schema_change

namespace velk::core::schema_change {
namespace schema_changes_test {

TEST_F(SchemaChanges, TheFileNeverGivesOutARecordIdThePageCannotHoldExactly) {
  const Connection& c = db->connection;
  ASSERT_TRUE(c.run("INSERT INTO things (\"_id\", name) VALUES (9007199254740991, 'last')"));
  auto past = c.run("INSERT INTO things (name) VALUES ('one too many')");
  ASSERT_FALSE(past);
  EXPECT_NE(past.error().message.find("chk_things_record_id"), std::string::npos) << past.error().message;
  // A rebuild keeps the guard.
  ASSERT_TRUE(change_field_type(*db, "things", "count", field_type::Text{}));
  EXPECT_FALSE(c.run("INSERT INTO things (name) VALUES ('still too many')"));
}

}  // namespace schema_changes_test
}  // namespace velk::core::schema_change

namespace velk::core::schema_change {
namespace schema_changes_test {

const Said* said_of(const CoreError& error) {
  const auto* wrapped = error.as<errors::Said>();
  return wrapped != nullptr ? &wrapped->said : nullptr;
}

TEST_F(SchemaChanges, RepeatingValuesAreListedMostRepeatedFirstAndTheRestCounted) {
  const Connection& c = db->connection;
  ASSERT_TRUE(c.run("DELETE FROM things"));
  // Seven values repeat: g three times, the others twice; equal counts follow the values' order.
  for (const char* v : {"g", "g", "g", "f", "f", "e", "e", "d", "d", "c", "c", "b", "b", "a", "a", "z"}) {
    ASSERT_TRUE(c.run("INSERT INTO things (name) VALUES (?1)", std::string(v)));
  }
  auto refused = set_field_unique(*db, "things", "name");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "7 values of name are each on more than one record in 'Things' — 'g' on 3 records, 'a' on 2 records, "
            "'b' on 2 records, 'c' on 2 records, 'd' on 2 records, and 2 more. Sort those out first, and then nothing "
            "can add another.");
  const Said* said = said_of(refused.error());
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->key, "unique.repeats");
  EXPECT_EQ(said->params.at("values.1"), "'g' on 3 records");
  EXPECT_EQ(said->params.at("values.6Key"), "list.more");
  EXPECT_EQ(said->params.at("values.6.count"), "2");

  // Exactly one repeating value takes the first wording, with the single item.
  ASSERT_TRUE(c.run("DELETE FROM things WHERE name <> 'a'"));
  auto one = set_field_unique(*db, "things", "name");
  ASSERT_FALSE(one);
  EXPECT_EQ(one.error().text(),
            "more than one record in 'Things' already has the same name — 'a' on 2 records. Sort that out first, and "
            "then nothing can add another.");
}

TEST_F(SchemaChanges, AClashingCombinationNamesEmptyTextsLikeNulls) {
  const Connection& c = db->connection;
  ASSERT_TRUE(c.run("DELETE FROM things"));
  ASSERT_TRUE(c.run("INSERT INTO things (name, count) VALUES ('', 4), ('', 4)"));
  const std::vector<std::string> fields{"name", "count"};
  auto refused = set_unique_rule(*db, "things", fields);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "more than one record in 'Things' already has name empty, count '4'. Sort those out first, and then "
            "nothing can add another.");
  const Said* said = said_of(refused.error());
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->params.at("pairs.1Key"), "unique.pairEmpty");
  EXPECT_EQ(said->params.at("pairs.2Key"), "unique.pair");
}

}  // namespace schema_changes_test
}  // namespace velk::core::schema_change

namespace velk::core::schema_change {
namespace schema_changes_test {

// A dropped-table list that no longer reads is set aside, never cut down: its idents stay taken.
TEST_F(SchemaChanges, AnUnreadableRetiredListIsKeptAside) {
  const Connection& c = db->connection;
  TableDef other = every_type_table();
  other.ident = "others";
  other.display_name = "Others";
  ASSERT_TRUE(add_table(*db, other));
  ASSERT_TRUE(set_meta_value(c, "retired_tables", "[\"orders\", \"a\"\"b\"]"));  // broken quote
  ASSERT_TRUE(drop_table(*db, "things"));
  EXPECT_EQ(*meta_value(c, "retired_tables"), std::optional<std::string>("[\"things\"]"));
  EXPECT_EQ(*meta_value(c, "retired_tables_unreadable"),
            std::optional<std::string>("[\"[\\\"orders\\\", \\\"a\\\"\\\"b\\\"]\"]"));

  // A second unreadable list joins the first; the list of idents still holds both readable ones.
  ASSERT_TRUE(set_meta_value(c, "retired_tables", "[\"things\", \"x\"] tail"));
  ASSERT_TRUE(drop_table(*db, "others"));
  auto aside = json::from_text<std::vector<std::string>>(**meta_value(c, "retired_tables_unreadable"));
  ASSERT_TRUE(aside);
  EXPECT_EQ(aside->size(), 2u);
  ASSERT_TRUE(set_meta_value(c, "retired_tables_unreadable", "[\"[\\\"orders\\\", 1]\", \"[\\\"kept\\\"]\"]"));
  EXPECT_EQ(*read_retired_tables(c), (std::vector<std::string>{"others", "orders", "kept"}));
}

}  // namespace schema_changes_test
}  // namespace velk::core::schema_change
