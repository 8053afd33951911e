// The checkpoint after changing commands: run on its own thread, outside the engine's lock and after
// the answer, once for changes that come together, and not for a command that changed nothing; and
// the cut of a long log it copied whole.
#include "core/engine/state/checkpoint_turn.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <optional>
#include <thread>

#include "core/db/sqlite/log_cache.hpp"
#include "core/engine/engine.hpp"
#include "core/engine/engine_testing.hpp"

namespace velk::core::engine {
namespace checkpoint_turn_test {

using testing::EngineFixture;
namespace t = velk::core::testing;

TEST_F(EngineFixture, OneCheckpointCoversTheChangesNotedBeforeItBegan) {
  CheckpointTurn& turn = engine->checkpoint_turn;
  ASSERT_TRUE(turn.available());
  turn.settle();
  const std::uint64_t before = turn.runs();
  const std::uint64_t first = turn.note_change();
  const std::uint64_t second = turn.note_change();
  turn.cover(second);
  turn.settle();
  EXPECT_EQ(turn.runs(), before + 1);
  turn.cover(first);  // began after the first was noted
  turn.cover(second);
  turn.cover(0);
  turn.settle();
  EXPECT_EQ(turn.runs(), before + 1);
  turn.cover(turn.note_change());
  turn.settle();
  EXPECT_EQ(turn.runs(), before + 2);
}

TEST_F(EngineFixture, AChangingCommandIsCheckpointedAfterTheEngineLockIsLetGo) {
  CheckpointTurn& turn = engine->checkpoint_turn;
  turn.settle();
  std::atomic<int> runs = 0;
  std::atomic<bool> lock_was_free = false;
  turn.set_before_run([&] {
    ++runs;
    // Another request could take the engine's lock now, while this checkpoint syncs the disk.
    if (engine->mutex().try_lock()) {
      lock_was_free = true;
      engine->mutex().unlock();
    }
  });
  ASSERT_TRUE(run(t::admin_caller, Command::make<kinds::enter_maintenance>()));
  turn.settle();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(lock_was_free);

  // A reading command, and a changing one that was refused, ask for none.
  ASSERT_TRUE(run(t::reader_caller, Command::make<kinds::list_tables>()));
  EXPECT_FALSE(run(t::reader_caller, Command::make<kinds::leave_maintenance>()));
  turn.settle();
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(run(t::admin_caller, Command::make<kinds::leave_maintenance>()));
  turn.settle();
  EXPECT_EQ(runs, 2);
}

// Holds the turn's first checkpoint before it begins until `go`; later ones run at once.
struct HeldFirst {
  std::latch running{1};
  std::latch go{1};
  std::atomic<int> runs = 0;
  explicit HeldFirst(CheckpointTurn& turn) {
    turn.set_before_run([this] {
      if (++runs > 1) return;
      running.count_down();
      go.wait();
    });
  }
};

// A save is answered while the checkpoint it asked for still syncs the disk (here held before it
// begins), and so is every save after it; the changes those ask for meanwhile share one more
// checkpoint once the held one is done, and everything is copied into the file in the end.
TEST_F(EngineFixture, ASaveIsAnsweredWhileItsCheckpointIsStillRunning) {
  CheckpointTurn& turn = engine->checkpoint_turn;
  turn.settle();
  const std::uint64_t before = turn.runs();
  HeldFirst held(turn);
  const auto insert = [&](const char* name) {
    return run(t::full_caller,
               Command::make<kinds::commit_edit>({"t_people", {row_edit::Insert{{{"name", Value::text(name)}}}}}));
  };
  auto first = std::async(std::launch::async, [&] { return insert("Held"); });
  const bool answered = first.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  held.running.wait();
  bool later_answered = false;
  if (answered) {
    auto later = std::async(std::launch::async, [&] {
      for (const char* name : {"Ben", "Cy", "Di"}) {
        if (!insert(name)) return false;
      }
      return true;
    });
    later_answered = later.wait_for(std::chrono::seconds(30)) == std::future_status::ready && later.get();
  }
  EXPECT_EQ(held.runs, 1) << "nothing else checkpoints while one is held";
  held.go.count_down();
  ASSERT_TRUE(answered) << "the save waited for its checkpoint";
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(later_answered);
  turn.settle();
  EXPECT_EQ(held.runs, 2);
  EXPECT_EQ(turn.runs(), before + 2);
  const auto [log, done] = turn.last_frames();
  EXPECT_GT(log, 0);
  EXPECT_EQ(done, log);
  EXPECT_EQ(engine->database.connection.first_int64("SELECT count(*) FROM t_people")->value_or(-1), 6)
      << "the two of the fixture and the four saved";
}

// The stop lets a checkpoint that runs finish and runs those asked for, then runs none.
TEST_F(EngineFixture, ClosingWaitsForTheCheckpointsAskedAndRunsNoneAfter) {
  CheckpointTurn& turn = engine->checkpoint_turn;
  turn.settle();
  const std::uint64_t before = turn.runs();
  HeldFirst held(turn);
  turn.cover(turn.note_change());
  held.running.wait();
  turn.cover(turn.note_change());  // noted after the held one began
  auto closed = std::async(std::launch::async, [&] { turn.close(); });
  EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  held.go.count_down();
  closed.get();
  EXPECT_EQ(turn.runs(), before + 2);
  EXPECT_FALSE(turn.available());
  turn.cover(turn.note_change());
  turn.settle();
  EXPECT_EQ(turn.runs(), before + 2);
}

// The turn's connection reads nothing else, so it must have found the log itself: a checkpoint on
// a connection that never read the file runs on no log at all.
TEST_F(EngineFixture, TheCheckpointCopiesTheLogIntoTheFile) {
  CheckpointTurn& turn = engine->checkpoint_turn;
  ASSERT_TRUE(run(t::full_caller,
                  Command::make<kinds::commit_edit>({"t_people", {row_edit::Insert{{{"name", Value::text("Cy")}}}}})));
  turn.settle();
  ASSERT_GE(turn.runs(), 1u);
  const auto [log, done] = turn.last_frames();
  EXPECT_GT(log, 0);
  EXPECT_EQ(done, log);
}

// A log longer than the size the turn cuts from, copied whole by the checkpoint after a save, is cut
// to nothing by the turn before any other save; on an ordinary day the log is short and stays as it
// is; and a reader whose snapshot still reads the log's frames keeps it whole without the turn
// waiting for it, its snapshot reading on as before, until a later checkpoint finds none in the way.
struct LogCut : EngineFixture {
  std::int64_t log_bytes() const { return db::log_bytes(engine->database.path.string() + "-wal"); }
  bool insert(const char* name) {
    return run(t::full_caller,
               Command::make<kinds::commit_edit>({"t_people", {row_edit::Insert{{{"name", Value::text(name)}}}}}))
        .has_value();
  }
};

TEST_F(LogCut, ALongLogCopiedWholeIsCutBeforeTheNextSave) {
  struct Case {
    const char* what;
    bool long_log;
  };
  for (const Case& c : {Case{"a log longer than the size cut from", true}, Case{"an ordinary day's log", false}}) {
    SCOPED_TRACE(c.what);
    CheckpointTurn& turn = engine->checkpoint_turn;
    turn.settle();
    if (c.long_log) turn.set_cut_from(0);
    const std::uint64_t cuts = turn.cuts();
    ASSERT_TRUE(insert(c.what));
    turn.settle();
    const auto [log, done] = turn.last_frames();
    EXPECT_EQ(done, log);
    EXPECT_EQ(turn.cuts(), cuts + (c.long_log ? 1 : 0));
    if (c.long_log)
      EXPECT_EQ(log_bytes(), 0) << "cut by the turn, before any save";
    else
      EXPECT_GT(log_bytes(), 0) << "left for the next save to start over";
    turn.set_cut_from(db::log_size_limit);
  }
  ASSERT_TRUE(insert("After"));
  EXPECT_EQ(engine->database.connection.first_int64("SELECT count(*) FROM t_people")->value_or(-1), 5);
}

TEST_F(LogCut, AReaderOnAnOlderSnapshotKeepsTheLogWithoutWaitingForIt) {
  CheckpointTurn& turn = engine->checkpoint_turn;
  turn.settle();
  turn.set_cut_from(0);
  const std::uint64_t cuts = turn.cuts();
  // The reader takes its snapshot while the save's frames are in the log and not yet in the file.
  auto reader = Connection::open(engine->database.path.native(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  ASSERT_TRUE(reader);
  std::optional<std::int64_t> seen;
  turn.set_before_run([&] {
    if (seen || !reader->exec("BEGIN")) return;
    if (auto count = reader->first_int64("SELECT count(*) FROM t_people"); count && *count) seen = **count;
  });
  ASSERT_TRUE(insert("Held"));
  turn.settle();  // returns with the reader still in the way
  turn.set_before_run({});
  ASSERT_EQ(seen, 3);
  const auto [log, done] = turn.last_frames();
  EXPECT_EQ(done, log) << "the reader's snapshot is the newest, so everything is copied";
  EXPECT_EQ(turn.cuts(), cuts);
  EXPECT_GT(log_bytes(), 0);
  EXPECT_EQ(reader->first_int64("SELECT count(*) FROM t_people")->value_or(-1), 3);
  ASSERT_TRUE(reader->exec("COMMIT"));
  ASSERT_TRUE(insert("Later"));
  turn.settle();
  EXPECT_EQ(turn.cuts(), cuts + 1);
  EXPECT_EQ(log_bytes(), 0);
  EXPECT_EQ(reader->first_int64("SELECT count(*) FROM t_people")->value_or(-1), 4);
}

TEST(CheckpointTurn, ADatabaseInMemoryHasNone) {
  CheckpointTurn turn(":memory:");
  EXPECT_FALSE(turn.available());
  turn.cover(turn.note_change());
  turn.settle();
  EXPECT_EQ(turn.runs(), 0u);
}

}  // namespace checkpoint_turn_test
}  // namespace velk::core::engine
