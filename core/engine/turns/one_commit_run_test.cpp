// Requests that wait in line behind the engine's lock are answered in a run that shares one
// commit: each keeps its own answer, a refusal or a throw undoes only its own request's work, no
// answer is heard before the commit, and a commit that fails is every request's answer.
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/data/found_orders/table_totals.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/engine/turns/one_commit_run.hpp"
#include "core/engine/turns/request_turn.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"

namespace velk::core::engine {
namespace one_commit_run_test {

namespace t = velk::core::testing;
namespace fs = std::filesystem;
namespace K = kinds;

struct OneCommit : t::EngineFixture {
  // What the engine's connection commits, and how many of the waiting requests had heard their
  // answer by its first commit, counted by SQLite's own commit hook.
  struct Commits {
    std::atomic<int> made = 0;
    std::atomic<int> answered_before = -1;
    std::vector<std::future<Answer>>* waiting = nullptr;
  };
  Commits commits;

  const Connection& db() { return engine->database.connection; }
  std::int64_t number(const std::string& sql) {
    auto n = db().first_int64(sql);
    return n && *n ? **n : -1;
  }
  void wait_for_line(std::size_t count) {
    while (engine->mutex().waiting() < count) std::this_thread::yield();
  }
  static int on_commit(void* to) {
    auto& c = *static_cast<Commits*>(to);
    if (c.made++ == 0 && c.waiting != nullptr) {
      int answered = 0;
      for (auto& f : *c.waiting) {
        if (f.wait_for(std::chrono::seconds(0)) == std::future_status::ready) ++answered;
      }
      c.answered_before = answered;
    }
    return 0;
  }
  void count_commits(std::vector<std::future<Answer>>& waiting) {
    commits.waiting = &waiting;
    sqlite3_commit_hook(db().handle(), &OneCommit::on_commit, &commits);
  }
  void stop_counting() {
    sqlite3_commit_hook(db().handle(), nullptr, nullptr);
    commits.waiting = nullptr;
  }
  // Puts each request in line behind the lock the test holds, in the order given.
  std::vector<std::future<Answer>> line_up(const std::vector<std::function<Answer()>>& requests) {
    std::vector<std::future<Answer>> out;
    for (const auto& request : requests) {
      out.push_back(std::async(std::launch::async, request));
      wait_for_line(out.size());
    }
    return out;
  }
  std::function<Answer()> add(const Caller& who, const std::string& name) {
    return [this, &who, name] {
      return run(who,
                 Command::make<K::commit_edit>({"t_people", {data::row_edit::Insert{{{"name", Value::text(name)}}}}}));
    };
  }
  // A request in line whose work adds a record named "thrown" and then throws.
  std::function<Answer()> adds_then_throws(const Caller& who) {
    return [this, &who] {
      return answer_in_turn(
          *engine, false,
          [&]() -> Answer {
            auto written =
                handle_request_locked(*engine, who,
                                      Command::make<K::commit_edit>(
                                          {"t_people", {data::row_edit::Insert{{{"name", Value::text("thrown")}}}}}));
            if (!written) return written;
            throw std::runtime_error("out of memory, say");
          },
          InLine::shares_commit);
    };
  }
  // The total of t_people shared for the file's present state, as a read lane would find it.
  std::optional<std::uint64_t> shared_total() {
    auto reader = Connection::open(engine->database.path.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!reader || !reader->exec("BEGIN")) return std::nullopt;
    auto state = data::file_state(*reader);
    velk::ignore(reader->exec("ROLLBACK"), "a reader of the test");
    return state ? engine->table_totals.total(*state, "t_people") : std::nullopt;
  }
  std::uint64_t page_total() {
    auto a = run(t::full_caller, Command::make<K::query_rows>({"t_people", std::nullopt, {}, 0, 50}));
    EXPECT_TRUE(a) << (a ? "" : command_error_text(a.error()));
    return a ? t::data_of<ResponseKind::rows>(*a).table_total : 0;
  }
  std::size_t notices_after(std::uint64_t seq) {
    std::size_t n = 0;
    for (const auto& entry : engine->news) n += entry.seq > seq ? 1 : 0;
    return n;
  }
};

const Caller ada{"Ada", 201, false, true};
const Caller bo{"Bo", 202, false, true};

// On a database that has lived: an insert, an update at a version somebody else has saved past, a
// record's lock and another insert wait in line. They are stored by one commit (more only where
// the run's window to join closed first), none of them answered before it; the stale update alone is refused and leaves
// its record as it was, and each stored change has its history row and its notice as when committed on its own.
TEST_F(OneCommit, RequestsInLineShareOneCommitAndARefusalUndoesOnlyItsOwn) {
  const LivedIn lived = live_in(*engine);
  ASSERT_TRUE(lived.failures.empty()) << lived.failures.front();
  const std::int64_t version = number("SELECT \"_version\" FROM t_people WHERE \"_id\" = 1");
  const std::int64_t salary = number("SELECT salary FROM t_people WHERE \"_id\" = 1");
  const std::int64_t history = number("SELECT count(*) FROM _sys_history");
  const std::uint64_t seq = engine->notice_seq;
  engine->mutex().lock();
  std::vector<std::future<Answer>> line = line_up({
      add(ada, "Ada's new one"),
      [&] {
        return run(bo, Command::make<K::commit_edit>(
                           {"t_people", {data::row_edit::Update{1, version + 1, {{"salary", Value::integer(1)}}}}}));
      },
      [&] { return run(bo, Command::make<K::lock_record>({"t_people", 2})); },
      add(bo, "Bo's new one"),
  });
  count_commits(line);
  let_go_answering(*engine);
  std::vector<Answer> answers;
  for (auto& f : line) answers.push_back(f.get());
  stop_counting();

  // One commit for them all, unless the run's window for joining it closed first on a loaded
  // machine; either way none is answered before a commit that holds its work.
  EXPECT_GE(commits.made.load(), 1);
  EXPECT_LE(commits.made.load(), 4);
  EXPECT_EQ(commits.answered_before.load(), 0);
  ASSERT_TRUE(answers[0] && answers[2] && answers[3]);
  ASSERT_FALSE(answers[1]);
  const std::int64_t first = t::data_of<ResponseKind::committed>(*answers[0]).inserted.at(0);
  const std::int64_t last = t::data_of<ResponseKind::committed>(*answers[3]).inserted.at(0);
  EXPECT_TRUE(t::data_of<ResponseKind::lock>(*answers[2]).yours);
  EXPECT_EQ(number(fmt::format("SELECT count(*) FROM t_people WHERE \"_id\" = {} AND name = 'Ada''s new one'", first)),
            1);
  EXPECT_EQ(number(fmt::format("SELECT count(*) FROM t_people WHERE \"_id\" = {} AND name = 'Bo''s new one'", last)),
            1);
  EXPECT_EQ(number("SELECT salary FROM t_people WHERE \"_id\" = 1"), salary);
  EXPECT_EQ(number("SELECT \"_version\" FROM t_people WHERE \"_id\" = 1"), version);
  EXPECT_EQ(
      number(fmt::format("SELECT count(*) FROM _sys_history WHERE table_ident = 't_people' AND row_id IN ({}, {})",
                         first, last)),
      2);
  EXPECT_EQ(number("SELECT count(*) FROM _sys_history"), history + 2);
  std::vector<std::int64_t> changed;
  bool busy_told = false;
  for (const auto& entry : engine->news) {
    if (entry.seq <= seq) continue;
    if (const auto* c = std::get_if<notice::RowChanged>(&entry.notice)) changed.push_back(c->id);
    if (std::holds_alternative<notice::RecordBusy>(entry.notice)) busy_told = true;
  }
  EXPECT_EQ(changed, (std::vector<std::int64_t>{first, last}));
  EXPECT_TRUE(busy_told);
  ASSERT_TRUE(engine->mutex().try_lock());
  engine->mutex().unlock();
}

// A lease that lapsed is dropped by whichever request meets it first. Met by a request the run
// refuses, the record stays free and every other page is still told so, once; met by one that is
// stored, it is told once as before.
TEST_F(OneCommit, ALapsedLeaseMetByARefusedRequestInARunIsStillToldAsFreed) {
  const LivedIn lived = live_in(*engine);
  ASSERT_TRUE(lived.failures.empty()) << lived.failures.front();
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "met by a stale save" : "met by a save that is stored");
    ASSERT_TRUE(run(ada, Command::make<K::lock_record>({"t_people", 2})));
    now += engine->lock_lease + std::chrono::seconds(1);
    const std::int64_t version = number("SELECT \"_version\" FROM t_people WHERE \"_id\" = 1");
    const std::uint64_t seq = engine->notice_seq;
    engine->mutex().lock();
    std::vector<std::future<Answer>> line = line_up({
        [&] {
          return run(
              bo, Command::make<K::commit_edit>(
                      {"t_people",
                       {data::row_edit::Update{1, refused ? version + 7 : version, {{"salary", Value::integer(3)}}}}}));
        },
        add(bo, "Bo's one after the lapse"),
    });
    let_go_answering(*engine);
    EXPECT_EQ(static_cast<bool>(line[0].get()), !refused);
    EXPECT_TRUE(line[1].get());
    std::size_t freed = 0;
    for (const auto& entry : engine->news) {
      if (entry.seq <= seq) continue;
      if (const auto* f = std::get_if<notice::RecordFreed>(&entry.notice))
        freed += f->table == "t_people" && f->id == 2;
    }
    EXPECT_EQ(freed, 1u) << "the record freed is told once";
    EXPECT_FALSE(engine->locks.contains(LockKey{"t_people", 2}));
    // Another person takes it as a free record.
    auto taken = run(bo, Command::make<K::lock_record>({"t_people", 2}));
    ASSERT_TRUE(taken);
    EXPECT_TRUE(t::data_of<ResponseKind::lock>(*taken).yours);
    ASSERT_TRUE(run(bo, Command::make<K::unlock_record>({"t_people", 2})));
  }
}

