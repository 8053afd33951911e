// Kept found orders against plain readings: two engines on one file commit in turns, a third
// connection writes behind both, and every page, found id list and place that the first engine
// reads through its memo equals a fresh reading without one.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include <sqlite3.h>

#include <fmt/format.h>

#include "core/data/found_orders/found_order.hpp"
#include "core/data/reading/row_reading.hpp"
#include "core/data/found_orders/memo_modes_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/engine/deals_testing.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace kept_order_test {

namespace t = velk::core::testing;
namespace K = kinds;

constexpr int first_records = 120;

struct KeptOrders : t::EngineFixture, ::testing::WithParamInterface<t::MemoMode> {
  std::unique_ptr<Engine> second;
  std::optional<Database> behind;  // a connection that writes without any engine knowing
  std::mt19937 random{7};

  const Connection& db() { return engine->database.connection; }

  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(deals_setup));
    std::string fill = "INSERT INTO t_deals (label, qty, due) VALUES ";
    for (int i = 0; i < first_records; ++i) {
      fill +=
          fmt::format("{}('{}', {}, '2024-{:02}-{:02}')", i == 0 ? "" : ", ", label(), i % 7, 1 + i % 12, 1 + i % 28);
    }
    ASSERT_TRUE(db().exec(fill));
    if (t::memo_mode_indexes(GetParam())) {
      ASSERT_TRUE(db().exec(deals_indexes));
    }
    // Every page of this engine reads from a kept order, however near the start: the whole order,
    // or short stretches of it that the pages grow and meet the edges of.
    engine->read_memo = ReadMemo(t::memo_limits(GetParam()));
    auto other = open_database_file(engine->database.path, rebuild_view_at_opening);
    ASSERT_TRUE(other) << other.error().text();
    second = new_engine(std::move(*other));
    auto third = open_database_file(engine->database.path, rebuild_view_at_opening);
    ASSERT_TRUE(third) << third.error().text();
    behind.emplace(std::move(*third));
  }

  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }
  // Few labels, in both cases, so the text sorts have ties and fold case.
  std::string label() {
    static constexpr const char* words[] = {"apple", "Apple", "pear", "Banana", "banana", "fig", "", "Zest"};
    return words[pick(8)];
  }

  std::vector<std::pair<std::int64_t, std::int64_t>> ids_and_versions() {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    auto stmt = db().prepare("SELECT \"_id\", \"_version\" FROM t_deals ORDER BY \"_id\"");
    EXPECT_TRUE(stmt);
    while (stmt && stmt->step().value_or(false)) out.emplace_back(stmt->column_int64(0), stmt->column_int64(1));
    return out;
  }

  // One commit of a few edits through one of the two engines.
  void commit(Engine& by) {
    const auto records = ids_and_versions();
    std::vector<RowEdit> edits;
    for (int i = 0, n = 1 + pick(3); i < n; ++i) {
      const int kind = records.empty() ? 0 : pick(3);
      FieldValues values{{"label", Value::text(label())}, {"qty", Value::integer(pick(9))}};
      if (kind == 0) {
        edits.push_back(row_edit::Insert{std::move(values)});
      } else {
        const auto& [id, version] = records[static_cast<std::size_t>(pick(static_cast<int>(records.size())))];
        if (std::ranges::any_of(edits, [id](const RowEdit& e) {
              const auto* u = std::get_if<row_edit::Update>(&e);
              const auto* d = std::get_if<row_edit::Delete>(&e);
              return (u != nullptr && u->id == id) || (d != nullptr && d->id == id);
            })) {
          continue;
        }
        if (kind == 1) edits.push_back(row_edit::Update{id, version, std::move(values)});
        if (kind == 2) edits.push_back(row_edit::Delete{id, version});
      }
    }
    const Answer done =
        handle_request(by, t::full_caller, Command::make<K::commit_edit>({"t_deals", std::move(edits)}));
    ASSERT_TRUE(done) << command_error_text(done.error());
  }

  // A write no engine sees, at times putting a number where texts are, so that the text
  // collation and the sort key no longer agree on the order.
  void write_behind() {
    const std::string sql =
        pick(4) == 0
            ? fmt::format("UPDATE t_deals SET label = {} WHERE \"_id\" % 11 = {}", pick(50), pick(11))
            : fmt::format("UPDATE t_deals SET label = '{}', \"_version\" = \"_version\" + 1 WHERE \"_id\" % 13 = {}",
                          label(), pick(13));
    ASSERT_TRUE(behind->connection.exec(sql)) << sql;
  }
};

