// Deep pages of a whole table in id order start from places kept for the state they read, carried
// by the engine's commits of row edits: on a database that has lived, every page is the one SQLite
// reads at that offset, through inserts, deletes, records put back and changes from beside.
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/data/found_orders/id_places.hpp"
#include "core/data/found_orders/table_totals.hpp"
#include "core/data/reading/read_snapshot.hpp"
#include "core/data/reading/row_reading.hpp"
#include "core/db/files/open_database.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"

namespace velk::core::engine {
namespace page_places_test {

namespace t = velk::core::testing;
namespace K = kinds;

struct PagePlaces : LivedInFixture {
  void SetUp() override {
    LivedInFixture::SetUp();
    // A mark every three records, so a few dozen records hold many marks.
    limit(MemoLimits{.id_place_spacing = 3});
  }
  void limit(MemoLimits limits) {
    engine->read_memo = ReadMemo(limits);
    engine->read_memo.share_totals(&engine->table_totals);
  }
  std::string file() const { return engine->database.path.string(); }
  Answer commit(std::vector<RowEdit> edits) {
    return run(t::full_caller, Command::make<K::commit_edit>({"t_people", std::move(edits)}));
  }
  RowPage page(std::uint64_t offset, std::uint32_t limit) {
    auto a = run(t::full_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, offset, limit}));
    EXPECT_TRUE(a) << (a ? "" : command_error_text(a.error()));
    return a ? t::data_of<ResponseKind::rows>(*a) : RowPage{};
  }
  // The ids of the page as SQLite reads it, on a connection of its own.
  std::vector<std::int64_t> sqlite_page(std::uint64_t offset, std::uint32_t limit) {
    std::vector<std::int64_t> ids;
    auto reader = Connection::open(file(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!reader) return ids;
    auto stmt = reader->prepare("SELECT \"_id\" FROM t_people ORDER BY \"_id\" LIMIT ?1 OFFSET ?2");
    if (!stmt) return ids;
    stmt->bind(1, static_cast<std::int64_t>(limit));
    stmt->bind(2, static_cast<std::int64_t>(offset));
    while (true) {
      auto more = stmt->step();
      if (!more || !*more) break;
      ids.push_back(stmt->column_int64(0));
    }
    return ids;
  }
  // Every page of four, at every offset, against SQLite's.
  void expect_every_page() {
    const std::uint64_t total = page(0, 1).total;
    for (std::uint64_t offset = 0; offset <= total; ++offset) {
      std::vector<std::int64_t> ids;
      for (const Row& row : page(offset, 4).rows) ids.push_back(row.id);
      ASSERT_EQ(ids, sqlite_page(offset, 4)) << "offset " << offset << " of " << total;
    }
  }
  // The places shared for the file's present state, before any page reads them there.
  std::shared_ptr<const IdPlaces> places_now() {
    auto reader = Connection::open(file(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!reader || !reader->exec("BEGIN")) return nullptr;
    auto state = file_state(*reader);
    (void)reader->exec("ROLLBACK");
    return state ? engine->table_totals.places(*state, "t_people") : nullptr;
  }
  std::vector<RowEdit> inserts(int n, const std::string& name) {
    std::vector<RowEdit> edits;
    for (int i = 0; i < n; ++i) edits.push_back(row_edit::Insert{{{"name", Value::text(name + std::to_string(i))}}});
    return edits;
  }
  // Deletes of the records from `offset`, `count` of them, in id order.
  std::vector<RowEdit> deleted_range(std::uint64_t offset, std::uint32_t count) {
    std::vector<RowEdit> edits;
    for (const Row& row : page(offset, count).rows) edits.push_back(row_edit::Delete{row.id, row.version});
    return edits;
  }
  // Pages at random offsets of the whole table against SQLite's, with the page's own total.
  void expect_random_pages(std::mt19937& random, int pages, std::uint32_t size) {
    const std::uint64_t total = page(0, 1).total;
    for (int i = 0; i < pages; ++i) {
      const std::uint64_t offset = random() % (total + 1);
      const RowPage got = page(offset, size);
      std::vector<std::int64_t> ids;
      for (const Row& row : got.rows) ids.push_back(row.id);
      ASSERT_EQ(ids, sqlite_page(offset, size)) << "offset " << offset << " of " << got.total;
    }
  }
  // Deletes of the records at the given offsets of the first page of fifty.
  std::vector<RowEdit> deletes(std::vector<std::size_t> at) {
    const RowPage first = page(0, 50);
    std::vector<RowEdit> edits;
    for (const std::size_t i : at) {
      if (i < first.rows.size()) edits.push_back(row_edit::Delete{first.rows[i].id, first.rows[i].version});
    }
    return edits;
  }
};

TEST_F(PagePlaces, EveryPageIsSQLitesThroughCommitsAndChangesFromBeside) {
  ASSERT_TRUE(commit(inserts(30, "first")));
  expect_every_page();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool carried;  // the places move with the change, unread
  };
  const std::vector<Step> steps{
      {"an insert", [&] { ASSERT_TRUE(commit(inserts(1, "one"))); }, true},
      {"inserts past several marks", [&] { ASSERT_TRUE(commit(inserts(8, "eight"))); }, true},
      {"deletes at marks and between them", [&] { ASSERT_TRUE(commit(deletes({0, 3, 4, 10, 20}))); }, true},
      {"a delete and inserts in one commit",
       [&] {
         auto edits = deletes({1});
         for (RowEdit& e : inserts(2, "with")) edits.push_back(std::move(e));
         ASSERT_TRUE(commit(std::move(edits)));
       },
       true},
      {"a record put back below the largest id",
       [&] {
         const Row first = page(0, 1).rows.at(0);
         ASSERT_TRUE(commit({row_edit::Delete{first.id, first.version}}));
         ASSERT_TRUE(run(t::full_caller, Command::make<K::restore_deleted>({"t_people", {first.id}})));
       },
       false},
      {"another connection's delete",
       [&] {
         auto writer = Connection::open(file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
         ASSERT_TRUE(writer && writer->exec("DELETE FROM t_people WHERE \"_id\" IN "
                                            "(SELECT \"_id\" FROM t_people ORDER BY \"_id\" LIMIT 2 OFFSET 7)"));
       },
       false},
      {"a batch refused half-way",
       [&] {
         auto edits = inserts(2, "refused");
         edits.push_back(row_edit::Insert{{{"name", Value::text("a")}, {"code", Value::text("same")}}});
         edits.push_back(row_edit::Insert{{{"name", Value::text("b")}, {"code", Value::text("same")}}});
         ASSERT_FALSE(commit(std::move(edits)));
       },
       true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // A commit first, so the places at the state the step starts from are read or carried.
    ASSERT_TRUE(commit(inserts(1, "before")));
    expect_every_page();
    s.change();
    if (s.carried) {
      auto places = places_now();
      ASSERT_TRUE(places);
      EXPECT_EQ(places->total, page(0, 1).total);
    } else {
      EXPECT_FALSE(places_now());
    }
    expect_every_page();
  }
}

// A reading of the places that ends after commits came (a large table's takes longer than many
// commits) is carried on along them, so the pages of every later state start from it; pages at
// random offsets are SQLite's, on a table with deleted ranges and while another desk inserts.
TEST_F(PagePlaces, PlacesReadBeforeLaterCommitsServeTheirPages) {
  // Past 10 records (80 on a lane) no page reads the places itself: only those carried serve.
  limit(MemoLimits{
      .id_place_spacing = 3, .id_places_read_below = 10, .lane_id_places_read_below = 80, .count_aside_from = 8});
  std::mt19937 random(11);
  ASSERT_TRUE(commit(inserts(300, "many")));
  ASSERT_TRUE(commit(deleted_range(40, 60)));
  ASSERT_TRUE(commit(deleted_range(150, 25)));
  ASSERT_TRUE(commit(deleted_range(0, 7)));
  // A reader of its own reads the places at the state it began at, while nothing is kept.
  engine->table_totals.clear();
  auto reader = Connection::open(file(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  ASSERT_TRUE(reader && reader->exec("BEGIN"));
  auto read = read_id_places(*reader, "t_people", 3, nullptr);
  ASSERT_TRUE(read);
  const std::optional<FileState> then = file_state(*reader);
  ASSERT_TRUE(then);
  ASSERT_TRUE(reader->exec("ROLLBACK"));
  ASSERT_TRUE(commit(inserts(9, "meanwhile")));
  ASSERT_TRUE(commit(deleted_range(100, 30)));
  {
    auto edits = deleted_range(5, 2);
    for (RowEdit& e : inserts(4, "with")) edits.push_back(std::move(e));
    ASSERT_TRUE(commit(std::move(edits)));
  }
  ASSERT_FALSE(places_now());
  engine->table_totals.keep_places(*then, "t_people", std::make_shared<const IdPlaces>(std::move(*read)));
  auto now = places_now();
  ASSERT_TRUE(now) << "carried on to the newest state";
  EXPECT_EQ(now->total,
            static_cast<std::uint64_t>(**engine->database.connection.first_int64("SELECT count(*) FROM t_people")));
  expect_every_page();
  expect_random_pages(random, 200, 50);

  // Another desk inserts while pages are read; each page is the table's at the state it read,
  // which is the first `total` records of the table as it ends, since every insert comes after.
  std::atomic<bool> writing{true};
  std::atomic<int> written{0};
  std::thread other([&] {
    for (int i = 0; i < 60; ++i) {
      if (!commit(inserts(1 + i % 3, "beside"))) break;
      ++written;
    }
    writing = false;
  });
  struct Seen {
    std::uint64_t offset;
    std::uint64_t total;
    std::vector<std::int64_t> ids;
  };
  std::vector<Seen> seen;
  while (writing || seen.size() < 50) {
    const std::uint64_t total = page(0, 1).total;
    const std::uint64_t offset = random() % (total + 1);
    const RowPage got = page(offset, 20);
    Seen one{offset, got.total, {}};
    for (const Row& row : got.rows) one.ids.push_back(row.id);
    seen.push_back(std::move(one));
  }
  other.join();
  ASSERT_EQ(written, 60);
  for (const Seen& one : seen) {
    std::vector<std::int64_t> expected = sqlite_page(one.offset, 20);
    if (one.offset + expected.size() > one.total) expected.resize(one.total > one.offset ? one.total - one.offset : 0);
    ASSERT_EQ(one.ids, expected) << "offset " << one.offset << " of " << one.total;
  }
  ASSERT_TRUE(places_now());
  expect_random_pages(random, 200, 50);
}

// A table too large for a lane to read whole is still read there while the page is one its
// places serve: kept for the lane's state, or read there while the table is small enough for that;
// past that the page goes to the engine's lock until places are kept again.
TEST_F(PagePlaces, ATableTooLargeForALaneIsReadThereWhileItsPlacesServe) {
  // A lane reads a table whole under 8 records and its places under 80; the engine's lock under 10.
  limit(MemoLimits{
      .id_place_spacing = 3, .id_places_read_below = 10, .lane_id_places_read_below = 80, .count_aside_from = 8});
  int on_lane = 0;
  engine->read_lanes.in_snapshot = [&] { ++on_lane; };
  auto from_beside = [&] {
    auto writer = Connection::open(file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(writer && writer->exec("INSERT INTO t_people (name) VALUES ('from beside')"));
  };
  ASSERT_TRUE(commit(inserts(20, "small")));
  ASSERT_LT(page(0, 1).total, 60u);
  from_beside();
  on_lane = 0;
  expect_every_page();
  EXPECT_GT(on_lane, 20) << "the places read again on a lane";
  // The first commit after a change from beside is not carried (the engine cannot tell what came
  // between), so a page reads the places at its state, and the commits after it carry them.
  ASSERT_TRUE(commit(inserts(10, "grown")));
  ASSERT_GT(page(5, 4).rows.size(), 0u);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(commit(inserts(10, "grown")));
  ASSERT_TRUE(places_now());
  ASSERT_GE(page(0, 1).total, 80u);
  on_lane = 0;
  expect_every_page();
  EXPECT_GT(on_lane, 80) << "the places carried past what a lane reads";
  from_beside();
  on_lane = 0;
  expect_every_page();
  EXPECT_EQ(on_lane, 0) << "no places kept, and too many records to read them on a lane";
}

// A log started over (by a checkpoint that empties it, or by the first write after one that
// copied it whole) names the state it holds anew, and nothing is kept at the new name. A lane that
// meets such a name while places are kept for another reads the state again before it reads the
// places itself; every page is SQLite's, there and after the next commit.
TEST_F(PagePlaces, PagesOfALogStartedOverAreSQLites) {
  limit(MemoLimits{
      .id_place_spacing = 3, .id_places_read_below = 10, .lane_id_places_read_below = 1000, .count_aside_from = 8});
  int on_lane = 0;
  engine->read_lanes.in_snapshot = [&] { ++on_lane; };
  ASSERT_TRUE(commit(inserts(120, "many")));
  ASSERT_EQ(page(50, 4).rows.size(), 4u);
  ASSERT_TRUE(commit(inserts(1, "kept")));
  ASSERT_TRUE(places_now());
  // Another connection's write, rolled back, starts over a log checkpointed whole (a cache of a
  // few pages spills it into the log); the file stays at the state it was, under the new name. A
  // checkpoint of the engine's own may be copying the log meanwhile, so it is tried a few times.
  for (int time = 0; time < 20 && places_now(); ++time) {
    ASSERT_TRUE(engine->database.connection.exec("PRAGMA wal_checkpoint(PASSIVE)"));
    auto writer = Connection::open(file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(writer && writer->exec("PRAGMA cache_size = 2; BEGIN IMMEDIATE; "
                                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                                       "INSERT INTO t_people (name) SELECT printf('%.500c', 'x') FROM n; ROLLBACK"));
  }
  {
    auto reader = Connection::open(file(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(reader && reader->exec("BEGIN"));
    EXPECT_TRUE(file_state(*reader)) << "the log still names a state";
    ASSERT_TRUE(reader->exec("ROLLBACK"));
  }
  ASSERT_FALSE(places_now()) << "the log names the state anew";
  on_lane = 0;
  expect_every_page();
  EXPECT_GT(on_lane, 100) << "the pages read on lanes";
  ASSERT_TRUE(commit(inserts(5, "after")));
  on_lane = 0;
  expect_every_page();
  EXPECT_GT(on_lane, 100);
}

// A file nobody wrote to since it was opened has a log that names no state, so no places are
// shared by state: a page reads them on its own connection, whose memo keeps them while the file
// stays as it was. Another connection's checkpoint changes no page; its commit (one delete and one
// insert, so the count stays) makes them be read again, also when it checkpoints the log away
// after, so the log names no state once more.
TEST_F(PagePlaces, AFileNotWrittenSinceItWasOpenedKeepsItsPlacesInTheConnectionsMemo) {
  ASSERT_TRUE(commit(inserts(300, "many")));
  ASSERT_TRUE(commit(deleted_range(40, 60)));
  ASSERT_TRUE(commit(deleted_range(150, 25)));
  ASSERT_TRUE(commit(deleted_range(0, 7)));
  const std::filesystem::path path = engine->database.path;
  // The first opening may still write; the second finds nothing to do. The last connection to
  // close checkpoints the log and takes it away.
  for (int opening = 0; opening < 2; ++opening) {
    ASSERT_TRUE(engine->database.connection.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    engine.reset();
    auto reopened = open_database_file(path, rebuild_view_at_opening);
    ASSERT_TRUE(reopened) << reopened.error().text();
    engine = new_engine(std::move(*reopened));
  }
  // A lane reads a table whole under 8 records and its places under 1,000; the lock under 10, so
  // only a lane's memo can serve the pages from places.
  limit(MemoLimits{
      .id_place_spacing = 3, .id_places_read_below = 10, .lane_id_places_read_below = 1000, .count_aside_from = 8});
  int on_lane = 0;
  engine->read_lanes.in_snapshot = [&] { ++on_lane; };
  ASSERT_FALSE(places_now()) << "the log names no state";
  std::mt19937 random(5);
  const Connection& db = engine->database.connection;
  // A memo of its own, which reads the places at any size, read as a request reads: a page deep
  // in id order in a snapshot of its own, twice; it gives the places it read and kept.
  ReadMemo own(MemoLimits{.id_place_spacing = 3});
  auto memo_page = [&](std::uint64_t offset) {
    std::shared_ptr<const IdPlaces> kept;
    for (int time = 0; time < 2; ++time) {
      const ReadSnapshot snapshot(db, own);
      auto got = read_row_page(db, "t_people", {}, {}, offset, 4, {}, &own);
      EXPECT_TRUE(got);
      if (!got) return kept;
      std::vector<std::int64_t> ids;
      for (const Row& row : got->rows) ids.push_back(row.id);
      EXPECT_EQ(ids, sqlite_page(offset, 4)) << "offset " << offset;
      auto places = own.id_places("t_people");
      EXPECT_TRUE(places);
      if (!places) return kept;
      // Read once, then kept: the second page takes the very places the first read.
      if (time == 1) EXPECT_EQ(places, kept);
      kept = places;
      auto count = db.first_int64("SELECT count(*) FROM t_people");
      EXPECT_TRUE(count && *count);
      if (count && *count) EXPECT_EQ(places->total, static_cast<std::uint64_t>(**count));
    }
    return kept;
  };
  auto beside = [&](std::string_view sql) {
    auto other = Connection::open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(other && other->exec(sql));
  };
  struct Step {
    const char* what;
    std::string_view sql;  // run on another connection
    // Whether the places kept before serve no more; none where either holds: a checkpoint that
    // starts the log over moves SQLite's data_version for the other connections, so they read again.
    std::optional<bool> read_again;
  };
  const std::vector<Step> steps{
      {"nothing", "", false},
      {"a checkpoint from beside", "PRAGMA wal_checkpoint(TRUNCATE)", std::nullopt},
      {"a delete and an insert from beside",
       "DELETE FROM t_people WHERE \"_id\" = (SELECT \"_id\" FROM t_people ORDER BY \"_id\" LIMIT 1 OFFSET 2);"
       "INSERT INTO t_people (name) VALUES ('from beside')",
       true},
      {"the same, then the log checkpointed away",
       "DELETE FROM t_people WHERE \"_id\" = (SELECT \"_id\" FROM t_people ORDER BY \"_id\" LIMIT 1 OFFSET 4);"
       "INSERT INTO t_people (name) VALUES ('from beside again'); PRAGMA wal_checkpoint(TRUNCATE)",
       true},
  };
  std::shared_ptr<const IdPlaces> before;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (!s.sql.empty()) beside(s.sql);
    const auto kept = memo_page(100);
    ASSERT_TRUE(kept);
    if (before && s.read_again) EXPECT_EQ(kept != before, *s.read_again);
    EXPECT_EQ(memo_page(12), kept);
    before = kept;
    on_lane = 0;
    expect_every_page();
    EXPECT_GT(on_lane, 200) << "the pages read on a lane, from the places its memo keeps";
    expect_random_pages(random, 50, 50);
  }
}

}  // namespace page_places_test
}  // namespace velk::core::engine
