// Readings served on a read lane beside the engine's lock: at one state of the file from their
// first reading on, gated and sighted at that state, never seeing a change before it is committed
// whole, and never cut off by the engine closing under them.
#include "core/engine/aside/read_aside.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/db/sqlite/mappings_testing.hpp"
#include "core/engine/engine_testing.hpp"

namespace velk::core::engine {
namespace read_aside_test {

namespace t = velk::core::testing;
namespace K = kinds;

// Long enough for any machine: only a reading that wrongly waits for the lock meets it.
constexpr std::chrono::seconds hang_guard{60};

Command page() { return Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50}); }

// What an answer shows of t_people: the columns, and each record's name (and salary when shown), in id order.
std::string shown(const Answer& a) {
  if (!a) return t::said_key(a);
  const RowPage& page = t::data_of<ResponseKind::rows>(*a);
  std::string out = fmt::format("{} |", fmt::join(page.columns, " "));
  for (const Row& row : page.rows) {
    out += " " + row.values[0].as_text();
    if (page.columns.size() > 1 && page.columns[1] == "salary" && row.values[1].kind() == ValueKind::integer) {
      out += fmt::format("={}", row.values[1].as_integer());
    }
  }
  return fmt::format("{} of {}", out, page.total);
}

// Holds the first `count` readings on lanes inside their snapshots (the next one by default),
// each on a lane of its own, until let go; the readings after them pass.
struct HeldReadings {
  explicit HeldReadings(int count = 1) : count(count), arrived(count) {}
  const int count;
  std::latch arrived;
  std::latch go{1};
  std::atomic<int> taken{0};

  std::function<void()> hook() {
    return [this] {
      if (taken.fetch_add(1) >= count) return;
      arrived.count_down();
      go.wait();
    };
  }
};

struct ReadsAside : t::EngineFixture {
  // Returns once the checkpoint the commit asked for has run, so that one of the test's own finds
  // none running.
  Answer commit(std::vector<RowEdit> edits) {
    Answer committed = run(t::full_caller, Command::make<K::commit_edit>({"t_people", std::move(edits)}));
    engine->checkpoint_turn.settle();
    return committed;
  }
};

TEST_F(ReadsAside, OnlyTheReadingsInOneSnapshotAreServedAside) {
  EXPECT_TRUE(served_aside(K::query_rows));
  EXPECT_TRUE(served_aside(K::found_ids));
  EXPECT_TRUE(served_aside(K::locate_record));
  for (const CommandKind kind :
       {K::ping, K::catch_up, K::describe_table, K::export_csv_text, K::commit_edit, K::lock_record}) {
    EXPECT_FALSE(served_aside(kind)) << static_cast<int>(kind);
  }
}

// A reading asked while a commit of several edits has applied them all but not yet committed
// answers at once, without the lock, and shows none of them; once committed, all of them.
TEST_F(ReadsAside, AReadingDuringAChangeSeesNoneOfItUntilItIsCommittedWhole) {
  std::optional<std::string> during;
  bool answered_in_time = false;
  engine->hooks.after_handler = [&](const Command& c) {
    if (c.kind() != K::commit_edit || during) return;
    auto reading = std::async(std::launch::async, [&] { return shown(run(t::full_caller, page())); });
    answered_in_time = reading.wait_for(hang_guard) == std::future_status::ready;
    // Should the reading have waited for the lock, it is answered once the commit lets go.
    during = answered_in_time ? reading.get() : "(waited for the lock)";
  };
  const Answer done =
      commit({row_edit::Insert{{{"name", Value::text("Cy")}}}, row_edit::Update{1, 0, {{"salary", Value::integer(11)}}},
              row_edit::Insert{{{"name", Value::text("Di")}}}});
  ASSERT_TRUE(done) << command_error_text(done.error());
  EXPECT_TRUE(answered_in_time);
  EXPECT_EQ(during, "name salary code | Ann=10 Bob=20 of 2");
  EXPECT_EQ(shown(run(t::full_caller, page())), "name salary code | Ann=11 Bob=20 Cy Di of 4");
}