TEST_P(KeptOrders, EveryReadingEqualsAPlainOneWhileTwoEnginesAndAThirdConnectionWrite) {
  const std::vector<SortKey> sorts[] = {{},
                                        {{"label", false}},
                                        {{"label", true}},
                                        {{"qty", false}, {"label", true}},
                                        {{"due", true}},
                                        {{"label", false}, {"due", false}}};
  const Find small_qty{{FindRequest{{Criterion{.field = "qty", .test = test::LessThan{Value::integer(4)}}}}}};
  const Find every{};
  ReadSight narrowed;
  narrowed.sight.row_filter = "qty <> 3";
  const ReadSight open{};
  ReadMemo& memo = engine->read_memo;
  int from_kept = 0;  // readings after which an order was kept

  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const auto& sort = sorts[pick(6)];
    const Find& find = pick(3) == 0 ? small_qty : every;
    const ReadSight& sight = pick(4) == 0 ? narrowed : open;
    switch (pick(8)) {
      case 0: commit(*engine); break;
      case 1: commit(*second); break;
      case 2: write_behind(); break;
      case 3: {
        auto kept = list_found_ids(db(), "t_deals", find, sort, sight, most_found_ids, &memo);
        auto plain = list_found_ids(db(), "t_deals", find, sort, sight);
        ASSERT_EQ(kept.has_value(), plain.has_value());
        if (kept) {
          EXPECT_EQ(*kept, *plain);
        }
        break;
      }
      case 4: {
        const auto records = ids_and_versions();
        const std::int64_t id =
            records.empty() ? 1 : records[static_cast<std::size_t>(pick(static_cast<int>(records.size())))].first;
        auto kept = locate_in_found(db(), "t_deals", id, find, sort, sight, std::nullopt, &memo);
        auto plain = locate_in_found(db(), "t_deals", id, find, sort, sight, std::nullopt);
        ASSERT_EQ(kept.has_value(), plain.has_value());
        if (kept) {
          EXPECT_EQ(*kept, *plain) << id;
        }
        break;
      }
      default: {
        // Pages at the start, in the middle, at the very end and past it.
        const std::uint64_t total = ids_and_versions().size();
        const std::uint64_t offsets[] = {0, total / 2, total > 7 ? total - 7 : 0,
                                         static_cast<std::uint64_t>(pick(static_cast<int>(total) + 3)), total + 1};
        const std::uint64_t offset = offsets[pick(5)];
        const auto limit = static_cast<std::uint32_t>(1 + pick(12));
        auto kept = read_row_page(db(), "t_deals", find, sort, offset, limit, sight, &memo);
        auto plain = read_row_page(db(), "t_deals", find, sort, offset, limit, sight);
        ASSERT_EQ(kept.has_value(), plain.has_value());
        if (kept) {
          EXPECT_EQ(*kept, *plain) << "offset " << offset << " limit " << limit;
        }
        if (memo.order_bytes() > 0) ++from_kept;
      }
    }
  }
  // First stretches serve only the pages within their first few records.
  EXPECT_GT(from_kept, GetParam() == t::MemoMode::first_stretches ? 20 : 100) << "most pages come from a kept order";
}

// Readings while a whole order is read aside: pages near the start answer without waiting for it,
// other sorts read on, and a deep page, its found ids and places then come from it. A change that
// lands while it is under way, through this engine, another one or a connection behind both, leaves
// it showing the file as it was, so it must serve none of them.
struct OrderAside : t::EngineFixture {
  std::unique_ptr<Engine> second;
  std::optional<Database> behind;
  std::mutex held;
  std::condition_variable moved;
  int started = 0;  // readings aside that reached their start
  bool go = false;

  const Connection& db() { return engine->database.connection; }

  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(deals_setup));
    ASSERT_TRUE(db().exec(tied_deals(60)));
    MemoLimits limits = t::memo_limits(t::MemoMode::aside);
    limits.aside_pause = [this] {
      std::unique_lock lock(held);
      ++started;
      moved.notify_all();
      moved.wait(lock, [this] { return go; });
    };
    engine->read_memo = ReadMemo(limits);
    auto other = open_database_file(engine->database.path, rebuild_view_at_opening);
    ASSERT_TRUE(other) << other.error().text();
    second = new_engine(std::move(*other));
    auto third = open_database_file(engine->database.path, rebuild_view_at_opening);
    ASSERT_TRUE(third) << third.error().text();
    behind.emplace(std::move(*third));
  }

  void TearDown() override { let_go(); }

  void wait_for_start() {
    std::unique_lock lock(held);
    ASSERT_TRUE(moved.wait_for(lock, std::chrono::seconds(30), [this] { return started > 0; }));
  }
  void let_go() {
    {
      std::lock_guard lock(held);
      go = true;
    }
    moved.notify_all();
  }

  void same_page(const std::vector<SortKey>& sort, std::uint64_t offset, std::uint32_t limit) {
    auto kept = read_row_page(db(), "t_deals", {}, sort, offset, limit, {}, &engine->read_memo);
    auto plain = read_row_page(db(), "t_deals", {}, sort, offset, limit, {});
    ASSERT_TRUE(kept && plain);
    EXPECT_EQ(*kept, *plain) << "offset " << offset;
  }
};

