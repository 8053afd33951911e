// Tests of finds turned into SQL: the text and bound values, and what the conditions match in a real table.
#include "core/find/find_sql.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::core::find {
namespace find_sql_test {

std::string key_of(const CoreError& e) {
  const auto* s = e.as<errors::Said>();
  return s != nullptr ? s->said.key : std::string();
}

FieldType dec(std::uint8_t scale) {
  field_type::Decimal d;
  d.scale = scale;
  return d;
}

FieldDef field(std::string ident, std::string name, FieldType type) {
  FieldDef f;
  f.ident = std::move(ident);
  f.display_name = std::move(name);
  f.field_type = std::move(type);
  return f;
}

TableDef people() {
  TableDef t;
  t.ident = "t_people";
  t.display_name = "People";
  t.fields = {field("name", "Name", field_type::Text{}), field("age", "Age", field_type::Integer{}),
              field("pay", "Pay", dec(2)), field("born", "Born", field_type::Date{})};
  FieldDef tags = field("tags", "Tags", field_type::Memo{});
  tags.rules.push_back(rule::OneOf{{Value::text("Red"), Value::text("Red wine")}, true, std::nullopt});
  t.fields.push_back(tags);
  return t;
}

Criterion on(std::string f, Test t) { return Criterion{.field = std::move(f), .test = std::move(t)}; }
FindRequest req(std::vector<Criterion> c, bool omit = false) { return FindRequest{std::move(c), omit}; }

struct SqlCase {
  const char* what;
  Find find;
  std::optional<std::string> condition;
  std::vector<SqlValue> params;
};

TEST(FindSql, ConditionsAndParameters) {
  const std::vector<SqlCase> cases = {
      {"no requests", Find{}, std::nullopt, {}},
      {"one empty request", Find{{req({})}}, std::nullopt, {}},
      {"one empty omit request", Find{{req({}, true)}}, std::nullopt, {}},
      {"text is folds both sides",
       Find{{req({on("name", test::Is{Value::text("Ann")})})}},
       "velk_fold(\"name\") = velk_fold(?1)",
       {std::string("Ann")}},
      {"number is", Find{{req({on("age", test::Is{Value::integer(4)})})}}, "\"age\" = ?1", {std::int64_t{4}}},
      {"text is null is empty",
       Find{{req({on("name", test::Is{Value::null()})})}},
       "(\"name\" IS NULL OR trim(\"name\") = '')",
       {}},
      {"text is_not",
       Find{{req({on("name", test::IsNot{Value::text("x")})})}},
       "(\"name\" IS NULL OR velk_fold(\"name\") <> velk_fold(?1))",
       {std::string("x")}},
      {"number is_not null", Find{{req({on("age", test::IsNot{Value::null()})})}}, "\"age\" IS NOT NULL", {}},
      {"text ordered test collates",
       Find{{req({on("name", test::LessThan{Value::text("M")})})}},
       "\"name\" COLLATE velk_text < ?1",
       {std::string("M")}},
      {"decimal bound in stored form",
       Find{{req({on("pay", test::AtLeast{Value::decimal("1.5")})})}},
       "\"pay\" >= ?1",
       {std::int64_t{150}}},
      {"between numbers from then to",
       Find{{req({on("age", test::Between{Value::integer(9), Value::integer(3)})})}},
       "\"age\" BETWEEN ?1 AND ?2",
       {std::int64_t{9}, std::int64_t{3}}},
      {"contains escapes percent",
       Find{{req({on("name", test::Contains{"%"})})}},
       "velk_fold(\"name\") LIKE ?1 ESCAPE '\\'",
       {std::string("%\\%%")}},
      {"matches turns wildcards",
       Find{{req({on("name", test::Matches{"A*b?"})})}},
       "velk_fold(\"name\") LIKE ?1 ESCAPE '\\'",
       {std::string("a%b_")}},
      {"starts_with on a number is not folded",
       Find{{req({on("age", test::StartsWith{"1_"})})}},
       "\"age\" LIKE ?1 ESCAPE '\\'",
       {std::string("1\\_%")}},
      {"contains a whole choice line",
       Find{{req({on("tags", test::Contains{"  RED "})})}},
       "velk_fold(char(10) || \"tags\" || char(10)) LIKE ?1 ESCAPE '\\'",
       {std::string("%\nred\n%")}},
      {"contains no choice is plain",
       Find{{req({on("tags", test::Contains{"wi"})})}},
       "velk_fold(\"tags\") LIKE ?1 ESCAPE '\\'",
       {std::string("%wi%")}},
      {"record id", Find{{req({on("_id", test::MoreThan{Value::integer(2)})})}}, "\"_id\" > ?1", {std::int64_t{2}}},
      {"two criteria AND in parentheses",
       Find{{req({on("age", test::Empty{}), on("name", test::NotEmpty{})})}},
       "(\"age\" IS NULL AND (\"name\" IS NOT NULL AND trim(\"name\") <> ''))",
       {}},
      {"two requests OR, numbers run on",
       Find{{req({on("age", test::Is{Value::integer(1)})}), req({on("age", test::Is{Value::integer(2)})})}},
       "(\"age\" = ?1 OR \"age\" = ?2)",
       {std::int64_t{1}, std::int64_t{2}}},
      {"empty normal beside omit gives the omit part",
       Find{{req({}), req({on("age", test::Is{Value::integer(1)})}, true)}},
       "NOT coalesce((\"age\" = ?1), 0)",
       {std::int64_t{1}}},
      {"empty request among normal ones",
       Find{{req({}), req({on("age", test::Empty{})})}},
       "(1 OR \"age\" IS NULL)",
       {}},
      {"normal and omit",
       Find{{req({on("age", test::Empty{})}), req({on("name", test::Empty{})}, true),
             req({on("born", test::Empty{})}, true)}},
       "\"age\" IS NULL AND NOT coalesce(((\"name\" IS NULL OR trim(\"name\") = '') OR \"born\" IS NULL), 0)",
       {}},
  };
  for (const SqlCase& c : cases) {
    auto sql = find_to_sql(c.find, people(), {});
    ASSERT_TRUE(sql) << c.what << ": " << sql.error().text();
    EXPECT_EQ(sql->condition, c.condition) << c.what;
    EXPECT_EQ(sql->params, c.params) << c.what;
  }
}

struct ErrorCase {
  const char* what;
  Find find;
  std::string key;
};

TEST(FindSql, RefusalsNameTheirCause) {
  Criterion variable = on("name", test::Is{Value::text("x")});
  variable.variable = "_var_a";
  Criterion through = on("name", test::Is{Value::text("x")});
  through.via = "nowhere";
  const std::vector<ErrorCase> cases = {
      {"missing field", Find{{req({on("nope", test::Empty{})})}}, "schema.noSuchField"},
      {"variable criterion", Find{{req({variable})}}, "variable.findSent"},
      {"relationship without a plan", Find{{req({through})}}, "join.noSuch"},
      {"text of digits for the record id", Find{{req({on("_id", test::Is{Value::text("5")})})}}, "*"},
      {"number for an integer field", Find{{req({on("age", test::Is{Value::number(1.5)})})}}, "*"},
  };
  for (const ErrorCase& c : cases) {
    auto sql = find_to_sql(c.find, people(), {});
    ASSERT_FALSE(sql) << c.what;
    if (c.key != "*") {
      EXPECT_EQ(key_of(sql.error()), c.key) << c.what;
    }
  }
  auto named = find_to_sql(Find{{req({on("_id", test::Is{Value::text("5")})})}}, people(), {});
  ASSERT_FALSE(named);
  EXPECT_NE(named.error().text().find("Record number"), std::string::npos) << named.error().text();
}

TEST(FindSql, CriteriaThroughOneRelationshipShareOneSubquery) {
  JoinPlan plan{{"\"_id\""}, {"\"person\""}, "\"t_jobs\"", {}, "\"closed\" = 0"};
  plan.related_table.ident = "t_jobs";
  plan.related_table.display_name = "Jobs";
  plan.related_table.fields = {field("title", "Title", field_type::Text{}),
                               field("hours", "Hours", field_type::Integer{})};
  Criterion a = on("title", test::StartsWith{"Cook"});
  a.via = "jobs";
  Criterion b = on("hours", test::MoreThan{Value::integer(3)});
  b.via = "jobs";
  auto sql = find_to_sql(Find{{req({a, on("age", test::Empty{}), b})}}, people(), JoinPlans{{"jobs", plan}});
  ASSERT_TRUE(sql) << sql.error().text();
  EXPECT_EQ(*sql->condition,
            "(\"age\" IS NULL AND ifnull((\"_id\") IN (SELECT \"person\" FROM \"t_jobs\" WHERE \"person\" IS NOT NULL"
            " AND velk_fold(\"title\") LIKE ?1 ESCAPE '\\' AND \"hours\" > ?2 AND (\"closed\" = 0)), 0))");
  EXPECT_EQ(sql->params, (std::vector<SqlValue>{std::string("cook%"), std::int64_t{3}}));
}

TEST(FindSql, SortPiecesAndScales) {
  EXPECT_EQ(order_by_piece("\"n\"", field_type::Text{}, false, false, 2000), "\"n\" COLLATE velk_text ASC");
  EXPECT_EQ(order_by_piece("\"n\"", field_type::Memo{}, true, false, 2001), "velk_key(\"n\") DESC");
  EXPECT_EQ(order_by_piece("\"n\"", field_type::Text{}, false, true, 1), "velk_key(\"n\") ASC");
  EXPECT_EQ(order_by_piece("\"d\"", field_type::Date{}, true, true, 1), "\"d\" DESC");
  EXPECT_EQ(common_scale("a", field_type::Integer{}, "b", dec(2)), (ScaledPair{"(a * 100)", "b"}));
  EXPECT_EQ(common_scale("a", dec(3), "b", field_type::Number{}), (ScaledPair{"a", "(b * 1000)"}));
  EXPECT_EQ(common_scale("a", dec(2), "b", dec(2)), (ScaledPair{"a", "b"}));
  EXPECT_EQ(common_scale("a", field_type::Text{}, "b", dec(2)), (ScaledPair{"a", "b"}));
}

TEST(FindSql, ChoiceListWhen) {
  auto none = list_when_to_sql(std::nullopt, people());
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->condition);
  auto text = list_when_to_sql(ListWhen{"name", Value::text("  Ann ")}, people());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text->condition, "velk_fold(trim(\"name\")) = velk_fold(?1)");
  EXPECT_EQ(text->params, (std::vector<SqlValue>{std::string("Ann")}));
  auto number = list_when_to_sql(ListWhen{"age", Value::integer(3)}, people());
  ASSERT_TRUE(number);
  EXPECT_EQ(*number->condition, "\"age\" = ?1");
  EXPECT_FALSE(list_when_to_sql(ListWhen{"nope", Value::text("x")}, people()));
}