// A reading held inside its snapshot while the caller's standing or sight changes and is committed
// answers as the caller stood at its state; the very next reading answers as they stand now, so
// nothing the held one learnt at the older state is taken for the newer.
TEST_F(ReadsAside, GatesAndSightAreThoseOfTheStateTheReadingSees) {
  struct Case {
    const char* what;
    Command change;
    const Caller* who;
    std::string held;
    std::string next;
  };
  auto clerk_grant = [](bool read, std::optional<std::string> filter) {
    return Command::make<K::grant>(GrantArgs{"Clerk", "t_people", {read, false, read, false}, std::move(filter), {}});
  };
  // One after the other, each from the state the one before left.
  const Case cases[] = {
      {"the filter turned round", clerk_grant(true, "Name = 'Bob'"), &t::clerk_caller, "name salary code | Ann=10 of 1",
       "name salary code | Bob=20 of 1"},
      {"a hidden field shown",
       Command::make<K::grant>(GrantArgs{"Reader", "t_people", {true, false, false, false}, std::nullopt, {}}),
       &t::reader_caller, "name code | Ann Bob of 2", "name salary code | Ann=10 Bob=20 of 2"},
      {"reading taken away", clerk_grant(false, std::nullopt), &t::clerk_caller, "name salary code | Bob=20 of 1",
       "denied.read"},
      {"the account suspended", Command::make<K::set_user_active>({11, false}), &t::reader_caller,
       "name salary code | Ann=10 Bob=20 of 2", "denied.accountGone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldReadings held;
    engine->read_lanes.in_snapshot = held.hook();
    auto reading = std::async(std::launch::async, [&] { return shown(run(*c.who, page())); });
    held.arrived.wait();
    // The change goes through the lock and commits while the reading is held on its lane.
    const Answer changed = run(t::full_caller, c.change);
    ASSERT_TRUE(changed) << command_error_text(changed.error());
    held.go.count_down();
    EXPECT_EQ(reading.get(), c.held);
    engine->read_lanes.in_snapshot = nullptr;
    EXPECT_EQ(shown(run(*c.who, page())), c.next);
  }
}

// Closing the lanes waits for the reading on one, which answers whole; meanwhile a new reading
// goes to the lock and is answered there.
TEST_F(ReadsAside, ClosingTheLanesWaitsForTheReadingsOnThem) {
  HeldReadings held;
  engine->read_lanes.in_snapshot = held.hook();
  auto reading = std::async(std::launch::async, [&] { return shown(run(t::full_caller, page())); });
  held.arrived.wait();
  std::atomic<bool> closed{false};
  std::jthread closer([&] {
    engine->read_lanes.close();
    closed = true;
  });
  while (!engine->read_lanes.closing()) std::this_thread::yield();
  EXPECT_EQ(shown(run(t::full_caller, page())), "name salary code | Ann=10 Bob=20 of 2");
  EXPECT_FALSE(closed.load());
  held.go.count_down();
  EXPECT_EQ(reading.get(), "name salary code | Ann=10 Bob=20 of 2");
  closer.join();
  EXPECT_TRUE(closed.load());
  EXPECT_TRUE(commit({row_edit::Insert{{{"name", Value::text("Cy")}}}}));
  EXPECT_EQ(shown(run(t::full_caller, page())), "name salary code | Ann=10 Bob=20 Cy of 3");
}

// The engine going away while a reading is held on a lane waits for it: the lane's connection is
// still open when the reading goes on.
TEST_F(ReadsAside, TheEngineClosingWaitsForTheReadingOnALane) {
  HeldReadings held;
  engine->read_lanes.in_snapshot = held.hook();
  auto reading =
      std::async(std::launch::async, [&, &e = *engine] { return shown(handle_request(e, t::full_caller, page())); });
  held.arrived.wait();
  std::jthread closer([&] { engine.reset(); });
  held.go.count_down();
  EXPECT_EQ(reading.get(), "name salary code | Ann=10 Bob=20 of 2");
}

// A lane reads the file through a mapping of it: what a commit wrote, to the log and then by a
// checkpoint into the file under the mapping, and past its end as the file grows, is what the
// next reading sees.
TEST_F(ReadsAside, ALaneSeesEveryCommitThroughItsMappingOfTheFile) {
  const Connection& db = engine->database.connection;
  EXPECT_EQ(shown(run(t::full_caller, page())), "name salary code | Ann=10 Bob=20 of 2");
  EXPECT_TRUE(t::process_maps(engine->database.path));
  ASSERT_TRUE(commit({row_edit::Update{1, 0, {{"salary", Value::integer(11)}}}}));
  EXPECT_EQ(shown(run(t::full_caller, page())), "name salary code | Ann=11 Bob=20 of 2");
  ASSERT_TRUE(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  EXPECT_EQ(shown(run(t::full_caller, page())), "name salary code | Ann=11 Bob=20 of 2");
  ASSERT_TRUE(commit({row_edit::Update{1, 1, {{"salary", Value::integer(12)}}}}));
  ASSERT_TRUE(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  EXPECT_EQ(shown(run(t::full_caller, page())), "name salary code | Ann=12 Bob=20 of 2");
  const auto size_before = std::filesystem::file_size(engine->database.path);
  std::vector<RowEdit> many;
  for (int i = 0; i < 300; ++i)
    many.push_back(row_edit::Insert{{{"name", Value::text(fmt::format("Z{:03} {:>60}", i, "x"))}}});
  ASSERT_TRUE(commit(std::move(many)));
  ASSERT_TRUE(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  ASSERT_GT(std::filesystem::file_size(engine->database.path), size_before + 4 * 4096);
  const Answer grown = run(t::full_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 252, 50}));
  ASSERT_TRUE(grown);
  const RowPage& rows = t::data_of<ResponseKind::rows>(*grown);
  EXPECT_EQ(rows.total, 302);
  ASSERT_EQ(rows.rows.size(), 50u);
  EXPECT_EQ(rows.rows.back().values[0].as_text(), fmt::format("Z299 {:>60}", "x"));
}

// The pages the engine and its idle lanes gave back, cached and mapped, are read from the file
// again: the readings that follow, on a lane and under the lock, answer as before, and a commit
// after them is seen.
TEST_F(ReadsAside, ReadingsAfterTheCachedPagesWentBackAnswerAsBefore) {
  const std::string before = shown(run(t::full_caller, page()));
  ASSERT_TRUE(run(t::full_caller, Command::make<K::describe_table>({"t_people"})));
  EXPECT_TRUE(t::process_maps(engine->database.path));
  release_idle_memory(*engine);
  EXPECT_FALSE(t::process_maps(engine->database.path));
  EXPECT_EQ(shown(run(t::full_caller, page())), before);
  EXPECT_TRUE(run(t::full_caller, Command::make<K::describe_table>({"t_people"})));
  EXPECT_TRUE(commit({row_edit::Insert{{{"name", Value::text("Cy")}}}}));
  release_idle_memory(*engine);
  EXPECT_EQ(shown(run(t::full_caller, page())), "name salary code | Ann=10 Bob=20 Cy of 3");
}

// Readings side by side, each held on a lane of its own, until every lane is open.
void open_every_lane(Engine& engine, const std::function<std::string()>& read) {
  HeldReadings held(3);
  engine.read_lanes.in_snapshot = held.hook();
  std::vector<std::future<std::string>> readings;
  for (int i = 0; i < held.count; ++i) readings.push_back(std::async(std::launch::async, read));
  held.arrived.wait();
  held.go.count_down();
  for (auto& r : readings) EXPECT_EQ(r.get(), "name salary code | Ann=10 Bob=20 of 2");
  engine.read_lanes.in_snapshot = nullptr;
}

// Once the last desk has gone, the lanes its readings side by side opened close, beyond the first,
// and no region of the file they mapped stays mapped; a lane lent then stays open under its
// reading, which answers whole, and is the one kept. The readings after it open lanes again.
TEST_F(ReadsAside, TheLanesBeyondTheFirstCloseWithWhatTheyMapped) {
  const auto read = [this] { return shown(run(t::full_caller, page())); };
  const std::filesystem::path& file = engine->database.path;
  open_every_lane(*engine, read);
  ASSERT_EQ(engine->read_lanes.open_lanes(), 3u);
  ASSERT_EQ(t::mappings_of(file), 3u);
  release_idle_memory(*engine);
  EXPECT_EQ(engine->read_lanes.open_lanes(), 1u);
  EXPECT_EQ(t::mappings_of(file), 0u);
  EXPECT_EQ(read(), "name salary code | Ann=10 Bob=20 of 2");

  open_every_lane(*engine, read);
  ASSERT_EQ(engine->read_lanes.open_lanes(), 3u);
  HeldReadings lent;
  engine->read_lanes.in_snapshot = lent.hook();
  auto reading = std::async(std::launch::async, read);
  lent.arrived.wait();
  release_idle_memory(*engine);
  EXPECT_EQ(engine->read_lanes.open_lanes(), 1u);
  EXPECT_EQ(t::mappings_of(file), 1u) << "only the lent lane's own";
  lent.go.count_down();
  EXPECT_EQ(reading.get(), "name salary code | Ann=10 Bob=20 of 2");
  engine->read_lanes.in_snapshot = nullptr;
  EXPECT_TRUE(commit({row_edit::Insert{{{"name", Value::text("Cy")}}}}));
  EXPECT_EQ(read(), "name salary code | Ann=10 Bob=20 Cy of 3");
  EXPECT_EQ(engine->read_lanes.open_lanes(), 1u);
}

}  // namespace read_aside_test
}  // namespace velk::core::engine