TEST_F(OrderAside, ReadingsMeanwhileAndChangesMeanwhileGiveWhatAPlainReadingGives) {
  enum class Change { none, this_engine, other_engine, behind_both };
  const std::vector<SortKey> by_label{{"label", false}};
  const std::vector<SortKey> by_label_down_qty{{"label", true}, {"qty", false}};
  for (const Change change : {Change::none, Change::this_engine, Change::other_engine, Change::behind_both}) {
    SCOPED_TRACE(static_cast<int>(change));
    SetUp();
    for (const auto& sort : {by_label, by_label_down_qty}) {
      started = 0;
      go = false;
      // The first page starts the reading aside, which waits before reading anything.
      same_page(sort, 0, 3);
      wait_for_start();
      ReadMemo& memo = engine->read_memo;
      EXPECT_TRUE(memo.order_aside(found_order_key("\"t_deals\"", FindSql{}, sort), {}));
      same_page(sort, 1, 2);
      same_page({{"due", true}}, 30, 5);  // another order's deep page reads on
      // Every record's label moves in the order, after the reading aside took its state.
      const std::string relabel =
          "UPDATE t_deals SET label = CASE WHEN label IS NULL THEN 'mango' ELSE NULL END, \"_version\" = \"_version\" + 1";
      // A commit through this engine looks at its memo, which lets the reading aside go first; its
      // state was taken at its start all the same.
      if (change == Change::this_engine) let_go();
      switch (change) {
        case Change::none: break;
        case Change::this_engine:
        case Change::other_engine: {
          Engine& by = change == Change::this_engine ? *engine : *second;
          std::vector<RowEdit> edits;
          auto stmt =
              by.database.connection.prepare("SELECT \"_id\", \"_version\", label FROM t_deals WHERE \"_id\" % 3 = 0");
          ASSERT_TRUE(stmt);
          while (stmt->step().value_or(false)) {
            edits.push_back(row_edit::Update{
                stmt->column_int64(0), stmt->column_int64(1),
                FieldValues{{"label", stmt->column_is_null(2) ? Value::text("mango") : Value::null()}}});
          }
          const Answer done =
              handle_request(by, t::full_caller, Command::make<K::commit_edit>({"t_deals", std::move(edits)}));
          ASSERT_TRUE(done) << command_error_text(done.error());
          break;
        }
        case Change::behind_both: ASSERT_TRUE(behind->connection.exec(relabel)); break;
      }
      let_go();
      for (const std::uint64_t offset : {40u, 7u, 55u}) same_page(sort, offset, 6);
      auto kept_ids = list_found_ids(db(), "t_deals", {}, sort, {}, most_found_ids, &memo);
      auto plain_ids = list_found_ids(db(), "t_deals", {}, sort, {});
      ASSERT_TRUE(kept_ids && plain_ids);
      EXPECT_EQ(*kept_ids, *plain_ids);
      for (const std::int64_t id : {1, 14, 33, 60}) {
        auto kept = locate_in_found(db(), "t_deals", id, {}, sort, {}, std::nullopt, &memo);
        auto plain = locate_in_found(db(), "t_deals", id, {}, sort, {}, std::nullopt);
        ASSERT_TRUE(kept && plain);
        EXPECT_EQ(*kept, *plain) << id;
      }
      EXPECT_FALSE(memo.order_aside(found_order_key("\"t_deals\"", FindSql{}, sort), {}));
      EXPECT_EQ(started, 1);
    }
  }
}

// A deep page whose order is still being read waits for it with the engine's lock let go: other
// requests are answered meanwhile, a change lands meanwhile through this engine, another one or a
// connection behind both, and the same page is asked again. Each waiting page shows the file as it
// was when its counts were read, the one reading aside serves them both, and the pages after show
// the file as it is.
TEST_F(OrderAside, DeepPagesWaitWithTheLockLetGoAndShowTheStateTheyBeganIn) {
  enum class Change { none, this_engine, other_engine, behind_both };
  const std::vector<SortKey> by_label{{"label", false}};
  const Command deep = Command::make<K::query_rows>({"t_deals", std::nullopt, by_label, 40, 6});
  const Command ping = Command::make<K::ping>({"meanwhile"});
  for (const Change change : {Change::none, Change::this_engine, Change::other_engine, Change::behind_both}) {
    SCOPED_TRACE(static_cast<int>(change));
    SetUp();
    started = 0;
    go = false;
    auto before = read_row_page(db(), "t_deals", {}, by_label, 40, 6, {});
    ASSERT_TRUE(before);
    auto first = std::async(std::launch::async, [&] { return handle_request(*engine, t::full_caller, deep); });
    wait_for_start();
    // Asked again while the order is read: queued behind the lock, so that its own turn under the
    // lock comes before the change below.
    std::future<Answer> again;
    {
      std::lock_guard held_here(engine->mutex());
      again = std::async(std::launch::async, [&] { return handle_request(*engine, t::full_caller, deep); });
      while (engine->mutex().waiting() == 0) std::this_thread::yield();
    }
    // Answered while both pages wait; a lock still held would keep it waiting for the order.
    auto answered = std::async(std::launch::async, [&] { return handle_request(*engine, t::full_caller, ping); });
    if (answered.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      let_go();
      FAIL() << "a request waited for the order";
    }
    ASSERT_TRUE(answered.get());
    switch (change) {
      case Change::none: break;
      case Change::this_engine:
      case Change::other_engine: {
        Engine& by = change == Change::this_engine ? *engine : *second;
        const Answer done = handle_request(
            by, t::full_caller,
            Command::make<K::commit_edit>(
                {"t_deals",
                 {row_edit::Update{1, 0, FieldValues{{"label", Value::text("aaa first")}}}, row_edit::Delete{2, 0},
                  row_edit::Insert{FieldValues{{"label", Value::text("apple")}}}}}));
        ASSERT_TRUE(done) << command_error_text(done.error());
        break;
      }
      case Change::behind_both:
        ASSERT_TRUE(behind->connection.exec(
            "UPDATE t_deals SET label = 'aaa first' WHERE \"_id\" = 1; DELETE FROM t_deals WHERE \"_id\" = 2"));
        break;
    }
    let_go();
    for (auto* waited : {&first, &again}) {
      const Answer page = waited->get();
      ASSERT_TRUE(page) << command_error_text(page.error());
      EXPECT_EQ(t::data_of<ResponseKind::rows>(*page), *before);
    }
    EXPECT_EQ(started, 1) << "one reading aside serves both";
    // After the change every page shows it, whether or not the order read aside still serves.
    for (const std::uint64_t offset : {40u, 7u, 55u}) {
      const Answer page = handle_request(*engine, t::full_caller,
                                         Command::make<K::query_rows>({"t_deals", std::nullopt, by_label, offset, 6}));
      auto plain = read_row_page(db(), "t_deals", {}, by_label, offset, 6, {});
      ASSERT_TRUE(page && plain);
      EXPECT_EQ(t::data_of<ResponseKind::rows>(*page), *plain) << offset;
    }
  }
}

