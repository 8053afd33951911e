// A turn on the engine: another request waits for the whole run of commands, and the checkpoint its
// changes asked for runs after the lock is let go.
#include "core/engine/engine_turn.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"

#include <atomic>
#include <future>
#include <thread>

#include "core/engine/engine_testing.hpp"

namespace velk::core::engine {
namespace engine_turn_test {

using testing::EngineFixture;
namespace t = velk::core::testing;

TEST_F(EngineFixture, AnotherRequestWaitsForTheWholeTurn) {
  std::future<Answer> other;
  {
    EngineTurn turn(*engine);
    ASSERT_TRUE(turn.run(t::admin_caller, Command::make<kinds::enter_maintenance>()));
    other = std::async(std::launch::async,
                       [this] { return run(t::admin_caller, Command::make<kinds::leave_maintenance>()); });
    while (engine->mutex().waiting() == 0) std::this_thread::yield();
    // Between the turn's commands the other request still waits in line.
    EXPECT_EQ(other.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    ASSERT_TRUE(turn.run(t::reader_caller, Command::make<kinds::list_tables>()));
    EXPECT_EQ(other.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  }
  EXPECT_TRUE(other.get());
}

TEST_F(EngineFixture, ATurnsChangesAreCheckpointedOnceItEnds) {
  CheckpointTurn& checkpoints = engine->checkpoint_turn;
  ASSERT_TRUE(checkpoints.available());
  checkpoints.settle();
  std::atomic<bool> lock_was_free = false;
  checkpoints.set_before_run([&] {
    std::thread other([&] {
      if (engine->mutex().try_lock()) {
        lock_was_free = true;
        engine->mutex().unlock();
      }
    });
    other.join();
  });
  const std::uint64_t before = checkpoints.runs();
  {
    EngineTurn turn(*engine);
    ASSERT_TRUE(turn.run(t::admin_caller, Command::make<kinds::enter_maintenance>()));
    ASSERT_TRUE(turn.run(t::admin_caller, Command::make<kinds::leave_maintenance>()));
    checkpoints.settle();
    EXPECT_EQ(checkpoints.runs(), before);
  }
  checkpoints.settle();
  EXPECT_EQ(checkpoints.runs(), before + 1);
  EXPECT_TRUE(lock_was_free);
  // A turn that changed nothing asks for none.
  {
    EngineTurn idle(*engine);
  }
  checkpoints.settle();
  EXPECT_EQ(checkpoints.runs(), before + 1);
}

// Who holds the turn is said from before the lock is had (a request that comes while the turn waits
// in line would wait for the whole turn as well) until the lock is let go; a turn named by nobody
// says nothing.
TEST_F(EngineFixture, ATurnSaysWhoseItIsWhileItWaitsAndWhileItHoldsTheLock) {
  std::unique_lock other(engine->mutex());
  auto turn = std::async(std::launch::async, [this] {
    EngineTurn held(*engine, {"Ana", "Orders"});
    EXPECT_EQ(engine->turn_for.held(), (TurnFor{"Ana", "Orders"}));
    EXPECT_TRUE(held.run(t::admin_caller, Command::make<kinds::list_tables>()));
  });
  while (engine->mutex().waiting() == 0) std::this_thread::yield();
  EXPECT_EQ(engine->turn_for.held(), (TurnFor{"Ana", "Orders"}));
  other.unlock();
  turn.get();
  EXPECT_FALSE(engine->turn_for.held());
  {
    EngineTurn unnamed(*engine);
    EXPECT_FALSE(engine->turn_for.held());
  }
}

}  // namespace engine_turn_test
}  // namespace velk::core::engine
