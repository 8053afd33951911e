// The record an import run keeps with its table and batches, and what opening the database does
// with a run that never finished.
#include <gtest/gtest.h>

#include <regex>

#include "core/db/system_tables/meta.hpp"
#include "core/engine/engine_testing.hpp"

namespace velk::core::engine {
namespace unfinished_import_test {

using testing::full_caller;

struct UnfinishedImports : testing::EngineFixture {
  std::vector<std::string> journal;

  std::string table;  // the idents of the table made last and of its one field
  std::string field;

  std::string send(const std::string& request) { return text(full_caller, request); }
  // The new table's answer begins with its ident, and its one field's ident is the next.
  std::string create(std::string_view name, std::string_view run) {
    std::string answer = send(fmt::format(
        R"({{"command":"create_table","args":{{"display_name":"{}","fields":[{{"display_name":"Name","field_type":{{"kind":"text"}}}}]{}}}}})",
        name, run));
    static const std::regex ident(R"re("ident":"([^"]*)")re");
    std::smatch m;
    if (std::regex_search(answer, m, ident)) table = m[1];
    const std::string rest = m.ready() && !m.empty() ? m.suffix().str() : std::string();
    if (std::regex_search(rest, m, ident)) field = m[1];
    return answer;
  }
  // `count` rows into one text field of the table.
  std::string commit(std::string_view table, std::string_view field, int count, std::string_view run) {
    std::string edits;
    for (int i = 0; i < count; ++i) {
      if (i > 0) edits += ",";
      edits += fmt::format(R"({{"edit":"insert","values":{{"{}":{{"type":"text","value":"r{}"}}}}}})", field, i);
    }
    return send(
        fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{}]{}}}}})", table, edits, run));
  }
  std::optional<std::string> record_of(std::string_view table) {
    return db::meta_value(engine->database.connection, schema_change::unfinished_import_key(table)).value();
  }
  std::vector<UnfinishedImport> settle() {
    engine->hooks.journal = [this](std::string_view line) { journal.emplace_back(line); };
    return settle_imports_at_opening(*engine);
  }
  std::int64_t count(const std::string& sql) {
    return engine->database.connection.first_int64(sql).value().value_or(-1);
  }
};

constexpr std::string_view run_of_ten = R"(,"import_run":{"file":"customers.csv","rows":10})";

TEST_F(UnfinishedImports, ANewTableCutShortIsDroppedWhenTheDatabaseOpensAndTheJournalSaysSo) {
  create("Customers", run_of_ten);
  ASSERT_FALSE(table.empty());
  EXPECT_NE(commit(table, field, 4, run_of_ten).find("inserted"), std::string::npos);
  EXPECT_TRUE(record_of(table));

  const auto found = settle();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (UnfinishedImport{"customers.csv", "Customers", 4, 10, true}));
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_schema WHERE name = '" + table + "'"), 0);
  EXPECT_FALSE(record_of(table));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0],
            "the import of customers.csv stopped after 4 of 10 rows; the table 'Customers' it was filling was removed");
  EXPECT_TRUE(settle().empty()) << "settled once";
}