// Counts made beside the lock at the state a page began in are kept only while the file stays in
// that state: records taken away after the page began and before its counts are made leave the page
// counting again, under the lock, at the state it then reads.
TEST_F(OrderAside, CountsMadeAsideAreKeptOnlyForTheStateTheyCounted) {
  const std::vector<SortKey> by_label{{"label", false}};
  for (const bool moved_between : {false, true}) {
    SCOPED_TRACE(moved_between);
    SetUp();
    go = true;
    bool wrote = false;
    MemoLimits limits = engine->read_memo.limits();
    limits.aside_opening = [&] {
      if (moved_between && !wrote)
        wrote = behind->connection.exec("DELETE FROM t_deals WHERE \"_id\" % 5 = 0").has_value();
    };
    engine->read_memo = ReadMemo(limits);
    for (const std::uint64_t offset : {0u, 40u, 20u}) {
      const Answer page = handle_request(*engine, t::full_caller,
                                         Command::make<K::query_rows>({"t_deals", std::nullopt, by_label, offset, 6}));
      auto plain = read_row_page(db(), "t_deals", {}, by_label, offset, 6, {});
      ASSERT_TRUE(page && plain);
      EXPECT_EQ(t::data_of<ResponseKind::rows>(*page), *plain) << offset;
      EXPECT_EQ(plain->total, moved_between ? 48u : 60u);
    }
    EXPECT_EQ(wrote, moved_between);
  }
}

// Reading is taken away from a reader while the counts of their page are made beside the lock: the
// page, read at the state after it, is gated at that state too, and refused.
TEST_F(OrderAside, APageWhoseReadingWasTakenAwayWhileItsCountsWereMadeIsRefused) {
  const std::vector<SortKey> by_label{{"label", false}};
  go = true;
  ASSERT_TRUE(db().exec("INSERT INTO _sys_permissions (role_id, table_ident, can_read) VALUES (3, 't_deals', 1)"));
  bool taken = false;
  MemoLimits limits = engine->read_memo.limits();
  limits.aside_opening = [&] {
    if (!taken)
      taken = behind->connection.exec("UPDATE _sys_permissions SET can_read = 0 WHERE role_id = 3").has_value();
  };
  engine->read_memo = ReadMemo(limits);
  const Answer page = handle_request(*engine, t::reader_caller,
                                     Command::make<K::query_rows>({"t_deals", std::nullopt, by_label, 0, 6}));
  ASSERT_TRUE(taken);
  EXPECT_FALSE(page.has_value());
}

