// Deep pages of a large table sorted along an index: the walk to the page's stretch is read beside
// the engine's lock, other requests are answered meanwhile, and every page (the deep one, those
// beside it, the first, the last, the one just before the end) equals a plain reading, through a
// change landing while the stretch is read and records arriving and leaving after. A table below
// the size that counts as large reads its stretch under the lock as before.
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/data/found_orders/memo_modes_testing.hpp"
#include "core/data/reading/row_reading.hpp"
#include "core/db/files/open_database.hpp"
#include "core/engine/deals_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/engine/turns/request_turn.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace deep_stretch_test {

namespace t = velk::core::testing;
namespace K = kinds;

struct DeepStretch : t::EngineFixture {
  std::optional<Database> behind;  // a connection that writes without the engine knowing
  std::mutex held;
  std::condition_variable moved;
  int started = 0;  // readings aside that reached their start
  bool go = false;

  const Connection& db() { return engine->database.connection; }

  // `large_from`: the largest id from which the table counts as large.
  void start_over(std::uint64_t large_from, std::function<void()> opening = nullptr) {
    let_go();
    SetUp();
    const LivedIn lived = live_in(*engine);
    ASSERT_TRUE(lived.failures.empty()) << lived.failures.front();
    // The checkpoints those changes asked for done, so that none restarts the log while a page is read.
    engine->checkpoint_turn.settle();
    ASSERT_TRUE(db().exec(deals_setup));
    ASSERT_TRUE(db().exec(deals_indexes));
    ASSERT_TRUE(db().exec(tied_deals(80)));
    MemoLimits limits = t::memo_limits(t::MemoMode::aside);
    // Stretches of six records along the index; pages reaching past ten records are deep.
    limits.window_rows = 6;
    limits.order_from = 10;
    limits.count_aside_from = large_from;
    limits.aside_opening = std::move(opening);
    limits.aside_pause = [this] {
      std::unique_lock lock(held);
      ++started;
      moved.notify_all();
      moved.wait(lock, [this] { return go; });
    };
    engine->read_memo = ReadMemo(limits);
    auto third = open_database_file(engine->database.path, rebuild_view_at_opening);
    ASSERT_TRUE(third) << third.error().text();
    behind.emplace(std::move(*third));
    started = 0;
    go = false;
  }

  void TearDown() override { let_go(); }

  void let_go() {
    {
      std::lock_guard lock(held);
      go = true;
    }
    moved.notify_all();
  }
  bool wait_for_start() {
    std::unique_lock lock(held);
    return moved.wait_for(lock, std::chrono::seconds(30), [this] { return started > 0; });
  }

  std::uint64_t total() {
    auto count = db().first_int64("SELECT count(*) FROM t_deals");
    return count && *count ? static_cast<std::uint64_t>(**count) : 0;
  }
};

const Find few_qty{{FindRequest{{Criterion{.field = "qty", .test = test::LessThan{Value::integer(2)}}}}}};

struct Case {
  std::vector<SortKey> sort;
  std::optional<Find> find;
};
const Case cases[] = {
    {{{"label", false}}, std::nullopt},
    {{{"qty", true}}, std::nullopt},
    {{{"due", false}}, std::nullopt},
    {{{"qty", false}}, few_qty},
};

