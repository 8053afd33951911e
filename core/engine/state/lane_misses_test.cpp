// A table a read lane found too large is read under the engine's lock at once, without a lane's
// snapshot first, until the engine next changes anything; the answers stay what a lane or the
// lock gives.
#include "core/engine/state/lane_misses.hpp"
#include "core/protocol/catalogue/record_rows.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/engine/lived_in_testing.hpp"

namespace velk::core::engine {
namespace lane_misses_test {

namespace t = velk::core::testing;
namespace K = kinds;

TEST(LaneMisses, ANoteStandsOnlyAtTheChangesItWasTakenAfter) {
  struct Case {
    const char* what;
    int before;     // changes before the count is read
    int meanwhile;  // changes between reading the count and the note
    int after;      // changes after the note
    bool known;
  };
  const std::vector<Case> cases{
      {"nothing changed", 0, 0, 0, true},
      {"changes long before", 3, 0, 0, true},
      {"a change after the note", 0, 0, 1, false},
      {"a change while the lane looked", 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaneMisses misses;
    for (int i = 0; i < c.before; ++i) misses.changed();
    const std::uint64_t counted = misses.changes();
    for (int i = 0; i < c.meanwhile; ++i) misses.changed();
    misses.note("t_big", counted);
    for (int i = 0; i < c.after; ++i) misses.changed();
    EXPECT_EQ(misses.known("t_big"), c.known);
    EXPECT_FALSE(misses.known("t_other"));
  }
  // A note from before the last change, arriving late, neither stands nor forgets a newer one.
  LaneMisses misses;
  const std::uint64_t old = misses.changes();
  misses.changed();
  misses.note("t_new", misses.changes());
  misses.note("t_old", old);
  EXPECT_TRUE(misses.known("t_new"));
  EXPECT_FALSE(misses.known("t_old"));
}

struct LaneMissesAtWork : LivedInFixture {
  int on_lane = 0;
  void SetUp() override {
    LivedInFixture::SetUp();
    // A lane reads a table whole under 8 records, and the places of one in id order under 100.
    engine->read_memo = ReadMemo(MemoLimits{
        .id_place_spacing = 3, .id_places_read_below = 100, .lane_id_places_read_below = 100, .count_aside_from = 8});
    engine->read_memo.share_totals(&engine->table_totals);
    engine->read_lanes.keep_at_most(0);
    engine->read_lanes.in_snapshot = [this] { ++on_lane; };
  }
  void TearDown() override {
    engine->read_lanes.in_snapshot = nullptr;
    LivedInFixture::TearDown();
  }
  Answer commit(std::vector<RowEdit> edits) {
    return run(t::full_caller, Command::make<K::commit_edit>({"t_people", std::move(edits)}));
  }
  RowPage page(std::vector<SortKey> sort) {
    auto a = run(t::full_caller, Command::make<K::query_rows>({"t_people", std::nullopt, std::move(sort), 0, 200}));
    EXPECT_TRUE(a) << (a ? "" : command_error_text(a.error()));
    return a ? t::data_of<ResponseKind::rows>(*a) : RowPage{};
  }
  std::vector<std::string> names(const RowPage& p) {
    std::vector<std::string> out;
    for (const Row& row : p.rows) out.push_back(row.values[0].kind() == ValueKind::text ? row.values[0].as_text() : "");
    return out;
  }
  std::vector<std::string> by_name() { return names(page({SortKey{"name", false}})); }
  // The names as SQLite orders them, on a connection of its own.
  std::vector<std::string> sqlite_by_name() {
    std::vector<std::string> out;
    auto reader = Connection::open(engine->database.path.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!reader || !set_up_connection(*reader)) return out;
    auto stmt = reader->prepare("SELECT coalesce(name, '') FROM t_people ORDER BY name COLLATE velk_text, \"_id\"");
    while (stmt && stmt->step().value_or(false)) out.push_back(stmt->column_text(0));
    return out;
  }
  std::vector<RowEdit> inserts(int n) {
    std::vector<RowEdit> edits;
    for (int i = 0; i < n; ++i)
      edits.push_back(row_edit::Insert{{{"name", Value::text(fmt::format("n{:02}", 40 - i))}}});
    return edits;
  }
};

TEST_F(LaneMissesAtWork, ASortedPageOfALargeTableGoesToTheLockUntilTheEngineChangesAnything) {
  ASSERT_TRUE(commit(inserts(20)));
  on_lane = 0;
  const std::vector<std::string> first = by_name();
  EXPECT_EQ(first, sqlite_by_name());
  EXPECT_TRUE(engine->read_lanes.misses.known("t_people")) << "the lane found the table too large";
  EXPECT_EQ(by_name(), first) << "answered under the lock, as before";
  EXPECT_EQ(on_lane, 0);

  // A page in id order is still read on a lane while places kept for its state serve it there.
  const RowPage in_id_order = page({});
  EXPECT_GT(on_lane, 0);
  EXPECT_EQ(in_id_order.total, first.size());

  // Another connection's deletions are not the engine's: the shortcut stands, the answer is right.
  {
    auto writer = Connection::open(engine->database.path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(writer && writer->exec("DELETE FROM t_people WHERE name = 'n40'"));
  }
  EXPECT_TRUE(engine->read_lanes.misses.known("t_people"));
  EXPECT_EQ(by_name(), sqlite_by_name());

  // The engine's own change forgets it: a table made small is read on a lane again.
  const RowPage all = page({});
  std::vector<RowEdit> deletes;
  for (std::size_t i = 3; i < all.rows.size(); ++i)
    deletes.push_back(row_edit::Delete{all.rows[i].id, all.rows[i].version});
  ASSERT_TRUE(commit(std::move(deletes)));
  EXPECT_FALSE(engine->read_lanes.misses.known("t_people"));
  on_lane = 0;
  const std::vector<std::string> small = by_name();
  EXPECT_EQ(on_lane, 1) << "read on a lane";
  EXPECT_EQ(small, sqlite_by_name());
  EXPECT_EQ(small.size(), 3u);
  EXPECT_FALSE(engine->read_lanes.misses.known("t_people"));
}

// A refused change counts as a change too: nothing is trusted across a command that wrote.
TEST_F(LaneMissesAtWork, ARefusedCommitForgetsTheNotesAsWell) {
  ASSERT_TRUE(commit(inserts(20)));
  by_name();
  ASSERT_TRUE(engine->read_lanes.misses.known("t_people"));
  ASSERT_FALSE(commit({row_edit::Delete{999'999, 1}}));
  EXPECT_FALSE(engine->read_lanes.misses.known("t_people"));
  EXPECT_EQ(by_name(), sqlite_by_name());
  EXPECT_TRUE(engine->read_lanes.misses.known("t_people"));
}

}  // namespace lane_misses_test
}  // namespace velk::core::engine