// The engine closes while a whole order is read aside for no one yet, and while a page waits for
// one that a change then made the memo let go of: neither holds up the closing, and the file opens
// again whole.
TEST_F(OrderAside, ClosingWhileAnOrderIsReadAsideWaitsForNothingLeftBehind) {
  const std::vector<SortKey> by_label{{"label", false}};
  for (const bool waited : {false, true}) {
    SCOPED_TRACE(waited);
    SetUp();
    started = 0;
    go = false;
    const std::filesystem::path path = engine->database.path;
    std::future<Answer> page;
    if (waited) {
      page = std::async(std::launch::async, [&] {
        return handle_request(*engine, t::full_caller,
                              Command::make<K::query_rows>({"t_deals", std::nullopt, by_label, 40, 6}));
      });
    } else {
      same_page(by_label, 0, 3);
    }
    wait_for_start();
    ASSERT_TRUE(behind->connection.exec("UPDATE t_deals SET label = 'moved' WHERE \"_id\" % 2 = 0"));
    // The next request sees the change, and the memo lets go of the reading without waiting for it.
    ASSERT_TRUE(handle_request(*engine, t::full_caller,
                               Command::make<K::query_rows>({"t_deals", std::nullopt, by_label, 0, 3})));
    let_go();
    if (waited) EXPECT_TRUE(page.get());
    engine.reset();
    second.reset();
    behind.reset();
    auto reopened = open_database_file(path, rebuild_view_at_opening);
    ASSERT_TRUE(reopened) << reopened.error().text();
    auto count = reopened->connection.first_int64("SELECT count(*) FROM t_deals WHERE label = 'moved'");
    ASSERT_TRUE(count && *count);
    EXPECT_EQ(**count, 30);
    engine = new_engine(std::move(*reopened));
  }
}

// A file checkpointed and not written since it was opened keeps a log with no frame, where SQLite
// takes no snapshot: the reading aside starts all the same and serves the deep page, unless a
// commit lands between the start of the page's reading and its own, when it must not start at all.
TEST_F(OrderAside, StartsOnAFileWhoseLogHoldsNoFrameUnlessACommitCameBetween) {
  const std::vector<SortKey> by_label{{"label", false}};
  for (const bool commit_between : {false, true}) {
    SCOPED_TRACE(commit_between);
    SetUp();
    const std::filesystem::path path = engine->database.path;
    second.reset();
    behind.reset();
    // The first opening may still write (the file's id, upgrades); the second finds nothing to
    // do. The last connection to close checkpoints the log and takes it away.
    for (int opening = 0; opening < 2; ++opening) {
      ASSERT_TRUE(db().exec("PRAGMA wal_checkpoint(TRUNCATE)"));
      engine.reset();
      auto reopened = open_database_file(path, rebuild_view_at_opening);
      ASSERT_TRUE(reopened) << reopened.error().text();
      engine = new_engine(std::move(*reopened));
    }
    auto writer = Connection::open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(writer);
    {
      // The case this is about: within a reading, SQLite refuses a snapshot.
      ASSERT_TRUE(db().exec("BEGIN"));
      ASSERT_TRUE(db().exec("SELECT count(*) FROM t_deals"));
      sqlite3_snapshot* snapshot = nullptr;
      EXPECT_EQ(sqlite3_snapshot_get(db().handle(), "main", &snapshot), SQLITE_ERROR);
      if (snapshot != nullptr) sqlite3_snapshot_free(snapshot);
      ASSERT_TRUE(db().exec("ROLLBACK"));
    }
    MemoLimits limits = t::memo_limits(t::MemoMode::aside);
    limits.aside_pause = [this] {
      std::unique_lock lock(held);
      ++started;
      moved.notify_all();
      moved.wait(lock, [this] { return go; });
    };
    bool wrote = false;
    limits.aside_opening = [&] {
      if (commit_between) wrote = writer->exec("UPDATE t_deals SET label = 'mango' WHERE \"_id\" % 2 = 0").has_value();
    };
    engine->read_memo = ReadMemo(limits);
    started = 0;
    go = false;
    {
      // The reading aside starts once the first page's own records are read, so a commit that
      // lands before it comes after that page: the plain reading to match is the one before it.
      auto plain = read_row_page(db(), "t_deals", {}, by_label, 0, 3, {});
      auto kept = read_row_page(db(), "t_deals", {}, by_label, 0, 3, {}, &engine->read_memo);
      ASSERT_TRUE(kept && plain);
      EXPECT_EQ(*kept, *plain);
    }
    ReadMemo& memo = engine->read_memo;
    const std::string key = found_order_key("\"t_deals\"", FindSql{}, by_label);
    EXPECT_EQ(wrote, commit_between);
    if (commit_between) {
      // The order aside would show the file before the commit: there is none to serve any page.
      EXPECT_FALSE(memo.order_aside(key, {}));
    } else {
      wait_for_start();
      EXPECT_TRUE(memo.order_aside(key, {}));
    }
    let_go();
    for (const std::uint64_t offset : {40u, 7u, 55u}) same_page(by_label, offset, 6);
    auto kept_ids = list_found_ids(db(), "t_deals", {}, by_label, {}, most_found_ids, &memo);
    auto plain_ids = list_found_ids(db(), "t_deals", {}, by_label, {});
    ASSERT_TRUE(kept_ids && plain_ids);
    EXPECT_EQ(*kept_ids, *plain_ids);
    // The deep page took the order aside, once it had started.
    EXPECT_FALSE(memo.order_aside(key, {}));
    EXPECT_EQ(started, commit_between ? 0 : 1);
  }
}

