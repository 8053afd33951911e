// Requests that find the engine's lock taken wait in line, and the holder answers those at the front
// of the line before it lets go: every caller still gets its own answer, its own record and its own
// refusal, on a database that has lived, and a request that waits aside or throws does so for its
// own caller.
#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/engine/lived_in_testing.hpp"
#include "core/engine/turns/request_turn.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"

namespace velk::core::engine {
namespace request_line_test {

namespace t = velk::core::testing;
namespace K = kinds;

const Find first_one{{FindRequest{{Criterion{.field = "_id", .test = test::Is{Value::integer(1)}}}}}};

struct RequestLine : t::EngineFixture {
  const Connection& db() { return engine->database.connection; }
  std::int64_t number(const std::string& sql) {
    auto n = db().first_int64(sql);
    return n && *n ? **n : -1;
  }
  void wait_for_line(std::size_t count) {
    while (engine->mutex().waiting() < count) std::this_thread::yield();
  }
};

// Eight desks at once, each adding its own records and raising one shared count under the record's
// lock, the lock held by the test now and then so that a line forms: every insert answers the id
// of the record that desk added, every raise is counted once, a busy record is refused only while
// another desk holds it, and the history has a row for each change.
TEST_F(RequestLine, EveryRequestAnsweredInLineGetsItsOwnAnswer) {
  const LivedIn lived = live_in(*engine);
  ASSERT_TRUE(lived.failures.empty()) << lived.failures.front();
  const std::int64_t people_before = number("SELECT count(*) FROM t_people");
  const std::int64_t salary_before = number("SELECT salary FROM t_people WHERE \"_id\" = 1");
  const std::int64_t raises_before =
      number("SELECT count(*) FROM _sys_history WHERE kind = 'changed' AND table_ident = 't_people' AND row_id = 1");
  constexpr int desks = 8;
  constexpr int rounds = 60;
  std::atomic<int> raised = 0;
  std::atomic<int> wrong = 0;
  std::vector<std::map<std::int64_t, std::string>> added(desks);
  std::atomic<bool> stop_holding = false;
  std::jthread holder([&] {
    // Holds the lock for a moment again and again, so the desks' requests queue behind it.
    while (!stop_holding) {
      engine->mutex().lock();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      let_go_answering(*engine);
      std::this_thread::yield();
    }
  });
  {
    std::vector<std::jthread> at_work;
    for (int d = 0; d < desks; ++d) {
      at_work.emplace_back([&, d] {
        const Caller desk{fmt::format("Desk {}", d + 1), 100 + d, false, true};
        for (int i = 0; i < rounds; ++i) {
          const std::string name = fmt::format("desk {} record {}", d + 1, i);
          auto made = handle_request(
              *engine, desk,
              Command::make<K::commit_edit>(
                  {"t_people",
                   {data::row_edit::Insert{{{"name", Value::text(name)}, {"salary", Value::integer(0)}}}}}));
          if (!made || t::data_of<ResponseKind::committed>(*made).inserted.size() != 1) {
            ++wrong;
            continue;
          }
          added[static_cast<std::size_t>(d)][t::data_of<ResponseKind::committed>(*made).inserted[0]] = name;
          auto locked = handle_request(*engine, desk, Command::make<K::lock_record>({"t_people", 1}));
          if (!locked) {
            ++wrong;
            continue;
          }
          if (!t::data_of<ResponseKind::lock>(*locked).yours) continue;
          auto read = handle_request(*engine, desk, Command::make<K::query_rows>({"t_people", first_one, {}, 0, 1}));
          const data::RowPage* page = read ? &t::data_of<ResponseKind::rows>(*read) : nullptr;
          const auto salary = page ? std::find(page->columns.begin(), page->columns.end(), "salary")
                                   : std::vector<std::string>::const_iterator{};
          if (!page || page->rows.size() != 1 || salary == page->columns.end()) {
            ++wrong;
          } else {
            const data::Row& row = page->rows[0];
            const std::int64_t now = row.values[static_cast<std::size_t>(salary - page->columns.begin())].as_integer();
            auto raise = handle_request(
                *engine, desk,
                Command::make<K::commit_edit>(
                    {"t_people", {data::row_edit::Update{1, row.version, {{"salary", Value::integer(now + 1)}}}}}));
            if (raise && t::data_of<ResponseKind::committed>(*raise).updated == 1) {
              ++raised;
            } else {
              ++wrong;
            }
          }
          if (!handle_request(*engine, desk, Command::make<K::unlock_record>({"t_people", 1}))) ++wrong;
        }
      });
    }
  }
  stop_holding = true;
  holder.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(raised.load(), 0);
  EXPECT_EQ(number("SELECT count(*) FROM t_people"), people_before + desks * rounds);
  EXPECT_EQ(number("SELECT salary FROM t_people WHERE \"_id\" = 1"), salary_before + raised.load());
  for (const auto& desk : added) {
    ASSERT_EQ(desk.size(), static_cast<std::size_t>(rounds));
    for (const auto& [id, name] : desk) {
      EXPECT_EQ(number(fmt::format("SELECT count(*) FROM t_people WHERE \"_id\" = {} AND name = '{}'", id, name)), 1)
          << name;
    }
  }
  EXPECT_EQ(
      number("SELECT count(*) FROM _sys_history WHERE kind = 'changed' AND table_ident = 't_people' AND row_id = 1"),
      raises_before + raised.load());
  for (const auto& desk : added) {
    for (const auto& [id, name] : desk) {
      EXPECT_GE(
          number(fmt::format("SELECT count(*) FROM _sys_history WHERE table_ident = 't_people' AND row_id = {}", id)),
          1)
          << name;
    }
  }
  EXPECT_EQ(engine->mutex().waiting(), 0u);
}

// A refusal answered by another holder reaches its own caller, and the answers of those in line
// come back in the order they came.
TEST_F(RequestLine, ARefusalAnsweredInLineReachesItsOwnCaller) {
  engine->mutex().lock();
  const Caller ada{"Ada", 201, false, true};
  const Caller bo{"Bo", 202, false, true};
  auto ada_locks = std::async(
      std::launch::async, [&] { return handle_request(*engine, ada, Command::make<K::lock_record>({"t_people", 2})); });
  wait_for_line(1);
  auto bo_locks = std::async(
      std::launch::async, [&] { return handle_request(*engine, bo, Command::make<K::lock_record>({"t_people", 2})); });
  wait_for_line(2);
  auto bo_saves = std::async(std::launch::async, [&] {
    return handle_request(
        *engine, bo,
        Command::make<K::commit_edit>({"t_people", {data::row_edit::Update{2, 0, {{"name", Value::text("Robert")}}}}}));
  });
  wait_for_line(3);
  let_go_answering(*engine);
  const Answer first = ada_locks.get();
  const Answer second = bo_locks.get();
  const Answer third = bo_saves.get();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(t::data_of<ResponseKind::lock>(*first).yours);
  EXPECT_FALSE(t::data_of<ResponseKind::lock>(*second).yours);
  EXPECT_EQ(t::data_of<ResponseKind::lock>(*second).holder, "Ada");
  ASSERT_FALSE(third);
  EXPECT_NE(command_error_text(third.error()).find("Ada"), std::string::npos) << command_error_text(third.error());
  EXPECT_EQ(number("SELECT count(*) FROM t_people WHERE name = 'Robert'"), 0);
}

// What a request's own work throws is raised on the request's own thread, not on the holder's that
// ran it, and the holder goes on to answer the one behind it.
TEST_F(RequestLine, WhatABodyThrowsReachesItsOwnCaller) {
  engine->mutex().lock();
  auto throws = std::async(std::launch::async, [&] {
    return answer_in_turn(*engine, false, []() -> Answer { throw std::runtime_error("out of memory, say"); });
  });
  wait_for_line(1);
  auto after = std::async(std::launch::async, [&] { return run(t::full_caller, Command::make<K::ping>({"after"})); });
  wait_for_line(2);
  let_go_answering(*engine);
  EXPECT_THROW(static_cast<void>(throws.get()), std::runtime_error);
  EXPECT_TRUE(after.get());
  ASSERT_TRUE(engine->mutex().try_lock());
  engine->mutex().unlock();
}

}  // namespace request_line_test
}  // namespace velk::core::engine
