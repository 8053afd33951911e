// The strict row readers: which storage classes each takes, and that nothing stored is altered.
#include "core/db/sqlite/row_readers.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "core/db/sqlite/connection.hpp"

namespace velk::core::db {
namespace row_readers_test {

Connection memory() {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(db.has_value());
  return std::move(*db);
}

Statement one_row(const Connection& db, const char* sql) {
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt) << sql;
  EXPECT_TRUE(stmt->step().value_or(false)) << sql;
  return std::move(*stmt);
}

// "ok" or the error's message.
template <class T>
std::string outcome(const velk::Expected<T, SqliteError>& r) {
  return r ? "ok" : r.error().message;
}

TEST(RowReaders, EachReaderTakesOnlyItsStorageClasses) {
  Connection db = memory();
  // Columns: 0 integer, 1 real, 2 valid text, 3 invalid UTF-8 text, 4 blob, 5 null, 6 a 64-bit integer.
  Statement row = one_row(db, "SELECT 7, 2.5, 'é', CAST(X'41C3' AS TEXT), X'00FF', NULL, 5000000000");
  struct Case {
    const char* reader;
    int column;
    std::string expected;
  };
  auto run = [&](std::string_view reader, int column) -> std::string {
    if (reader == "text") return outcome(read_text(row, column));
    if (reader == "optional text") return outcome(read_optional_text(row, column));
    return outcome(read_stored_value(row, column));
  };
  for (const Case& c : {
           Case{"text", 0, "column 0 holds the wrong storage class Integer"},
           Case{"text", 1, "column 1 holds the wrong storage class Real"},
           Case{"text", 2, "ok"},
           Case{"text", 3, "column 3 holds text that is not valid UTF-8"},
           Case{"text", 5, "column 5 holds the wrong storage class Null"},
           Case{"text", 4, "column 4 holds the wrong storage class Blob"},
           Case{"optional text", 5, "ok"},
           Case{"optional text", 3, "column 3 holds text that is not valid UTF-8"},
           Case{"stored", 3, "column 3 holds text that is not valid UTF-8"},
           Case{"stored", 4, "ok"},
           Case{"stored", 7, "column index 7 is out of range"},
           Case{"text", -1, "column index -1 is out of range"},
       }) {
    EXPECT_EQ(run(c.reader, c.column), c.expected) << c.reader << " of column " << c.column;
  }
  EXPECT_EQ(read_optional_text(row, 5).value(), std::nullopt);
  EXPECT_EQ(read_text(row, 2).value(), "é");
  EXPECT_EQ(std::get<std::int64_t>(read_stored_value(row, 6).value()), 5000000000);
  EXPECT_EQ(std::get<SqlBlob>(read_stored_value(row, 4).value()).bytes, (std::vector<std::uint8_t>{0x00, 0xFF}));
}

TEST(RowReaders, ARowStopsAtItsFirstBadColumn) {
  Connection db = memory();
  Statement good = one_row(db, "SELECT 1, 'a', NULL, X'01'");
  auto values = read_value_row(good);
  ASSERT_TRUE(values) << values.error().message;
  EXPECT_EQ(*values, (std::vector<SqlValue>{std::int64_t{1}, std::string("a"), SqlNull{}, SqlBlob{{1}}}));
  Statement bad = one_row(db, "SELECT 1, CAST(X'FF' AS TEXT), CAST(X'FE' AS TEXT)");
  EXPECT_EQ(outcome(read_value_row(bad)), "column 1 holds text that is not valid UTF-8");
  Statement texts = one_row(db, "SELECT 'x', NULL, 3");
  EXPECT_EQ(outcome(read_optional_text_row(texts)), "column 2 holds the wrong storage class Integer")
      << "a number is not quietly turned into text";
}

TEST(RowReaders, TheParameterCountIsCheckedBeforeAnythingRuns) {
  Connection db = memory();
  auto two = db.prepare("SELECT ?1 + ?2");
  ASSERT_TRUE(two);
  EXPECT_EQ(outcome(check_parameter_count(*two, 1)), "the statement takes 2 parameters, and 1 were bound");
  EXPECT_TRUE(check_parameter_count(*two, 2));
  auto none = db.prepare("SELECT 1");
  ASSERT_TRUE(none);
  EXPECT_TRUE(check_parameter_count(*none, 0));
}

}  // namespace row_readers_test
}  // namespace velk::core::db