// A host that lost its desk midway leaves the half-filled table open to everyone else: whatever
// they did to it since must outlive the settling, so only a table untouched since the import goes.
TEST_F(UnfinishedImports, ANewTableSomeoneElseWroteToMeanwhileIsKept) {
  struct Case {
    const char* name;
    std::function<void(UnfinishedImports&)> meanwhile;
  };
  const auto record_id = [](UnfinishedImports& t) { return t.count("SELECT min(\"_id\") FROM \"" + t.table + "\""); };
  const std::vector<Case> cases = {
      {"a record added", [](UnfinishedImports& t) { t.commit(t.table, t.field, 1, ""); }},
      {"an imported record changed",
       [&](UnfinishedImports& t) {
         t.send(fmt::format(
             R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"update","id":{},"version":0,)"
             R"("values":{{"{}":{{"type":"text","value":"mended"}}}}}}]}}}})",
             t.table, record_id(t), t.field));
       }},
      {"an imported record deleted and one added",
       [&](UnfinishedImports& t) {
         t.send(fmt::format(
             R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"delete","id":{},"version":0}}]}}}})",
             t.table, record_id(t)));
         t.commit(t.table, t.field, 1, "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    journal.clear();
    create("Customers", run_of_ten);
    ASSERT_NE(commit(table, field, 4, run_of_ten).find("inserted"), std::string::npos);
    c.meanwhile(*this);
    const std::int64_t rows = count("SELECT count(*) FROM \"" + table + "\"");
    const auto found = settle();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (UnfinishedImport{"customers.csv", "Customers", 4, 10, false}));
    EXPECT_EQ(count("SELECT count(*) FROM \"" + table + "\""), rows);
    EXPECT_FALSE(record_of(table));
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0],
              "the import of customers.csv stopped after 4 of 10 rows; the table 'Customers' it was filling was kept, "
              "since records in it were added or changed meanwhile");
  }
}

TEST_F(UnfinishedImports, RowsAddedToAPersonsTableByARunCutShortStayAndAreNamed) {
  const std::string answer = commit("t_people", "name", 3, run_of_ten);
  EXPECT_NE(answer.find("inserted"), std::string::npos) << answer;
  const auto found = settle();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (UnfinishedImport{"customers.csv", "People", 3, 10, false}));
  EXPECT_EQ(count("SELECT count(*) FROM t_people"), 5);
  EXPECT_FALSE(record_of("t_people"));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0], "the import of customers.csv into 'People' stopped after 3 of 10 rows; the rows it added stay");
}

// Runs that leave nothing to settle: each ends with no record, and opening names nothing.
TEST_F(UnfinishedImports, AFinishedStoppedOrEmptyRunLeavesNoRecord) {
  struct Case {
    const char* name;
    std::function<void(UnfinishedImports&)> steps;
  };
  const std::vector<Case> cases = {
      {"every batch in",
       [](UnfinishedImports& t) {
         t.create("Customers", run_of_ten);
         t.commit(t.table, t.field, 6, run_of_ten);
         t.commit(t.table, t.field, 4, run_of_ten);
       }},
      {"the table dropped after a refused batch",
       [](UnfinishedImports& t) {
         t.create("Customers", run_of_ten);
         t.commit(t.table, t.field, 4, run_of_ten);
         t.send(R"({"command":"drop_table","args":{"table":")" + t.table + R"("}})");
       }},
      {"a file without rows",
       [](UnfinishedImports& t) { t.create("Customers", R"(,"import_run":{"file":"customers.csv","rows":0})"); }},
      {"all rows added to a table in one commit",
       [](UnfinishedImports& t) {
         t.commit("t_people", "name", 3, R"(,"import_run":{"file":"customers.csv","rows":3})");
       }},
      {"a refused batch adds nothing to the record",
       [](UnfinishedImports& t) { t.commit("t_people", "no_such_field", 3, run_of_ten); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    journal.clear();
    c.steps(*this);
    EXPECT_EQ(count("SELECT count(*) FROM _sys_meta WHERE key LIKE 'import_run:%'"), 0);
    EXPECT_TRUE(settle().empty());
    EXPECT_TRUE(journal.empty());
  }
}

TEST_F(UnfinishedImports, AnUnreadableRecordIsRemovedWithAJournalLineAndTheTableStays) {
  ASSERT_TRUE(
      db::set_meta_value(engine->database.connection, schema_change::unfinished_import_key("t_people"), "{not json"));
  EXPECT_TRUE(settle().empty());
  EXPECT_EQ(count("SELECT count(*) FROM t_people"), 2);
  EXPECT_FALSE(record_of("t_people"));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0], "an unreadable record of an import into t_people was removed");
}

}  // namespace unfinished_import_test
}  // namespace velk::core::engine