// What a request's work throws in a run rolls back what it had written and is raised on its own
// thread; the requests before and after it in the run are stored and answered.
TEST_F(OneCommit, AThrowInARunUndoesOnlyItsOwnRequest) {
  engine->mutex().lock();
  std::vector<std::future<Answer>> line = line_up({
      add(ada, "before the throw"),
      adds_then_throws(bo),
      add(ada, "after the throw"),
  });
  let_go_answering(*engine);
  EXPECT_TRUE(line[0].get());
  EXPECT_THROW(static_cast<void>(line[1].get()), std::runtime_error);
  EXPECT_TRUE(line[2].get());
  EXPECT_EQ(number("SELECT count(*) FROM t_people WHERE name IN ('before the throw', 'after the throw')"), 2);
  EXPECT_EQ(number("SELECT count(*) FROM t_people WHERE name = 'thrown'"), 0);
  EXPECT_EQ(number("SELECT count(*) FROM _sys_history WHERE table_ident = 't_people' AND row_id NOT IN "
                   "(SELECT \"_id\" FROM t_people)"),
            0);
}

// A run whose commit cannot be made, the file gone from its path before it, answers every request
// of the run with that failure, a lock taken in it too: none is acknowledged, and none of their
// notices is published. Left where it was, the file holds none of their work.
TEST_F(OneCommit, ARunWhoseCommitFailsAnswersEveryRequestWithTheFailure) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> take_away;
    std::string kept_at;  // where the file is afterwards, or empty when it is gone
  };
  const Case cases[] = {
      {"deleted", [](const fs::path& p) { fs::remove(p); }, ""},
      {"renamed away", [](const fs::path& p) { fs::rename(p, p.string() + ".old"); }, ".old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const fs::path path = engine->database.path;
    ASSERT_TRUE(run(ada, Command::make<K::commit_edit>(
                             {"t_people", {data::row_edit::Insert{{{"name", Value::text("stored before")}}}}})));
    // Copied into the file before it goes, as the record found there after the move shows.
    engine->checkpoint_turn.settle();
    const std::uint64_t seq = engine->notice_seq;
    engine->mutex().lock();
    // The lock comes last: a run admits for a few milliseconds only, and were the lock taken in a
    // run before the one of Bo's commit, that commit would free it and rightly tell so, as a lock
    // lives in memory.
    std::vector<std::future<Answer>> line = line_up({
        add(ada, "lost one"),
        add(bo, "lost two"),
        [&] { return run(bo, Command::make<K::lock_record>({"t_people", 1})); },
    });
    c.take_away(path);
    let_go_answering(*engine);
    for (auto& f : line) {
      const Answer answer = f.get();
      ASSERT_FALSE(answer);
      EXPECT_EQ(t::said_key(answer), "file.goneWhileOpen");
    }
    EXPECT_EQ(notices_after(seq), 0u);
    if (!c.kept_at.empty()) {
      auto moved = Connection::open(path.string() + c.kept_at, SQLITE_OPEN_READONLY);
      ASSERT_TRUE(moved);
      auto lost = moved->first_int64("SELECT count(*) FROM t_people WHERE name LIKE 'lost%'");
      ASSERT_TRUE(lost && *lost);
      EXPECT_EQ(**lost, 0);
      auto before = moved->first_int64("SELECT count(*) FROM t_people WHERE name = 'stored before'");
      ASSERT_TRUE(before && *before);
      EXPECT_EQ(**before, 1);
    }
  }
}

