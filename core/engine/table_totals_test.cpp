// The table totals the engine and its read lanes share: carried by the engine's commits of row
// edits, counted again after any other change, and always the table's true total at the state read.
#include "core/data/found_orders/table_totals.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <thread>

#include "core/data/reading/read_memo.hpp"
#include "core/data/reading/read_snapshot.hpp"
#include "core/engine/engine_testing.hpp"

namespace velk::core::engine {
namespace table_totals_test {

namespace t = velk::core::testing;
namespace K = kinds;

FileState state_named(unsigned char n) {
  FileState state;
  state.bytes[0] = n;
  return state;
}

// A commit's rows by their counts alone, the ids inserted made up.
CommitRows counted_rows(std::size_t added, std::uint64_t removed) {
  static const std::vector<std::int64_t> ids{101, 102, 103, 104, 105};
  return CommitRows{std::span(ids).first(added), removed, std::nullopt};
}

TEST(TableTotals, CarriesOnlyFromAKeptTotalAndKeepsTheNewestStates) {
  TableTotals totals;
  totals.keep(state_named(1), "t_a", 10);
  totals.carry(state_named(1), state_named(2), "t_a", counted_rows(3, 1));
  EXPECT_EQ(totals.total(state_named(2), "t_a"), 12u);
  // Another table's total is not known after the commit; nor is anything carried from a state
  // with no total, or past more removals than records.
  totals.keep(state_named(2), "t_b", 5);
  totals.carry(state_named(2), state_named(3), "t_a", counted_rows(0, 0));
  EXPECT_EQ(totals.total(state_named(3), "t_a"), 12u);
  EXPECT_FALSE(totals.total(state_named(3), "t_b"));
  totals.carry(state_named(9), state_named(4), "t_a", counted_rows(1, 0));
  totals.carry(state_named(3), state_named(5), "t_a", counted_rows(0, 13));
  EXPECT_FALSE(totals.total(state_named(4), "t_a"));
  EXPECT_FALSE(totals.total(state_named(5), "t_a"));
  for (unsigned char n = 10; n < 10 + TableTotals::most_states; ++n) totals.keep(state_named(n), "t_a", n);
  EXPECT_FALSE(totals.total(state_named(1), "t_a"));
  EXPECT_EQ(totals.total(state_named(10 + TableTotals::most_states - 1), "t_a"), 10u + TableTotals::most_states - 1);
}

// A commit carried from any state kept, however many are kept: making the state after may drop the
// oldest one, `before` among them, and moves the others in memory, so what is carried is read first.
TEST(TableTotals, CarriesFromEveryPlaceAmongTheStatesKept) {
  auto state = [](std::size_t n) {
    FileState s;
    s.bytes[0] = static_cast<unsigned char>(n & 0xff);
    s.bytes[1] = static_cast<unsigned char>(n >> 8);
    return s;
  };
  const std::size_t after = 1000;
  for (std::size_t kept = 1; kept <= TableTotals::most_states; ++kept) {
    for (std::size_t from = 0; from < kept; ++from) {
      TableTotals totals;
      for (std::size_t n = 0; n < kept; ++n) totals.keep(state(n), "t_a", 10 * n);
      totals.carry(state(from), state(after), "t_a", counted_rows(1, 0));
      ASSERT_EQ(totals.total(state(after), "t_a"), 10 * from + 1) << kept << " kept, from " << from;
    }
  }
}

// A reading kept for a state some commits back, as a reading of a large table's ids is once it
// ends, is carried on along the commits noted after it to the newest state; a commit not noted
// (another connection's, or one of no row edits) stops it there, as do two commits from one state.
TEST(TableTotals, AReadingKeptLateIsCarriedOnToTheNewestState) {
  const std::vector<std::int64_t> none, one{11}, two{12, 13}, gone{2};
  auto places_of = [](std::vector<std::int64_t> ids) {
    IdPlaces places;
    places.spacing = 2;
    for (const std::int64_t id : ids) {
      if (places.total % places.spacing == 0) places.marks.push_back({id, places.total});
      places.largest = id;
      ++places.total;
    }
    return std::make_shared<const IdPlaces>(std::move(places));
  };
  TableTotals totals;
  // Records 1..10 at state 1; three commits noted while nothing was kept anywhere.
  totals.carry(state_named(1), state_named(2), "t_a", CommitRows{one, 0, std::span(none)});
  totals.carry(state_named(2), state_named(3), "t_a", CommitRows{two, 1, std::span(gone)});
  totals.carry(state_named(3), state_named(4), "t_b", CommitRows{one, 0, std::span(none)});
  totals.carry(state_named(4), state_named(5), "t_a", CommitRows{none, 1, std::nullopt});
  EXPECT_FALSE(totals.places(state_named(3), "t_a"));
  totals.keep(state_named(1), "t_a", 10);
  totals.keep_places(state_named(1), "t_a", places_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(totals.total(state_named(3), "t_a"), 12u);
  auto at_three = totals.places(state_named(3), "t_a");
  ASSERT_TRUE(at_three);
  EXPECT_EQ(*at_three, *carried(*carried(*places_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), one, none), two, gone));
  // The commit of state 4 noted another table only, and that of 5 no removed ids: t_a's places
  // stop at 3 and its total at 3 too.
  EXPECT_FALSE(totals.places(state_named(4), "t_a"));
  EXPECT_FALSE(totals.total(state_named(4), "t_a"));
  // A later commit from the state the walk reached carries on from it as it comes.
  totals.carry(state_named(3), state_named(9), "t_a", CommitRows{none, 0, std::span(none)});
  EXPECT_FALSE(totals.places(state_named(9), "t_a")) << "two commits from one state are followed by neither";
  TableTotals fresh;
  fresh.keep_places(state_named(1), "t_a", places_of({1, 2}));
  fresh.carry(state_named(1), state_named(2), "t_a", CommitRows{one, 0, std::span(none)});
  ASSERT_TRUE(fresh.places(state_named(2), "t_a"));
  EXPECT_EQ(fresh.places(state_named(2), "t_a")->total, 3u);
}

// A reader that finds nothing kept while a carry is coming waits for it, and so finds what it kept.
TEST(TableTotals, AReaderWaitsForACarryThatIsComing) {
  TableTotals totals;
  std::optional<CarryComing> coming(std::in_place, totals);
  std::shared_ptr<const IdPlaces> seen;
  std::thread reader([&] {
    totals.await_carry(std::chrono::seconds(60));
    seen = totals.places(state_named(2), "t_a");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  totals.keep_places(state_named(2), "t_a", std::make_shared<const IdPlaces>(IdPlaces{{{1, 0}}, 1, 1, 4}));
  coming.reset();
  reader.join();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->total, 1u);
  // With none coming, nobody waits.
  totals.await_carry(std::chrono::seconds(60));
}

struct SharedTotals : t::EngineFixture {
  Answer commit(std::vector<RowEdit> edits) {
    return run(t::full_caller, Command::make<K::commit_edit>({"t_people", std::move(edits)}));
  }
  // The total a page shows, read as a desk reads it (on a lane while one is free).
  std::uint64_t page_total() {
    auto a = run(t::full_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50}));
    EXPECT_TRUE(a) << (a ? "" : command_error_text(a.error()));
    return a ? t::data_of<ResponseKind::rows>(*a).total : 0;
  }
  std::string file() const { return (folder / "test.vlk").string(); }
  // The total shared for the file's present state, before any page counts it there.
  std::optional<std::uint64_t> shared_now() {
    auto reader = Connection::open(file(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!reader || !reader->exec("BEGIN")) return std::nullopt;
    auto state = file_state(*reader);
    (void)reader->exec("ROLLBACK");
    return state ? engine->table_totals.total(*state, "t_people") : std::nullopt;
  }
  std::int64_t counted() {
    auto n = engine->database.connection.first_int64("SELECT count(*) FROM t_people");
    return n && *n ? **n : -1;
  }
};

TEST_F(SharedTotals, ACommitOfRowEditsCarriesTheTotalToTheStateItMade) {
  ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("Cy")}}}}));
  EXPECT_EQ(page_total(), 3u);
  ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("Di")}}}, row_edit::Insert{{{"name", Value::text("Ed")}}},
                      row_edit::Update{2, 0, {{"salary", Value::integer(21)}}}}));
  EXPECT_EQ(shared_now(), 5u);
  EXPECT_EQ(page_total(), 5u);
  ASSERT_TRUE(commit({row_edit::Delete{1, 0}, row_edit::Insert{{{"name", Value::text("Fay")}}}}));
  EXPECT_EQ(shared_now(), 5u);
  ASSERT_TRUE(commit({row_edit::Delete{2, 1}}));
  EXPECT_EQ(shared_now(), 4u);
  // A batch refused half-way (the second code is taken) commits nothing and moves nothing.
  EXPECT_FALSE(commit({row_edit::Insert{{{"name", Value::text("Gus")}}},
                       row_edit::Insert{{{"name", Value::text("Hal")}, {"code", Value::text("a")}}},
                       row_edit::Insert{{{"name", Value::text("Ida")}, {"code", Value::text("a")}}}}));
  EXPECT_EQ(page_total(), 4u);
  EXPECT_EQ(counted(), 4);
}

