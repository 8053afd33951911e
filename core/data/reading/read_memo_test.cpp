// Counts kept between pages: the same totals as counting afresh, after writes by this connection,
// by another connection on the same file, and inside a transaction that is then rolled back.
#include "core/data/reading/read_memo.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "core/data/reading/row_reading.hpp"
#include "core/db/files/open_database.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::data {
namespace read_memo_test {

namespace t = velk::core::testing;

struct RowReadingMemo : t::EngineFixture {
  ReadMemo memo;
  const Connection& db() { return engine->database.connection; }
  RowPage page(const ReadSight& sight = {}, const Find& find = {}) {
    auto p = read_row_page(db(), "t_people", find, {{"name", false}}, 0, 10, sight, &memo);
    EXPECT_TRUE(p) << (p ? "" : p.error().text());
    return p ? *p : RowPage{};
  }
  void expect_totals(std::uint64_t total, std::uint64_t table_total, const ReadSight& sight = {},
                     const Find& find = {}) {
    const RowPage p = page(sight, find);
    EXPECT_EQ(p.total, total);
    EXPECT_EQ(p.table_total, table_total);
    EXPECT_EQ(p.rows.size(), total);
  }
};

TEST_F(RowReadingMemo, CountsFollowEveryWriteWhoeverMakesIt) {
  const Find named_c{{FindRequest{{Criterion{.field = "name", .test = test::StartsWith{"C"}}}}}};
  expect_totals(2, 2);
  expect_totals(0, 2, {}, named_c);
  ASSERT_TRUE(db().exec("INSERT INTO t_people (name) VALUES ('Cleo')"));
  expect_totals(3, 3);
  expect_totals(1, 3, {}, named_c);

  // Another connection on the same file, as a second engine has.
  auto other = open_database_file(engine->database.path, rebuild_view_at_opening);
  ASSERT_TRUE(other) << other.error().text();
  ASSERT_TRUE(other->connection.exec("INSERT INTO t_people (name) VALUES ('Cyd'), ('Dan')"));
  expect_totals(5, 5);
  expect_totals(2, 5, {}, named_c);
  ASSERT_TRUE(other->connection.exec("DELETE FROM t_people WHERE name = 'Dan'"));
  expect_totals(4, 4);

  // Inside a transaction the memo stays out of the way, and a rollback leaves no stale count.
  ASSERT_TRUE(db().exec("BEGIN; DELETE FROM t_people WHERE name = 'Cyd'"));
  expect_totals(3, 3);
  ASSERT_TRUE(db().exec("ROLLBACK"));
  expect_totals(4, 4);
  ASSERT_TRUE(db().exec("BEGIN; INSERT INTO t_people (name) VALUES ('Eve')"));
  expect_totals(5, 5);
  ASSERT_TRUE(db().exec("ROLLBACK"));
  expect_totals(4, 4);

  // After the transactions, the other connection once more.
  ASSERT_TRUE(other->connection.exec("DELETE FROM t_people WHERE _id > 2"));
  expect_totals(2, 2);
}

TEST_F(RowReadingMemo, EachRowFilterAndFindKeepsItsOwnCount) {
  ReadSight narrowed;
  narrowed.sight.row_filter = "name <> 'Bob'";
  const Find ann{{FindRequest{{Criterion{.field = "name", .test = test::Is{Value::text("Ann")}}}}}};
  const Find bob{{FindRequest{{Criterion{.field = "name", .test = test::Is{Value::text("Bob")}}}}}};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    expect_totals(2, 2);
    expect_totals(1, 1, narrowed);
    expect_totals(1, 2, {}, ann);
    expect_totals(1, 2, {}, bob);
    expect_totals(0, 1, narrowed, bob);
  }
}