// Pages near the end of an order SQLite sorts, while no whole order is kept: the last page keeps a
// stretch of the end, read backwards by the same bounded sort the page costs, and the pages near
// the end that follow are slices of it, through changes that move records in the order, put a
// number among the texts and take records away.
struct EndStretch : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }

  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(deals_setup));
    ASSERT_TRUE(db().exec(tied_deals(60)));
    // Stretches of six records at either end; pages past them read plainly or from a whole order.
    engine->read_memo = ReadMemo(MemoLimits{.window_rows = 6, .windows_everywhere = true});
  }
};

TEST_F(EndStretch, PagesNearTheEndEqualPlainReadingsAsTheFileChanges) {
  auto behind = open_database_file(engine->database.path, rebuild_view_at_opening);
  ASSERT_TRUE(behind) << behind.error().text();
  const std::vector<SortKey> sorts[] = {{{"label", false}}, {{"label", true}, {"qty", false}}, {{"due", true}}};
  const char* changes[] = {
      "",
      ("UPDATE t_deals SET label = CASE WHEN label IS NULL THEN 'mango' ELSE NULL END, \"_version\" = \"_version\" + 1 "
       "WHERE \"_id\" % 3 = 0"),
      "UPDATE t_deals SET label = 42 WHERE \"_id\" % 5 = 1",
      "DELETE FROM t_deals WHERE \"_id\" % 4 = 2",
  };
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    if (*change != '\0') ASSERT_TRUE(behind->connection.exec(change));
    for (const auto& sort : sorts) {
      auto count = db().prepare("SELECT count(*) FROM t_deals");
      ASSERT_TRUE(count && count->step().value_or(false));
      const auto total = static_cast<std::uint64_t>(count->column_int64(0));
      // The last page first, then the pages near it, one reaching out of the stretch, and past the end.
      const std::pair<std::uint64_t, std::uint32_t> pages[] = {
          {total - 3, 3}, {total - 6, 2}, {total - 1, 5}, {total - 5, 4}, {total - 8, 4}, {total, 2}, {total + 3, 1}};
      for (const auto& [offset, limit] : pages) {
        auto kept = read_row_page(db(), "t_deals", {}, sort, offset, limit, {}, &engine->read_memo);
        auto plain = read_row_page(db(), "t_deals", {}, sort, offset, limit, {});
        ASSERT_TRUE(kept && plain);
        EXPECT_EQ(*kept, *plain) << "offset " << offset << " limit " << limit;
        if (offset == total - 3) EXPECT_GT(engine->read_memo.order_bytes(), 0u) << "the last page keeps the end";
      }
    }
  }
}

// The first look and the jump to the end of a large table sorted on a field without an index: the
// bounded sort of the stretch at that end is read beside the lock, other requests are answered
// meanwhile, and the pages near either end, read from it while the whole order is still read aside
// and from the whole order once it is kept, equal plain readings, ties, empty texts and no text at
// all broken the same way. A change landing while the stretch is read leaves it unkept, and the page
// shows the change.
TEST_F(OrderAside, EdgesAreReadBesideTheLockAndGiveTheFinishedOrdersPages) {
  const Find few_qty{{FindRequest{{Criterion{.field = "qty", .test = test::LessThan{Value::integer(2)}}}}}};
  const std::pair<std::vector<SortKey>, std::optional<Find>> cases[] = {
      {{{"label", false}}, std::nullopt},
      {{{"label", true}, {"qty", false}}, std::nullopt},
      {{{"due", true}}, std::nullopt},
      {{{"label", false}}, few_qty},
  };
  for (const bool moved_between : {false, true}) {
    for (const auto& [sort, find] : cases) {
      SCOPED_TRACE(fmt::format("{} {} {}", moved_between, sort.front().field, find.has_value()));
      const Find& found = find ? *find : Find{};
      SetUp();
      started = 0;
      go = false;
      bool wrote = false;
      int openings = 0;
      MemoLimits limits = engine->read_memo.limits();
      // Stretches of six records at either end; pages reaching past ten records are deep.
      limits.window_rows = 6;
      limits.order_from = 10;
      // The stretch is read in three parts, whose ranges of ids split ties and empty texts.
      limits.edge_parts = 3;
      limits.edge_parts_from = 0;
      // The first reader aside makes the counts; the second reads the end's stretch.
      limits.aside_opening = [&] {
        if (moved_between && ++openings == 2)
          wrote = behind->connection.exec("DELETE FROM t_deals WHERE \"_id\" % 5 = 0").has_value();
      };
      engine->read_memo = ReadMemo(limits);
      auto page_at = [&](std::uint64_t offset, std::uint32_t limit) {
        return Command::make<K::query_rows>({"t_deals", find, sort, offset, limit});
      };
      ASSERT_TRUE(handle_request(*engine, t::full_caller, Command::make<K::query_rows>({"t_deals", find, {}, 0, 1})));
      auto before = read_row_page(db(), "t_deals", found, sort, 0, 1, {});
      ASSERT_TRUE(before);
      const std::uint64_t end = before->total - 3;
      auto last =
          std::async(std::launch::async, [&] { return handle_request(*engine, t::full_caller, page_at(end, 3)); });
      wait_for_start();
      auto answered = std::async(
          std::launch::async, [&] { return handle_request(*engine, t::full_caller, Command::make<K::ping>({"end"})); });
      if (answered.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        let_go();
        FAIL() << "a request waited for the end's stretch";
      }
      ASSERT_TRUE(answered.get());
      // Held in the stretch's reading, not in the whole order's that starts once a page is answered.
      EXPECT_NE(last.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
      let_go();
      // The engine's connection is the end page's until it is answered.
      Answer at_end = last.get();
      auto after = read_row_page(db(), "t_deals", found, sort, 0, 1, {});
      ASSERT_TRUE(after);
      const std::uint64_t total = after->total;
      EXPECT_EQ(total, before->total - (moved_between ? before->total / 5 : 0));
      const std::pair<std::uint64_t, std::uint32_t> pages[] = {
          {end, 3}, {total - 3, 3}, {total - 6, 2}, {total - 8, 4}, {0, 4}, {3, 3}, {total - 1, 5}, {total / 2, 6}};
      std::vector<Answer> answers;
      answers.push_back(std::move(at_end));
      for (std::size_t i = 1; i < std::size(pages); ++i) {
        answers.push_back(handle_request(*engine, t::full_caller, page_at(pages[i].first, pages[i].second)));
      }
      // Once the whole order is kept, the pages near the ends are slices of it.
      for (const auto& [offset, limit] : pages) {
        answers.push_back(handle_request(*engine, t::full_caller, page_at(offset, limit)));
      }
      for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto& [offset, limit] = pages[i % std::size(pages)];
        auto plain = read_row_page(db(), "t_deals", found, sort, offset, limit, {});
        ASSERT_TRUE(answers[i] && plain) << offset;
        EXPECT_EQ(t::data_of<ResponseKind::rows>(*answers[i]), *plain) << "offset " << offset << " limit " << limit;
      }
      EXPECT_EQ(wrote, moved_between);
    }
  }
}

