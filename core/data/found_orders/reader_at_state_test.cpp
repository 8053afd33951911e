// A reading aside starts at the state of the reading it leaves from, without waiting for a
// checkpoint that is copying the log into the file meanwhile, and at that very state when a commit
// came in between.
#include "core/data/found_orders/reader_at_state.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/db/files/faulty_files_testing.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::core::data {
namespace reader_at_state_test {

struct ReaderAtState : ::testing::Test {
  testing::FaultyFiles faults;  // before any connection, so that each goes through it
  testing::TestFolder folder;
  std::string path = (folder / "state.vlk").string();
  std::optional<Connection> db;     // the starting reading's
  std::optional<Connection> other;  // another connection on the file: checkpoints, commits

  void SetUp() override {
    auto opened = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(opened);
    db.emplace(std::move(*opened));
    ASSERT_TRUE(set_connection_pragmas(*db));
    // Left in the log, so that a checkpoint has pages to copy.
    sqlite3_wal_autocheckpoint(db->handle(), 0);
    ASSERT_TRUE(
        db->exec("CREATE TABLE t (x BLOB); INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                 "FROM n WHERE i < 2000) SELECT randomblob(300) FROM n"));
    auto second = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(second);
    other.emplace(std::move(*second));
    ASSERT_TRUE(other->exec("SELECT 1 FROM sqlite_schema LIMIT 1"));
    sqlite3_wal_autocheckpoint(other->handle(), 0);
  }

  static std::int64_t rows(const Connection& c) { return c.first_int64("SELECT count(*) FROM t")->value_or(-1); }
};

// SQLite's own way to a snapshot waits for a checkpoint running to end, its sync of the file
// included; the starting request holds the engine's lock all that while.
TEST_F(ReaderAtState, StartsWhileAnotherConnectionsCheckpointCopiesTheLog) {
  ASSERT_TRUE(db->exec("BEGIN; SELECT count(*) FROM t"));
  bool met = false;
  std::optional<velk::Expected<Connection, CoreError>> aside;
  faults.before_database_write = [&](const void*, sqlite3_int64, int) {
    if (met) return;
    met = true;
    aside.emplace(open_at_state(*db, nullptr));
  };
  int log = 0;
  int done = 0;
  ASSERT_EQ(sqlite3_wal_checkpoint_v2(other->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done), SQLITE_OK);
  faults.before_database_write = nullptr;
  ASSERT_TRUE(met) << "the checkpoint wrote nothing into the file";
  ASSERT_TRUE(aside && *aside) << (aside ? (*aside).error().text() : "");
  EXPECT_EQ(rows(**aside), 2000);
  EXPECT_EQ(done, log);
  ASSERT_TRUE(db->exec("COMMIT"));
}

// A commit in between, with or without a checkpoint after it: the reading aside is at the starting
// reading's state, not at the commit's.
TEST_F(ReaderAtState, ACommitInBetweenIsNotSeen) {
  for (const bool checkpointed : {false, true}) {
    SCOPED_TRACE(checkpointed ? "checkpointed" : "left in the log");
    ASSERT_TRUE(db->exec("BEGIN; SELECT count(*) FROM t"));
    const std::int64_t before = rows(*db);
    auto aside = open_at_state(*db, [&] {
      ASSERT_TRUE(other->exec("INSERT INTO t VALUES (1)"));
      if (checkpointed) ASSERT_TRUE(other->exec("PRAGMA wal_checkpoint(PASSIVE)"));
    });
    ASSERT_TRUE(aside) << aside.error().text();
    EXPECT_EQ(rows(*aside), before);
    ASSERT_TRUE(db->exec("COMMIT"));
    EXPECT_EQ(rows(*db), before + 1);
  }
}

}  // namespace reader_at_state_test
}  // namespace velk::core::data
