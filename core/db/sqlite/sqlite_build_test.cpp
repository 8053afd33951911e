// The library compiled into the project behaves as the engine expects of SQLite 3.46.
#include "core/db/sqlite/sqlite_build.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

namespace velk::core::db {
namespace sqlite_build_test {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

Db open_memory() {
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  return Db(raw);
}

std::string scalar_text(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return "error";
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return "no row";
  const auto* text = sqlite3_column_text(stmt.get(), 0);
  return text == nullptr ? "null" : reinterpret_cast<const char*>(text);
}

TEST(SqliteBuild, PassesTheStartUpCheck) {
  auto checked = check_sqlite_build();
  EXPECT_TRUE(checked.has_value()) << checked.error();
  EXPECT_GE(sqlite3_libversion_number(), minimum_sqlite_version);
}

TEST(SqliteBuild, BehavesLikeTheVersionTheResultsDependOn) {
  Db db = open_memory();
  struct Case {
    const char* sql;
    const char* expected;
  };
  // Rounding of the exact binary value arrived in 3.43; older libraries give 1.01 and 2.68.
  const Case cases[] = {
      {"SELECT round(1.005, 2)", "1.0"}, {"SELECT round(2.675, 2)", "2.67"}, {"SELECT printf('%.2f', 1.005)", "1.00"},
      {"SELECT sqrt(16.0)", "4.0"},      {"SELECT unhex('414243')", "ABC"},  {"SELECT \"no_such_column\"", "error"},
  };
  for (const Case& c : cases) EXPECT_EQ(scalar_text(db.get(), c.sql), c.expected) << c.sql;
}

TEST(SqliteBuild, HasFullTextSearchAndSpatialIndexes) {
  Db db = open_memory();
  ASSERT_EQ(sqlite3_exec(db.get(),
                         "CREATE VIRTUAL TABLE f USING fts5(body);"
                         "INSERT INTO f VALUES ('the quick brown fox');"
                         "CREATE VIRTUAL TABLE r USING rtree(id, x0, x1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(scalar_text(db.get(), "SELECT count(*) FROM f WHERE f MATCH 'brown'"), "1");
}

}  // namespace sqlite_build_test
}  // namespace velk::core::db