// A request that shares no commit (a change of design) ends the run before it: the run is
// committed and answered, then the change runs on its own, in its own transaction.
TEST_F(OneCommit, ARequestThatSharesNoCommitEndsTheRun) {
  engine->mutex().lock();
  std::vector<std::future<Answer>> line = line_up({
      add(ada, "in the first run"),
      [&] { return run(t::full_caller, Command::make<K::save_find>({"t_people", "Mine", Find{}, std::nullopt})); },
      add(bo, "in the second run"),
  });
  count_commits(line);
  let_go_answering(*engine);
  for (auto& f : line) EXPECT_TRUE(f.get());
  stop_counting();
  EXPECT_EQ(commits.made.load(), 3);
  EXPECT_EQ(number("SELECT count(*) FROM t_people WHERE name LIKE 'in the % run'"), 2);
  EXPECT_EQ(number("SELECT count(*) FROM _sys_finds WHERE name = 'Mine'"), 1);
}

// What the engine learnt holds through a run as through commits of their own: the design of the
// table is read once for all of its inserts, and the run's one commit carries the table's total
// by every request's rows, those of a request that threw not among them. A field added between two
// runs is written by the second, and a deletion in a run is carried too.
TEST_F(OneCommit, WhatWasLearntIsCarriedThroughARunAndNotPastADesignChange) {
  const LivedIn lived = live_in(*engine);
  ASSERT_TRUE(lived.failures.empty()) << lived.failures.front();
  engine->read_memo.share_totals(&engine->table_totals);
  // A commit of its own first, from which the engine follows the states its commits make.
  ASSERT_TRUE(add(ada, "on its own")());
  const std::uint64_t before = page_total();
  ASSERT_GT(before, 0u);
  const std::size_t reads = engine->write_shapes.reads();
  engine->mutex().lock();
  std::vector<std::future<Answer>> line = line_up({
      add(ada, "one"),
      add(bo, "two"),
      adds_then_throws(bo),
      add(ada, "three"),
  });
  let_go_answering(*engine);
  EXPECT_TRUE(line[0].get() && line[1].get() && line[3].get());
  EXPECT_THROW(static_cast<void>(line[2].get()), std::runtime_error);
  EXPECT_LE(engine->write_shapes.reads(), reads + 1);
  EXPECT_EQ(shared_total(), std::optional<std::uint64_t>(before + 3));
  EXPECT_EQ(page_total(), before + 3);

  NewField town;
  town.display_name = "Town";
  ASSERT_TRUE(run(t::full_caller, Command::make<K::add_field>({"t_people", town})));
  const std::string field = [&] {
    auto ident = db().first_text(
        "SELECT field_ident FROM _sys_field_meta WHERE table_ident = 't_people' AND "
        "display_name = 'Town'");
    return ident && *ident ? **ident : std::string();
  }();
  ASSERT_FALSE(field.empty());
  // A change of design is no commit of row edits: the total is counted again at the state it made.
  EXPECT_FALSE(shared_total());
  EXPECT_EQ(page_total(), before + 3);
  const std::int64_t gone = number("SELECT max(\"_id\") FROM t_people WHERE name = 'one'");
  const std::int64_t gone_version = number(fmt::format("SELECT \"_version\" FROM t_people WHERE \"_id\" = {}", gone));
  engine->mutex().lock();
  line = line_up({
      [&] {
        return run(ada,
                   Command::make<K::commit_edit>(
                       {"t_people",
                        {data::row_edit::Insert{{{"name", Value::text("four")}, {field, Value::text("Leeds")}}}}}));
      },
      [&] {
        return run(bo, Command::make<K::commit_edit>({"t_people", {data::row_edit::Delete{gone, gone_version}}}));
      },
  });
  let_go_answering(*engine);
  for (auto& f : line) {
    const Answer answer = f.get();
    EXPECT_TRUE(answer) << (answer ? "" : command_error_text(answer.error()));
  }
  EXPECT_EQ(number(fmt::format("SELECT count(*) FROM t_people WHERE \"{}\" = 'Leeds'", field)), 1);
  EXPECT_EQ(shared_total(), std::optional<std::uint64_t>(before + 3));
  EXPECT_EQ(page_total(), static_cast<std::uint64_t>(number("SELECT count(*) FROM t_people")));
}

}  // namespace one_commit_run_test
}  // namespace velk::core::engine