// A jump from the first look to a place early in a large order SQLite sorts is answered while the
// whole order is still read aside (held here), from the bounded sort of the start's stretch up to
// past it, read in parts beside the lock; its pages equal plain readings, ties, empty texts and no
// text at all broken the same way, and a page past the stretch still waits for the order. After a
// change the jump reads the stretch again, at the file's state now. A jump too deep for the parts
// to pay waits for the order as before.
TEST_F(OrderAside, AJumpEarlyInALargeOrderIsReadAsTheStartsStretchWithoutTheWholeOrder) {
  ASSERT_TRUE(db().exec(tied_deals(120)));
  const std::vector<SortKey> by_label{{"label", false}, {"qty", true}};
  auto page_at = [&](std::uint64_t offset, std::uint32_t limit) {
    return Command::make<K::query_rows>({"t_deals", std::nullopt, by_label, offset, limit, true});
  };
  MemoLimits limits = engine->read_memo.limits();
  // Stretches reach six records past a page, pages reaching past ten records are deep, and the
  // start's stretch is read in two parts.
  limits.window_rows = 6;
  limits.order_from = 10;
  limits.edge_parts = 2;
  limits.edge_parts_from = 0;
  // The first reading aside, the first look's own stretch, goes on; the second, the whole order's,
  // is held; the jump's read after it goes on. Once let go, the held one says so after it last
  // touched the test's state, which lives until then.
  std::atomic<bool> held_one_went_on{false};
  limits.aside_pause = [this, &held_one_went_on] {
    std::unique_lock lock(held);
    if (++started != 2) return;
    moved.notify_all();
    moved.wait(lock, [this] { return go; });
    lock.unlock();
    held_one_went_on.store(true);
  };
  engine->read_memo = ReadMemo(limits);
  auto plain = [&](std::uint64_t offset, std::uint32_t limit) {
    auto page = read_row_page(db(), "t_deals", {}, by_label, offset, limit, {});
    EXPECT_TRUE(page);
    return page ? *page : RowPage{};
  };
  auto rows_of = [&](const Answer& answer) {
    EXPECT_TRUE(answer) << command_error_text(answer.error());
    return answer ? t::data_of<ResponseKind::rows>(*answer) : RowPage{};
  };
  const RowPage first = rows_of(handle_request(*engine, t::full_caller, page_at(0, 4)));
  EXPECT_EQ(first, plain(0, 4));
  {
    std::unique_lock lock(held);
    ASSERT_TRUE(moved.wait_for(lock, std::chrono::seconds(30), [this] { return started >= 2; }));
  }
  // 180 records: the stretch to 16 and six past it is 22, an eighth of them.
  for (const auto& [offset, limit] : {std::pair{12u, 4u}, {14u, 2u}, {8u, 4u}, {13u, 3u}}) {
    const RowPage jumped = rows_of(handle_request(*engine, t::full_caller, page_at(offset, limit)));
    EXPECT_FALSE(jumped.order_reading) << offset;
    EXPECT_EQ(jumped, plain(offset, limit)) << "offset " << offset;
  }
  // Past the stretch, and past where the parts pay, the page waits for the order.
  EXPECT_TRUE(rows_of(handle_request(*engine, t::full_caller, page_at(40, 4))).order_reading);
  ASSERT_TRUE(behind->connection.exec("UPDATE t_deals SET label = 'aaa' WHERE \"_id\" % 9 = 0"));
  const RowPage changed = rows_of(handle_request(*engine, t::full_caller, page_at(12, 4)));
  EXPECT_FALSE(changed.order_reading);
  EXPECT_EQ(changed, plain(12, 4));
  let_go();
  while (!held_one_went_on.load()) std::this_thread::yield();
}