// Each change here is not a commit of row edits by the engine, so the total is counted again at
// the state it made; the next commit of row edits carries only what it can tell came between, and
// the one after it carries again.
TEST_F(SharedTotals, AnyOtherChangeLeavesTheTotalToBeCountedAgain) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases{
      {"another connection's insert",
       [&] {
         auto writer = Connection::open(file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
         ASSERT_TRUE(writer && writer->exec("INSERT INTO t_people (name) VALUES ('from beside')"));
       }},
      {"the engine connection's own insert outside a command",
       [&] { ASSERT_TRUE(engine->database.connection.exec("INSERT INTO t_people (name) VALUES ('by hand')")); }},
      {"records put back",
       [&] {
         auto page = run(t::full_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 1}));
         ASSERT_TRUE(page);
         const Row& first = t::data_of<ResponseKind::rows>(*page).rows.at(0);
         ASSERT_TRUE(commit({row_edit::Delete{first.id, first.version}}));
         ASSERT_TRUE(run(t::full_caller, Command::make<K::restore_deleted>({"t_people", {first.id}})));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("before")}}}}));
    EXPECT_EQ(page_total(), static_cast<std::uint64_t>(counted()));
    c.change();
    EXPECT_FALSE(shared_now());
    EXPECT_EQ(page_total(), static_cast<std::uint64_t>(counted()));
    // Carried from the state before the change, the total would miss what the change did.
    ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("after")}}}}));
    if (auto shared = shared_now()) EXPECT_EQ(*shared, static_cast<std::uint64_t>(counted()));
    EXPECT_EQ(page_total(), static_cast<std::uint64_t>(counted()));
    ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("later")}}}}));
    EXPECT_EQ(shared_now(), static_cast<std::uint64_t>(counted()));
    EXPECT_EQ(page_total(), static_cast<std::uint64_t>(counted()));
  }
}