TEST(FindSql, KeptFindsNeverGoThroughARelationship) {
  Criterion through = on("name", test::Empty{});
  through.via = "jobs";
  EXPECT_TRUE(check_find_keepable(Find{{req({on("name", test::Empty{})})}}));
  auto refused = check_find_keepable(Find{{req({on("name", test::Empty{})}), req({through})}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(key_of(refused.error()), "design.findThroughNotKept");
}

// What the conditions match in a real table.
TEST(FindSql, ConditionsMatchTheRightRecords) {
  testing::TestFolder folder;
  auto db = create_database_file(folder / "f.vlk", "F");
  ASSERT_TRUE(db) << db.error().text();
  ASSERT_TRUE(db->connection.exec(
      "CREATE TABLE t_people (\"_id\" INTEGER PRIMARY KEY, name TEXT, age INTEGER, pay INTEGER, born TEXT, tags TEXT);"
      "INSERT INTO t_people VALUES (1, 'Ann', 30, 150, '2001-01-01', 'Red'), (2, '   ', NULL, NULL, NULL, "
      "'Red wine'), (3, NULL, 5, 99, NULL, 'Blue\nred'), (4, '50% off', 7, 0, NULL, NULL), (5, 'ann', 9, NULL, NULL, "
      "NULL);"));
  struct Match {
    const char* what;
    Find find;
    std::set<std::int64_t> ids;
  };
  const std::vector<Match> cases = {
      {"is folds case", Find{{req({on("name", test::Is{Value::text("ANN")})})}}, {1, 5}},
      {"is null takes blanks", Find{{req({on("name", test::Is{Value::null()})})}}, {2, 3}},
      {"is_not null takes the rest", Find{{req({on("name", test::IsNot{Value::null()})})}}, {1, 4, 5}},
      {"contains percent literally", Find{{req({on("name", test::Contains{"%"})})}}, {4}},
      {"whole choice line", Find{{req({on("tags", test::Contains{" red"})})}}, {1, 3}},
      {"between reversed matches nothing",
       Find{{req({on("age", test::Between{Value::integer(9), Value::integer(3)})})}},
       {}},
      {"omit with a null test keeps the record",
       Find{{req({on("age", test::LessThan{Value::integer(8)})}, true)}},
       {1, 2, 5}},
      {"decimal compared stored", Find{{req({on("pay", test::AtLeast{Value::decimal("1.00")})})}}, {1}},
  };
  for (const Match& c : cases) {
    auto sql = find_to_sql(c.find, people(), {});
    ASSERT_TRUE(sql) << c.what << ": " << sql.error().text();
    std::string text = "SELECT \"_id\" FROM t_people";
    if (sql->condition) text += " WHERE " + *sql->condition;
    auto stmt = db->connection.prepare(text);
    ASSERT_TRUE(stmt) << c.what << ": " << text;
    bind_values(*stmt, sql->params);
    std::set<std::int64_t> got;
    while (true) {
      auto row = stmt->step();
      ASSERT_TRUE(row) << c.what;
      if (!*row) break;
      got.insert(stmt->column_int64(0));
    }
    EXPECT_EQ(got, c.ids) << c.what;
  }
}

}  // namespace find_sql_test
}  // namespace velk::core::find
