// Tests of the record SQL of finds through relationships, run on a real database.
#include "core/find/join_plan.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/schema/tables/load_table_def.hpp"

namespace velk::core::find {
namespace join_plan_test {

constexpr const char* setup =
    "CREATE TABLE t_people (\"_id\" INTEGER PRIMARY KEY, name TEXT);"
    "CREATE TABLE t_jobs (\"_id\" INTEGER PRIMARY KEY, person INTEGER, title TEXT, secret TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name, folder) VALUES ('t_people', 'People', NULL),"
    " ('t_jobs', 'Jobs', NULL), ('t_other', 'Other', NULL);"
    "CREATE TABLE t_other (\"_id\" INTEGER PRIMARY KEY);"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_people', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_jobs', 'person', 'Person', 'integer', '{\"kind\":\"integer\"}', 1),"
    " ('t_jobs', 'title', 'Title', 'text', '{\"kind\":\"text\"}', 2),"
    " ('t_jobs', 'secret', 'Secret', 'text', '{\"kind\":\"text\"}', 3);"
    "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'jobs', 't_people', 't_jobs'),"
    " (2, 'elsewhere', 't_other', 't_jobs'), (3, 'short', 't_people', 't_jobs');"
    "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES"
    " (1, 0, '_id', 'person'), (2, 0, '_id', 'person'), (3, 0, '_id', 'person'), (3, 1, 'name', 'gone');"
    "INSERT INTO t_people VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cy');"
    "INSERT INTO t_jobs VALUES (1, 1, 'Cook', 'x'), (2, 1, 'Driver', 'y'), (3, 2, 'Cook', 'z'), (4, NULL, 'Cook', 'w');";

Criterion via(std::string rel, std::string field, Test t) {
  return Criterion{.field = std::move(field), .via = std::move(rel), .test = std::move(t)};
}

struct JoinFixture : ::testing::Test {
  testing::TestFolder folder;
  std::optional<Database> db;
  TableDef people;
  void SetUp() override {
    auto made = create_database_file(folder / "j.vlk", "J");
    ASSERT_TRUE(made) << made.error().text();
    db.emplace(std::move(*made));
    ASSERT_TRUE(db->connection.exec(setup));
    auto def = load_table_def(db->connection, "t_people");
    ASSERT_TRUE(def) << def.error().text();
    people = *def;
  }
  std::set<std::int64_t> ids(const FindSql& sql) {
    std::string text = "SELECT \"_id\" FROM t_people";
    if (sql.condition) text += " WHERE " + *sql.condition;
    auto stmt = db->connection.prepare(text);
    EXPECT_TRUE(stmt) << text;
    std::set<std::int64_t> out;
    if (!stmt) return out;
    bind_values(*stmt, sql.params);
    while (true) {
      auto row = stmt->step();
      if (!row || !*row) break;
      out.insert(stmt->column_int64(0));
    }
    return out;
  }
  static std::string key(const CoreError& e) {
    const auto* s = e.as<errors::Said>();
    return s != nullptr ? s->said.key : std::string();
  }
};

TEST_F(JoinFixture, CriteriaThroughOneRelationshipMeetOneRelatedRecord) {
  RelatedSights through{{"jobs", Sight{}}};
  Find find{{FindRequest{{via("jobs", "title", test::Is{Value::text("cook")})}, false}}};
  auto sql = found_rows_sql(db->connection, people, find, through);
  ASSERT_TRUE(sql) << sql.error().text();
  EXPECT_EQ(ids(*sql), (std::set<std::int64_t>{1, 2}));
  Find both{{FindRequest{
      {via("jobs", "title", test::Is{Value::text("Cook")}), via("jobs", "_id", test::MoreThan{Value::integer(1)})},
      false}}};
  auto joined = found_rows_sql(db->connection, people, both, through);
  ASSERT_TRUE(joined);
  EXPECT_EQ(ids(*joined), (std::set<std::int64_t>{2}));
}

TEST_F(JoinFixture, TheFarSightHidesFieldsAndFiltersRecords) {
  Sight far;
  far.hidden = {"secret"};
  far.row_filter = "title <> 'Driver'";
  RelatedSights through{{"jobs", far}};
  auto hidden = found_rows_sql(
      db->connection, people, Find{{FindRequest{{via("jobs", "secret", test::Is{Value::text("x")})}, false}}}, through);
  ASSERT_FALSE(hidden);
  EXPECT_EQ(key(hidden.error()), "schema.noSuchField");
  auto filtered =
      found_rows_sql(db->connection, people,
                     Find{{FindRequest{{via("jobs", "title", test::Is{Value::text("Driver")})}, false}}}, through);
  ASSERT_TRUE(filtered);
  EXPECT_TRUE(ids(*filtered).empty());
}

TEST_F(JoinFixture, Refusals) {
  struct Case {
    const char* what;
    std::vector<std::string> rels;
    RelatedSights through;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"not cleared", {"jobs"}, {}, "join.noSuch"},
      {"first name in byte order is named", {"b", "a"}, {}, "join.noSuch"},
      {"does not touch the table", {"elsewhere"}, {{"elsewhere", Sight{}}}, "join.notFrom"},
      {"key field missing", {"short"}, {{"short", Sight{}}}, "join.noSuch"},
      {"not stored", {"ghost"}, {{"ghost", Sight{}}}, "join.noSuch"},
  };
  for (const Case& c : cases) {
    FindRequest request;
    for (const std::string& r : c.rels) request.criteria.push_back(via(r, "title", test::Empty{}));
    auto sql = found_rows_sql(db->connection, people, Find{{request}}, c.through);
    ASSERT_FALSE(sql) << c.what;
    EXPECT_EQ(key(sql.error()), c.key) << c.what;
    if (std::string(c.what) == "first name in byte order is named") {
      EXPECT_NE(sql.error().text().find("'a'"), std::string::npos) << sql.error().text();
    }
  }
}

TEST(AndWhere, AddsTheRowFilter) {
  EXPECT_EQ(and_where(FindSql{{}, std::nullopt}, std::nullopt).condition, std::nullopt);
  EXPECT_EQ(and_where(FindSql{{}, std::nullopt}, "a = 1").condition, "(a = 1)");
  EXPECT_EQ(and_where(FindSql{{}, "b"}, "a = 1").condition, "(b) AND (a = 1)");
  EXPECT_EQ(and_where(FindSql{{}, "b"}, std::nullopt).condition, "b");
}

}  // namespace join_plan_test
}  // namespace velk::core::find