TEST(ReadMemoSteadiness, ClockChanceAndViewsAreNeverKept) {
  struct Case {
    const char* sql;
    bool steady;
  };
  const Case cases[] = {
      {R"(SELECT count(*) FROM "t_big")", true},
      {R"(SELECT count(*) FROM "t_big" WHERE (velk_fold("name") LIKE ?1 ESCAPE '\'))", true},
      {R"(SELECT count(*) FROM "t_big" WHERE (due < date('now')))", false},
      {R"(SELECT count(*) FROM "t_big" WHERE (stamp < CURRENT_TIMESTAMP))", false},
      {R"(SELECT count(*) FROM "t_big" WHERE (abs(random()) % 2 = 0))", false},
      {R"(SELECT count(*) FROM "_view_t_big")", false},
      {R"(SELECT count(*) FROM "t_big" WHERE (x < julianday(y)))", false},
      {R"(SELECT "_id" FROM "t_big" WHERE ("due_date" > ?1) ORDER BY "updated" ASC, "_id" ASC)", true},
      {R"(SELECT count(*) FROM "t_big" WHERE ("we""ird date" < date("now")))", false},
      // Case does not hide a name, a quoted one shows nothing, and a word at either end counts.
      {R"(SELECT count(*) FROM "T_BIG" WHERE (due < DATE('NOW')))", false},
      {R"(SELECT count(*) FROM "_VIEW_t_big")", false},
      {R"(SELECT "sqlite_like" FROM "t_big")", false},
      {R"(SELECT "now", "random", "pragma" FROM "t_big")", true},
      {R"(SELECT "a" FROM "t_big" ORDER BY "b""c" ASC)", true},
      {R"(random)", false},
      {R"(SELECT 1 FROM "t" WHERE x = "unclosed now)", true},
      {R"(SELECT 1 FROM "t" WHERE x = "closed" AND now)", false},
      {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(answers_steadily(c.sql), c.steady) << c.sql;
}

// A request's turn reads the file's mark once; what it must still notice inside the turn is its own
// connection's row changes, and once the turn is let go for a change, its schema changes too.
TEST_F(RowReadingMemo, ATurnTrustsOneMarkUntilItsOwnConnectionChangesSomething) {
  auto other = open_database_file(engine->database.path, rebuild_view_at_opening);
  ASSERT_TRUE(other) << other.error().text();
  const auto kept = [&] {
    EXPECT_TRUE(memo.refresh(db()));
    return memo.fact("k").has_value();
  };
  ASSERT_TRUE(memo.refresh(db()));
  memo.keep_fact("k", true);
  {
    MemoTurn turn(memo);
    ASSERT_TRUE(kept());
    // Another connection's commit waits for the next request.
    ASSERT_TRUE(other->connection.exec("INSERT INTO t_people (name) VALUES ('Cyd')"));
    EXPECT_TRUE(kept());
    // This connection's own row change is seen at once, inside the turn.
    ASSERT_TRUE(db().exec("INSERT INTO t_people (name) VALUES ('Dan')"));
    EXPECT_FALSE(kept());
    memo.keep_fact("k", true);
    ASSERT_TRUE(kept());
    // A change that moves no row: the turn is let go first, and the next refresh reads the mark.
    memo.hold_turn(false);
    ASSERT_TRUE(db().exec("CREATE TABLE t_aside (x INTEGER)"));
    EXPECT_FALSE(kept());
  }
  memo.keep_fact("k", true);
  {
    MemoTurn turn(memo);
    ASSERT_TRUE(kept());
    ASSERT_TRUE(other->connection.exec("DELETE FROM t_people WHERE name = 'Cyd'"));
  }
  // The next request sees what was committed during the last one.
  EXPECT_FALSE(kept());
  expect_totals(3, 3);
}

// The statements kept on a connection stay prepared while only records change, whoever changes
// them, and go once the schema moves, so a dropped table's statements go with it.
TEST_F(RowReadingMemo, KeptStatementsStayWhileOnlyRecordsChange) {
  auto other = open_database_file(engine->database.path, rebuild_view_at_opening);
  ASSERT_TRUE(other) << other.error().text();
  const std::string counting = "SELECT count(*) FROM t_people";
  auto count = [&] {
    EXPECT_TRUE(memo.refresh(db()));
    auto n = first_int64_kept(db(), &memo.statements(), counting);
    EXPECT_TRUE(n) << (n ? "" : n.error().message);
    return n ? n->value_or(-1) : -1;
  };
  auto runs = [&] {
    auto lent = memo.statements().lend(db(), counting);
    return lent ? sqlite3_stmt_status((*lent)->handle(), SQLITE_STMTSTATUS_RUN, 0) : -1;
  };
  EXPECT_EQ(count(), 2);
  ASSERT_TRUE(other->connection.exec("INSERT INTO t_people (name) VALUES ('Cyd')"));
  EXPECT_EQ(count(), 3);
  ASSERT_TRUE(db().exec("INSERT INTO t_people (name) VALUES ('Dan')"));
  EXPECT_EQ(count(), 4);
  EXPECT_EQ(runs(), 3) << "the same statement, kept";
  ASSERT_TRUE(other->connection.exec("CREATE TABLE t_aside (x INTEGER)"));
  ASSERT_TRUE(memo.refresh(db()));
  EXPECT_EQ(runs(), 0) << "prepared again after the schema moved";
}

// A changing command's gates trust the memo inside its write transaction only while the file is
// at the very state the memo was brought to: nothing written yet by the command, nothing committed
// by anyone else, the schema as it was. This connection's own commits of records keep the gates'
// answers, as outside a transaction.
TEST_F(RowReadingMemo, AChangingCommandsGatesTrustTheMemoOnlyWhileNothingMoved) {
  auto other = open_database_file(engine->database.path, rebuild_view_at_opening);
  ASSERT_TRUE(other) << other.error().text();
  Sight kept_sight;
  kept_sight.hidden = {"name"};
  const auto warm = [&] {
    ASSERT_TRUE(memo.refresh(db()));
    memo.keep_sight(7, "t_people", kept_sight);
  };
  // Inside BEGIN IMMEDIATE, after `before` ran in it, whether the gates trust what is kept.
  const auto trusted_after = [&](const std::string& before) {
    EXPECT_TRUE(db().exec("BEGIN IMMEDIATE"));
    if (!before.empty()) EXPECT_TRUE(db().exec(before));
    const bool trusted = memo.refresh_for_gates(db()) && memo.sight(7, "t_people") != nullptr;
    EXPECT_FALSE(memo.refresh(db())) << "counts and orders are never trusted in a write";
    EXPECT_TRUE(db().exec("ROLLBACK"));
    return trusted;
  };
  struct Case {
    std::string name;
    std::string in_the_write;        // run inside the command's transaction first
    std::string committed_by_other;  // committed by another connection before it began
    bool trusted;
  };
  const std::vector<Case> cases{
      {"nothing written yet", "", "", true},
      {"another connection's checkpoint", "", "PRAGMA wal_checkpoint(PASSIVE)", true},
      {"a row written by the command", "INSERT INTO t_people (name) VALUES ('Eve')", "", false},
      {"a row changed by the command", "UPDATE t_people SET name = name || '!'", "", false},
      {"the schema changed by the command", "CREATE TABLE t_aside (x INTEGER)", "", false},
      {"another connection's commit", "", "INSERT INTO t_people (name) VALUES ('Cyd')", false},
      {"another connection's schema change", "", "CREATE TABLE t_other (x INTEGER)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    warm();
    if (!c.committed_by_other.empty()) ASSERT_TRUE(other->connection.exec(c.committed_by_other));
    EXPECT_EQ(trusted_after(c.in_the_write), c.trusted);
  }
  // Outside a transaction a commit of another connection is seen at the next refresh, as ever.
  warm();
  ASSERT_TRUE(other->connection.exec("UPDATE t_people SET name = name || '?'"));
  EXPECT_TRUE(memo.refresh_for_gates(db()));
  EXPECT_EQ(memo.sight(7, "t_people"), nullptr);

  // The connection's own commit of records, told: the gates' answers stay, in the next write too.
  warm();
  const std::int64_t before = sqlite3_total_changes64(db().handle());
  ASSERT_TRUE(db().exec("INSERT INTO t_people (name) VALUES ('Fay')"));
  memo.note_own_record_commit(before, sqlite3_total_changes64(db().handle()));
  EXPECT_TRUE(trusted_after(""));
  // Untold, the same commit leaves the gates to work their answers out afresh.
  warm();
  ASSERT_TRUE(db().exec("INSERT INTO t_people (name) VALUES ('Gil')"));
  EXPECT_FALSE(trusted_after(""));
}

}  // namespace read_memo_test
}  // namespace velk::core::data
