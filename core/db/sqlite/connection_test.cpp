// The connection and statement wrappers, and the quoting every name goes through.
#include "core/db/sqlite/connection.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "core/db/sqlite/quote.hpp"

namespace velk::core::db {
namespace connection_test {

Connection memory() {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(db.has_value());
  return std::move(*db);
}

TEST(Quote, DoublesTheQuoteInsideAndWrapsTheName) {
  EXPECT_EQ(quote_ident("orders"), "\"orders\"");
  EXPECT_EQ(quote_ident("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(quote_ident(""), "\"\"");
  EXPECT_EQ(quote_literal("it's"), "'it''s'");
  EXPECT_EQ(qualified_column("orders", "_id"), "\"orders\".\"_id\"");
  EXPECT_EQ(qualified_column("a\"b", "c"), "\"a\"\"b\".\"c\"");
}

TEST(Quote, ANameCannotBreakOutOfItsQuotes) {
  Connection db = memory();
  const std::string name = "x\"; DROP TABLE t; --";
  ASSERT_TRUE(db.exec("CREATE TABLE t (a)"));
  ASSERT_TRUE(db.exec("CREATE TABLE " + quote_ident(name) + " (a)"));
  auto count = db.first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'table'");
  ASSERT_TRUE(count);
  EXPECT_EQ(**count, 2);
  EXPECT_TRUE(db.first_int64("SELECT count(*) FROM " + quote_ident(name)));
}

TEST(Connection, BindsReadsAndReportsErrors) {
  Connection db = memory();
  ASSERT_TRUE(db.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n)"));
  auto insert = db.prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)");
  ASSERT_TRUE(insert);
  const std::uint8_t bytes[] = {1, 2, 3};
  insert->bind(1, std::int64_t{-5}).bind(2, 1.5).bind(3, "h\xC3\xA9").bind_blob(4, bytes).bind(5, nullptr);
  ASSERT_TRUE(insert->run());
  EXPECT_EQ(db.changes(), 1);

  auto select = db.prepare("SELECT i, r, s, b, n FROM t");
  ASSERT_TRUE(select);
  auto row = select->step();
  ASSERT_TRUE(row && *row);
  EXPECT_EQ(select->column_int64(0), -5);
  EXPECT_EQ(select->column_double(1), 1.5);
  EXPECT_EQ(select->column_text(2), "h\xC3\xA9");
  EXPECT_EQ(select->column_blob(3), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(select->column_type(4), ColumnType::null);
  EXPECT_EQ(select->column_optional_text(4), std::nullopt);
  auto done = select->step();
  ASSERT_TRUE(done);
  EXPECT_FALSE(*done);

  auto bad = db.prepare("SELECT nocol FROM t");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "no such column: nocol");
  EXPECT_EQ(sqlite_error_text(bad.error()), "no such column: nocol");
  EXPECT_EQ(sqlite_error_text(SqliteError{SQLITE_CONSTRAINT, ""}), "constraint failed");
}

TEST(Connection, AFailedBindIsReportedByTheStep) {
  Connection db = memory();
  auto stmt = db.prepare("SELECT ?1");
  ASSERT_TRUE(stmt);
  stmt->bind(5, std::int64_t{1});  // no parameter 5
  auto row = stmt->step();
  ASSERT_FALSE(row);
  EXPECT_EQ(row.error().primary_code(), SQLITE_RANGE);
}

TEST(Connection, InvalidTextReadsWithReplacementCharacters) {
  Connection db = memory();
  auto text = db.first_text("SELECT CAST(x'61ff62' AS TEXT)");
  ASSERT_TRUE(text);
  EXPECT_EQ(**text,
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Connection, RefusesAPathWithAZeroByte) {
  auto db = Connection::open(std::string_view("a\0b", 3), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().primary_code(), SQLITE_CANTOPEN);
}

}  // namespace connection_test
}  // namespace velk::core::db