TEST_F(DeepStretch, TheWalkToADeepPlaceIsReadBesideTheLockAndEveryPageEqualsAPlainReading) {
  for (const bool moved_between : {false, true}) {
    for (const auto& [sort, find] : cases) {
      SCOPED_TRACE(fmt::format("moved {} sort {} find {}", moved_between, sort.front().field, find.has_value()));
      int openings = 0;
      bool wrote = false;
      // The first reader aside makes the counts; the second walks to the deep stretch.
      start_over(0, [&] {
        if (moved_between && ++openings == 2) {
          wrote = behind->connection.exec("DELETE FROM t_deals WHERE \"_id\" % 5 = 0").has_value();
        }
      });
      const Find& found = find ? *find : Find{};
      auto page_at = [&](std::uint64_t offset, std::uint32_t limit) {
        return Command::make<K::query_rows>({"t_deals", find, sort, offset, limit});
      };
      auto first = read_row_page(db(), "t_deals", found, sort, 0, 1, {});
      ASSERT_TRUE(first);
      const std::uint64_t deep = first->total / 2;
      auto asked =
          std::async(std::launch::async, [&] { return handle_request(*engine, t::full_caller, page_at(deep, 4)); });
      if (!wait_for_start()) {
        let_go();
        FAIL() << "the deep page's stretch was never read aside";
      }
      auto answered = std::async(std::launch::async, [&] {
        return handle_request(*engine, t::full_caller, Command::make<K::ping>({"deep"}));
      });
      if (answered.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        let_go();
        FAIL() << "a request waited for the deep page's walk";
      }
      ASSERT_TRUE(answered.get());
      EXPECT_NE(asked.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
      let_go();
      const Answer at_deep = asked.get();
      EXPECT_EQ(wrote, moved_between);
      // Where the file moved, the page shows the file as it is now, not the stretch walked before.
      auto plain_deep = read_row_page(db(), "t_deals", found, sort, deep, 4, {});
      ASSERT_TRUE(at_deep && plain_deep) << (at_deep ? "" : command_error_text(at_deep.error()));
      EXPECT_EQ(t::data_of<ResponseKind::rows>(*at_deep), *plain_deep);

      // The pages beside it, the first, the last and the one just before the end, then the same after
      // a record arrives and after one leaves.
      const char* changes[] = {"", "INSERT INTO t_deals (label, qty, due) VALUES ('aaa', 0, '2024-01-01')",
                               "DELETE FROM t_deals WHERE \"_id\" = (SELECT min(\"_id\") FROM t_deals)"};
      for (const char* change : changes) {
        SCOPED_TRACE(change);
        if (*change != '\0') ASSERT_TRUE(behind->connection.exec(change));
        auto now = read_row_page(db(), "t_deals", found, sort, 0, 1, {});
        ASSERT_TRUE(now);
        const std::uint64_t n = now->total;
        const std::pair<std::uint64_t, std::uint32_t> pages[] = {
            {deep, 4}, {deep + 4, 4}, {deep - 4, 4}, {deep + 2, 6}, {0, 5}, {n - 3, 3}, {n - 7, 6}, {n, 2}, {n / 3, 5}};
        for (const auto& [offset, limit] : pages) {
          const Answer kept = handle_request(*engine, t::full_caller, page_at(offset, limit));
          auto plain = read_row_page(db(), "t_deals", found, sort, offset, limit, {});
          ASSERT_TRUE(kept && plain) << offset;
          EXPECT_EQ(t::data_of<ResponseKind::rows>(*kept), *plain) << "offset " << offset << " limit " << limit;
        }
      }
    }
  }
}

// A deep page left in line behind another request is read by that request's thread, which holds
// the lock when the page's turn comes: the walk still goes aside with the lock let go, the one
// behind is answered meanwhile, and the page reaches its own caller equal to a plain reading.
TEST_F(DeepStretch, ADeepPageAnsweredInLineStillWalksBesideTheLock) {
  start_over(0);
  const std::vector<SortKey> sort{{"label", false}};
  auto first = read_row_page(db(), "t_deals", Find{}, sort, 0, 1, {});
  ASSERT_TRUE(first);
  const std::uint64_t deep = first->total / 2;
  engine->mutex().lock();
  auto asked = std::async(std::launch::async, [&] {
    return handle_request(*engine, t::full_caller,
                          Command::make<K::query_rows>({"t_deals", std::nullopt, sort, deep, 4}));
  });
  while (engine->mutex().waiting() < 1) std::this_thread::yield();
  // The holder answers the deep page in its place, on its own thread.
  auto holder = std::async(std::launch::async, [&] { engine->mutex().unlock_answering(answered_per_turn); });
  if (!wait_for_start()) {
    let_go();
    FAIL() << "the deep page's stretch was never read aside";
  }
  auto answered = std::async(std::launch::async,
                             [&] { return handle_request(*engine, t::full_caller, Command::make<K::ping>({"deep"})); });
  if (answered.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    let_go();
    FAIL() << "a request waited for the deep page's walk";
  }
  EXPECT_TRUE(answered.get());
  let_go();
  holder.get();
  const Answer at_deep = asked.get();
  auto plain = read_row_page(db(), "t_deals", Find{}, sort, deep, 4, {});
  ASSERT_TRUE(at_deep && plain) << (at_deep ? "" : command_error_text(at_deep.error()));
  EXPECT_EQ(t::data_of<ResponseKind::rows>(*at_deep), *plain);
  EXPECT_EQ(engine->mutex().waiting(), 0u);
}

// On an ordinary day the guard stays out of the way: a table below the size that counts as large
// walks to its deep stretch under the lock, a reading without the engine's request never waits
// aside, and a deep page already kept is a slice with nothing read aside again.
TEST_F(DeepStretch, PagesThatNeedNoWalkAsideReadNothingAside) {
  for (const auto& [sort, find] : cases) {
    SCOPED_TRACE(sort.front().field);
    const Find& found = find ? *find : Find{};
    auto page_at = [&](std::uint64_t offset) {
      return Command::make<K::query_rows>({"t_deals", find, sort, offset, 4});
    };
    start_over(1'000'000);
    const std::uint64_t deep = total() / 2;
    const Answer small = handle_request(*engine, t::full_caller, page_at(deep));
    auto plain = read_row_page(db(), "t_deals", found, sort, deep, 4, {});
    ASSERT_TRUE(small && plain);
    EXPECT_EQ(t::data_of<ResponseKind::rows>(*small), *plain);
    EXPECT_EQ(started, 0) << "a small table's walk is read under the lock";

    start_over(0);
    auto direct = read_row_page(db(), "t_deals", found, sort, deep, 4, {}, &engine->read_memo);
    ASSERT_TRUE(direct);
    EXPECT_EQ(*direct, *plain);
    EXPECT_EQ(started, 0) << "a reading that cannot let the lock go reads in place";
    const Answer sliced = handle_request(*engine, t::full_caller, page_at(deep));
    ASSERT_TRUE(sliced);
    EXPECT_EQ(t::data_of<ResponseKind::rows>(*sliced), *plain);
    EXPECT_EQ(started, 0) << "a kept stretch serves the page without a walk";
  }
}

}  // namespace deep_stretch_test
}  // namespace velk::core::engine