// A deep page asked for early while its order is still read aside is answered at once with its
// counts and no records, and so is the page asked again meanwhile, by the one reading; the jump to
// the end is answered by its own stretch meanwhile, and a page asked for as before (an older
// desk's) waits for the order. Asked again once the order is read, the deep page comes from it;
// where the file moved meanwhile, the page shows the file as it is now, never the order read before.
TEST_F(OrderAside, ADeepPageAskedEarlyIsAnsweredAtOnceAsStillBeingReadAndThenFromTheOrder) {
  const std::vector<SortKey> by_label{{"label", false}};
  auto page_at = [&](std::uint64_t offset, std::uint32_t limit, bool early) {
    return Command::make<K::query_rows>({"t_deals", std::nullopt, by_label, offset, limit, early});
  };
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    SetUp();
    started = 0;
    go = false;
    MemoLimits limits = engine->read_memo.limits();
    // Stretches of six records at either end; pages reaching past ten records are deep.
    limits.window_rows = 6;
    limits.order_from = 10;
    // Only the first reading aside, the order's, is held: the end's stretch read after it is not.
    limits.aside_pause = [this] {
      std::unique_lock lock(held);
      if (++started > 1) return;
      moved.notify_all();
      moved.wait(lock, [this] { return go; });
    };
    engine->read_memo = ReadMemo(limits);
    auto before = read_row_page(db(), "t_deals", {}, by_label, 30, 6, {});
    ASSERT_TRUE(before);
    // Answered without waiting for the order, whose reading is held at its start.
    auto asked = [&](const Command& command) {
      auto answer = std::async(std::launch::async, [&] { return handle_request(*engine, t::full_caller, command); });
      if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        let_go();
        ADD_FAILURE() << "the page waited for the order";
      }
      return answer.get();
    };
    for (int time = 0; time < 2; ++time) {
      const Answer early = asked(page_at(30, 6, true));
      ASSERT_TRUE(early) << command_error_text(early.error());
      RowPage reading = *before;
      reading.rows.clear();
      reading.order_reading = true;
      EXPECT_EQ(t::data_of<ResponseKind::rows>(*early), reading);
      wait_for_start();
    }
    const std::uint64_t total = before->total;
    const Answer end = asked(page_at(total - 3, 3, true));
    auto plain_end = read_row_page(db(), "t_deals", {}, by_label, total - 3, 3, {});
    ASSERT_TRUE(end && plain_end);
    EXPECT_EQ(t::data_of<ResponseKind::rows>(*end), *plain_end);
    if (changed) {
      ASSERT_TRUE(behind->connection.exec(
          "UPDATE t_deals SET label = 'aaa first' WHERE \"_id\" % 4 = 0; DELETE FROM t_deals WHERE \"_id\" = 2"));
    }
    auto now = read_row_page(db(), "t_deals", {}, by_label, 30, 6, {});
    ASSERT_TRUE(now);
    // Asked for as before, the page waits for the order of the state it began in.
    auto waiting =
        std::async(std::launch::async, [&] { return handle_request(*engine, t::full_caller, page_at(30, 6, false)); });
    if (!changed) EXPECT_NE(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::ready);
    let_go();
    const Answer waited = waiting.get();
    ASSERT_TRUE(waited) << command_error_text(waited.error());
    EXPECT_EQ(t::data_of<ResponseKind::rows>(*waited), *now);
    // Asked again early until the order is read at the file's state now.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::optional<RowPage> filled;
    while (!filled && std::chrono::steady_clock::now() < until) {
      const Answer again = handle_request(*engine, t::full_caller, page_at(30, 6, true));
      ASSERT_TRUE(again) << command_error_text(again.error());
      const RowPage& page = t::data_of<ResponseKind::rows>(*again);
      if (page.order_reading) {
        EXPECT_TRUE(page.rows.empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else {
        filled = page;
      }
    }
    ASSERT_TRUE(filled) << "the order was never read";
    EXPECT_EQ(*filled, *now);
    EXPECT_EQ(*filled == *before, !changed);
    // The order's reading, the end's stretch and, where the file moved, the order's reading at its new state.
    EXPECT_EQ(started, changed ? 3 : 2) << "one reading of the order for each state of the file";
  }
}

INSTANTIATE_TEST_SUITE_P(WholeAndStretches, KeptOrders,
                         ::testing::Values(t::MemoMode::kept, t::MemoMode::stretches, t::MemoMode::first_stretches,
                                           t::MemoMode::aside),
                         t::memo_mode_name);

}  // namespace kept_order_test
}  // namespace velk::core::engine
