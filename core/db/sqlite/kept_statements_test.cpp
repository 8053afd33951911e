// The first-column readings over kept statements: a row, no row and NULL, lent from the keeper or
// prepared for the one reading, and a kept statement left ready for the next reading.
#include "core/db/sqlite/kept_statements.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

namespace velk::core::db {
namespace kept_statements_test {

Connection memory() {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(db.has_value());
  EXPECT_TRUE(
      db->exec("CREATE TABLE t(k INTEGER, name TEXT, n INTEGER);"
               "INSERT INTO t VALUES (1, 'Orders', 7), (2, NULL, NULL)"));
  return std::move(*db);
}

TEST(KeptStatements, FirstColumnIsTheRowsValueOrNone) {
  Connection db = memory();
  KeptStatements keeper;
  struct Case {
    std::int64_t key;
    std::optional<std::string> text;
    std::optional<std::int64_t> number;
  };
  const Case cases[] = {
      {1, "Orders", 7},                 // a row
      {2, std::nullopt, std::nullopt},  // a row holding NULL
      {3, std::nullopt, std::nullopt},  // no row
      {1, "Orders", 7},                 // the kept statement again, with new bindings
  };
  for (KeptStatements* kept : {&keeper, static_cast<KeptStatements*>(nullptr)}) {
    for (const Case& c : cases) {
      auto text = first_text_kept(db, kept, "SELECT name FROM t WHERE k = ?1", c.key);
      ASSERT_TRUE(text) << text.error().message;
      EXPECT_EQ(*text, c.text) << c.key;
      auto number = first_int64_kept(db, kept, "SELECT n FROM t WHERE k = ?1", c.key);
      ASSERT_TRUE(number) << number.error().message;
      EXPECT_EQ(*number, c.number) << c.key;
    }
  }
}

TEST(KeptStatements, FirstColumnPassesOnTheStatementsError) {
  Connection db = memory();
  KeptStatements keeper;
  EXPECT_FALSE(first_text_kept(db, &keeper, "SELECT name FROM missing"));
  EXPECT_FALSE(first_int64_kept(db, nullptr, "SELECT n FROM missing"));
}

// The statements every request lends stay prepared however many others are lent once in between,
// and the keeper never holds more than its most; each comes back reset, its bindings cleared.
TEST(KeptStatements, TheOnesInUseStayPreparedAmongManyLentOnce) {
  Connection db = memory();
  KeptStatements keeper;
  const std::string often = "SELECT name FROM t WHERE k = ?1";
  // How many times the kept statement was run: it counts on only while it is the same one.
  auto runs = [&] {
    auto lent = keeper.lend(db, often);
    EXPECT_TRUE(lent);
    return sqlite3_stmt_status((*lent)->handle(), SQLITE_STMTSTATUS_RUN, 0);
  };
  for (int i = 0; i < 3 * static_cast<int>(KeptStatements::most_kept); ++i) {
    auto text = first_text_kept(db, &keeper, often, std::int64_t{1});
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, "Orders");
    ASSERT_TRUE(first_int64_kept(db, &keeper, "SELECT " + std::to_string(i)));
    EXPECT_LE(keeper.size(), KeptStatements::most_kept);
  }
  EXPECT_EQ(runs(), 3 * static_cast<int>(KeptStatements::most_kept));
  // Read again without binding: the last reading's key is gone with it.
  auto unbound = first_text_kept(db, &keeper, often);
  ASSERT_TRUE(unbound) << unbound.error().message;
  EXPECT_EQ(*unbound, std::nullopt);
}

}  // namespace kept_statements_test
}  // namespace velk::core::db
