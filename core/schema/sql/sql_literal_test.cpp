// Stored values written into a table's DDL as SQL literals.
#include "core/schema/sql/sql_literal.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "core/db/sqlite/connection.hpp"

namespace velk::core::schema {
namespace sql_literal_test {

TEST(SqlLiteral, WritesEachKind) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    SqlValue value;
    std::string literal;
  };
  const std::vector<Case> cases{
      {SqlNull{}, "NULL"},
      {std::int64_t{-42}, "-42"},
      {100.0, "100.0"},
      {0.5, "0.5"},
      {123.25, "123.25"},
      {0.0, "0.0"},
      {0.00001, "1e-5"},
      {1.5e-5, "1.5e-5"},
      {1e16, "1e16"},
      {-2.5e20, "-2.5e20"},
      {0.1, "0.1"},
      {inf, "9e999"},
      {-inf, "-9e999"},
      {std::nan(""), "NULL"},
      {std::string("it's"), "'it''s'"},
      {SqlBlob{{1, 2}}, "NULL"},
  };
  for (const Case& c : cases) EXPECT_EQ(sql_literal(c.value), c.literal) << c.literal;
  EXPECT_FALSE(sql_literal(std::string("a\0b", 3)));
}

// What is written reads back in SQLite as the same value.
TEST(SqlLiteral, ReadsBackAsTheSameValue) {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db);
  for (const double d : {100.0, 0.1, 1e-5, 1e16, 123456789.125, std::numeric_limits<double>::infinity()}) {
    auto stmt = db->prepare("SELECT " + *sql_literal(d) + " = ?1");
    ASSERT_TRUE(stmt);
    stmt->bind(1, d);
    ASSERT_TRUE(stmt->step());
    EXPECT_EQ(stmt->column_int64(0), 1) << d;
  }
}

}  // namespace sql_literal_test
}  // namespace velk::core::schema
