// An import into an existing table killed at points along its run, in a child process with its own
// engine: the file stays whole (integrity_check) and the table holds what it held, never part of
// the rows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/db/open_database.hpp"
#include "import/run/import_fixture.hpp"

namespace velk::import {
namespace import_kill_test {

using ImportRun = testing::ImportRun;

TEST_F(ImportRun, AKillDuringAnImportLeavesTheFileWholeAndTheTableUntouched) {
  std::string text = "Name,Salary,Code\n";
  for (int i = 0; i < 60000; ++i) text += "Person " + std::to_string(i) + "," + std::to_string(i) + ",k" + std::to_string(i) + "\n";
  const auto csv = write("staff.csv", text);
  ImportPlan plan = planned(csv);
  plan.into = "t_people";
  plan.fields[0].target = "name";
  plan.fields[1].target = "salary";
  plan.fields[2].target = "code";
  const auto file = folder / "test.vlk";
  const std::string before = engine->database.connection.first_text("SELECT group_concat(name || salary || code) FROM t_people").value().value_or("");
  engine.reset();  // the child opens the file itself; no connection crosses the fork

  for (const int delay_ms : {0, 20, 80, 300, 1200}) {
    SCOPED_TRACE(delay_ms);
    int tell[2];
    ASSERT_EQ(::pipe(tell), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(tell[0]);
      auto db = core::db::open_database_file(file, [](const core::db::Database&, std::string_view) {
        return std::expected<void, core::value::CoreError>{};
      });
      if (!db) ::_exit(2);
      core::engine::EngineClock clock;
      clock.local_day = [] { return std::int64_t{20000}; };
      auto own = core::engine::new_engine(std::move(*db), std::move(clock), core::engine::EngineHooks{});
      testing::EngineTarget target(*own);
      const char begun = 'g';
      (void)::write(tell[1], &begun, 1);
      for (;;) (void)import_into_database(target, core::testing::full_caller, csv, {}, plan);
    }
    ::close(tell[1]);
    char got = 0;
    ASSERT_EQ(::read(tell[0], &got, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ::kill(child, SIGKILL);
    ::close(tell[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

    auto db = core::db::open_read_only(file);
    ASSERT_TRUE(db) << db.error().text();
    EXPECT_EQ(db->connection.first_text("PRAGMA integrity_check").value().value_or(""), "ok");
    // Each run adds every row or none; the codes are unique, so a second run of the same file is
    // refused whole, and the table holds its two records or those and every row of the file.
    const auto count = db->connection.first_int64("SELECT count(*) FROM t_people").value().value_or(-1);
    EXPECT_TRUE(count == 2 || count == 60002) << count;
    EXPECT_EQ(db->connection.first_text("SELECT group_concat(name || salary || code) FROM t_people WHERE _id <= 2")
                  .value()
                  .value_or(""),
              before);
  }
}

}  // namespace import_kill_test
}  // namespace velk::import