// What a read lane learnt of the designs and the gates holds across the engine's commits of records
// alone, as it does for the engine's own memo, so no page reads its table's design again after each
// save; a change of design, another connection's commit or a commit of the system's own tables
// makes the lane learn it all again.
TEST_F(SharedTotals, ALaneKeepsTheDesignsAcrossCommitsOfRecordsAlone) {
  auto lane = Connection::open(file(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  ASSERT_TRUE(lane);
  ReadMemo memo;
  memo.share_totals(&engine->table_totals);
  // Whether the lane's memo still holds the design it learnt before, at the state it reads now;
  // it learns one there either way.
  auto learnt_holds = [&] {
    ReadSnapshot snapshot(*lane, memo);
    EXPECT_TRUE(memo.refresh(*lane));
    const bool held = memo.shape("t_people") != nullptr;
    memo.keep_shape("t_people", TableShape{});
    return held;
  };
  ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("first")}}}}));
  EXPECT_FALSE(learnt_holds());
  struct Case {
    const char* what;
    std::function<void()> change;
    bool kept;
  };
  const std::vector<Case> cases{
      {"an insert", [&] { ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("one")}}}})); }, true},
      {"two inserts and a delete",
       [&] {
         ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("two")}}}}));
         ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("three")}}}}));
         ASSERT_TRUE(commit({row_edit::Delete{1, 0}}));
       },
       true},
      {"a field added",
       [&] {
         NewField town;
         town.display_name = "Town";
         ASSERT_TRUE(run(t::full_caller, Command::make<K::add_field>({"t_people", town})));
       },
       false},
      {"another connection's insert",
       [&] {
         auto writer = Connection::open(file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
         ASSERT_TRUE(writer && writer->exec("INSERT INTO t_people (name) VALUES ('from beside')"));
       },
       false},
      {"a saved find",
       [&] {
         ASSERT_TRUE(run(t::full_caller, Command::make<K::save_find>({"t_people", "Mine", Find{}, std::nullopt})));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(learnt_holds(), c.kept);
    // The engine's next commits of records carry from the state the lane read and learnt again
    // (after another connection's commit, from the one after it, as the engine follows its own).
    ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("after")}}}}));
    learnt_holds();
    ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("later")}}}}));
    EXPECT_TRUE(learnt_holds());
  }
}

}  // namespace table_totals_test
}  // namespace velk::core::engine
