// The checkpoint after changing commands: run outside the engine's lock, once for changes that come
// together, and not for a command that changed nothing.
#include "core/engine/state/checkpoint_turn.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "core/engine/engine.hpp"
#include "core/engine/engine_testing.hpp"

namespace velk::core::engine {
namespace checkpoint_turn_test {

using testing::EngineFixture;
namespace t = velk::core::testing;

TEST_F(EngineFixture, OneCheckpointCoversTheChangesNotedBeforeItBegan) {
  CheckpointTurn& turn = engine->checkpoint_turn;
  ASSERT_TRUE(turn.available());
  const std::uint64_t before = turn.runs();
  const std::uint64_t first = turn.note_change();
  const std::uint64_t second = turn.note_change();
  turn.cover(second);
  EXPECT_EQ(turn.runs(), before + 1);
  turn.cover(first);  // began after the first was noted
  turn.cover(second);
  turn.cover(0);
  EXPECT_EQ(turn.runs(), before + 1);
  turn.cover(turn.note_change());
  EXPECT_EQ(turn.runs(), before + 2);
}

TEST_F(EngineFixture, AChangingCommandIsCheckpointedAfterTheEngineLockIsLetGo) {
  CheckpointTurn& turn = engine->checkpoint_turn;
  int runs = 0;
  bool lock_was_free = false;
  turn.before_run = [&] {
    ++runs;
    // Another request could take the engine's lock now, while this checkpoint syncs the disk.
    std::thread other([&] {
      if (engine->mutex().try_lock()) {
        lock_was_free = true;
        engine->mutex().unlock();
      }
    });
    other.join();
  };
  ASSERT_TRUE(run(t::admin_caller, Command::make<kinds::enter_maintenance>()));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(lock_was_free);

  // A reading command, and a changing one that was refused, ask for none.
  ASSERT_TRUE(run(t::reader_caller, Command::make<kinds::list_tables>()));
  EXPECT_FALSE(run(t::reader_caller, Command::make<kinds::leave_maintenance>()));
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(run(t::admin_caller, Command::make<kinds::leave_maintenance>()));
  EXPECT_EQ(runs, 2);
}

// A change whose cover meets another caller's checkpoint running answers without waiting behind
// its disk syncs; that caller runs one more checkpoint for it once its own is done.
TEST_F(EngineFixture, ACoverMeetingACheckpointRunningLeavesItToThatCaller) {
  CheckpointTurn& turn = engine->checkpoint_turn;
  std::latch running{1};
  std::latch go{1};
  std::atomic<int> runs = 0;
  turn.before_run = [&] {
    if (++runs > 1) return;
    running.count_down();
    go.wait();
  };
  const std::uint64_t first = turn.note_change();
  std::thread holder([&] { turn.cover(first); });
  running.wait();
  const std::uint64_t second = turn.note_change();
  auto other = std::async(std::launch::async, [&] { turn.cover(second); });
  EXPECT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(runs, 1);
  go.count_down();
  holder.join();
  EXPECT_EQ(runs, 2);
  turn.cover(second);
  EXPECT_EQ(runs, 2);
}

// The turn's connection reads nothing else, so it must have found the log itself: a checkpoint on
// a connection that never read the file runs on no log at all.
TEST_F(EngineFixture, TheCheckpointCopiesTheLogIntoTheFile) {
  CheckpointTurn& turn = engine->checkpoint_turn;
  ASSERT_TRUE(run(t::full_caller,
                  Command::make<kinds::commit_edit>({"t_people", {row_edit::Insert{{{"name", Value::text("Cy")}}}}})));
  ASSERT_GE(turn.runs(), 1u);
  const auto [log, done] = turn.last_frames();
  EXPECT_GT(log, 0);
  EXPECT_EQ(done, log);
}

TEST(CheckpointTurn, ADatabaseInMemoryHasNone) {
  CheckpointTurn turn(":memory:");
  EXPECT_FALSE(turn.available());
  turn.cover(turn.note_change());
  EXPECT_EQ(turn.runs(), 0u);
}

}  // namespace checkpoint_turn_test
}  // namespace velk::core::engine
