// Imports killed at points along their run on a database that has lived, in a child process with its
// own engine: the file stays whole (integrity_check) and every design in it answers as before; an
// existing table holds what it held or every row, and a new table the run never finished is gone when
// the database next opens, with a journal line that says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "core/db/files/kill_child_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "import/run/import_testing.hpp"

namespace velk::import {
namespace import_kill_test {

// The import fixture's database, lived in, with what its designs answer before any import.
struct ImportKill : testing::ImportRun {
  core::engine::LivedIn lived;
  std::vector<std::string> working;
  void SetUp() override {
    testing::ImportRun::SetUp();
    lived = core::engine::live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
    working = core::engine::designs_at_work(*engine, lived);
  }
  void expect_designs_at_work(core::engine::Engine& e) { EXPECT_EQ(core::engine::designs_at_work(e, lived), working); }
};

// The file opened as the program opens it, with nothing to mount.
auto open_file(const std::filesystem::path& file) {
  return core::db::open_database_file(
      file, [](const core::db::Database&, std::string_view) { return velk::Expected<void, core::value::CoreError>{}; });
}

// Runs `work` in a child process with its own engine on `file`, waits for the child to send one
// byte, waits `delay` more and kills it.
template <class Work>
void kill_during(const std::filesystem::path& file, std::chrono::milliseconds delay, Work work) {
  int tell[2];
  ASSERT_EQ(::pipe(tell), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(tell[0]);
    auto db = open_file(file);
    if (!db) ::_exit(2);
    core::engine::EngineClock clock;
    clock.local_day = [] { return std::int64_t{20000}; };
    auto own = core::engine::new_engine(std::move(*db), std::move(clock), core::engine::EngineHooks{});
    testing::EngineTarget target(*own);
    work(target, [&] {
      const char said = 's';
      (void)::write(tell[1], &said, 1);
    });
    for (;;) ::pause();
  }
  ::close(tell[1]);
  char got = 0;
  ASSERT_EQ(::read(tell[0], &got, 1), 1);
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  ::close(tell[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
}

// The database opened again after a kill: its engine settles what the run left, and the journal
// lines and what the person is told come back.
struct Reopened {
  std::unique_ptr<core::engine::Engine> engine;
  std::vector<core::schema_change::UnfinishedImport> found;
  std::vector<std::string> journal;
};

Reopened reopen(const std::filesystem::path& file) {
  Reopened out;
  auto db = open_file(file);
  EXPECT_TRUE(db) << db.error().text();
  if (!db) return out;
  core::engine::EngineHooks hooks;
  hooks.journal = [&out](std::string_view line) { out.journal.emplace_back(line); };
  out.engine = core::engine::new_engine(std::move(*db), {}, std::move(hooks));
  out.found = core::engine::settle_imports_at_opening(*out.engine);
  return out;
}

std::string customers_csv(int rows) {
  std::string text = "Name,Town,Number\n";
  for (int i = 0; i < rows; ++i)
    text += "Customer " + std::to_string(i) + ",Town " + std::to_string(i % 40) + "," + std::to_string(i) + "\n";
  return text;
}

TEST_F(ImportKill, ANewTableWhoseImportWasKilledIsGoneOnTheNextOpenWithAJournalLine) {
  constexpr int rows = 60000;
  const auto csv = write("customers.csv", customers_csv(rows));
  ImportPlan plan = planned(csv);
  plan.table_name = "Customers";
  engine.reset();  // the child opens the file itself; no connection crosses the fork

  // Killed just after a batch is in: the run is known for unfinished, and how far it got.
  for (const std::size_t batches : {1u, 5u}) {
    SCOPED_TRACE(batches);
    const auto file = folder / ("after-" + std::to_string(batches) + ".vlk");
    std::filesystem::copy_file(folder / "test.vlk", file);
    kill_during(file, std::chrono::milliseconds(0), [&](testing::EngineTarget& target, auto tell) {
      std::size_t done = 0;
      target.refuse = [&](const core::protocol::Command& command) -> std::optional<core::value::CommandError> {
        if (command.kind() != testing::kinds::commit_edit) return std::nullopt;
        if (done++ == batches) {
          tell();
          for (;;) ::pause();
        }
        return std::nullopt;
      };
      (void)import_into_database(target, core::testing::full_caller, csv, {}, plan);
    });
    if (HasFatalFailure()) return;
    const Reopened again = reopen(file);
    ASSERT_TRUE(again.engine);
    expect_designs_at_work(*again.engine);
    ASSERT_EQ(again.found.size(), 1u);
    EXPECT_EQ(again.found[0],
              (core::schema_change::UnfinishedImport{"customers.csv", "Customers", batches * 5000, rows, true}));
    ASSERT_EQ(again.journal.size(), 1u);
    EXPECT_EQ(again.journal[0], "the import of customers.csv stopped after " + std::to_string(batches * 5000) + " of " +
                                    std::to_string(rows) + " rows; the table 'Customers' it was filling was removed");
    EXPECT_EQ(again.engine->database.connection
                  .first_int64("SELECT count(*) FROM _sys_table_meta WHERE display_name = 'Customers'")
                  .value()
                  .value_or(-1),
              0);
    EXPECT_TRUE(reopen(file).found.empty()) << "settled once";
  }

  // Killed anywhere along the batches, inside a commit too: the table is whole or gone, never part.
  int kill = 0;
  for (const std::chrono::milliseconds delay : core::testing::kill_delays({0, 20, 80, 300, 1200})) {
    SCOPED_TRACE(delay.count());
    const auto file = folder / ("kill-" + std::to_string(++kill) + ".vlk");
    std::filesystem::copy_file(folder / "test.vlk", file);
    kill_during(file, delay, [&](testing::EngineTarget& target, auto tell) {
      // The delay counts from the first batch, past the reading of the file.
      bool told = false;
      target.refuse = [&](const core::protocol::Command& command) -> std::optional<core::value::CommandError> {
        if (command.kind() == testing::kinds::commit_edit && !std::exchange(told, true)) tell();
        return std::nullopt;
      };
      (void)import_into_database(target, core::testing::full_caller, csv, {}, plan);
    });
    if (HasFatalFailure()) return;
    const Reopened again = reopen(file);
    ASSERT_TRUE(again.engine);
    expect_designs_at_work(*again.engine);
    const auto& db = again.engine->database.connection;
    EXPECT_EQ(db.first_text("PRAGMA integrity_check").value().value_or(""), "ok");
    const auto ident =
        db.first_text("SELECT table_ident FROM _sys_table_meta WHERE display_name = 'Customers'").value();
    if (ident) {
      EXPECT_TRUE(again.found.empty());
      EXPECT_EQ(db.first_int64("SELECT count(*) FROM " + core::db::quote_ident(*ident)).value().value_or(-1), rows);
    } else {
      for (const auto& f : again.found) EXPECT_TRUE(f.removed && f.rows_done < f.rows_total);
      EXPECT_EQ(again.journal.size(), again.found.size());
    }
  }
  std::cout << "[ kills    ] " << kill + 2 << " importing into a new table on the lived-in database\n";
}

TEST_F(ImportKill, AKillDuringAnImportLeavesTheFileWholeAndTheTableUntouched) {
  std::string text = "Name,Salary,Code\n";
  for (int i = 0; i < 60000; ++i)
    text += "Person " + std::to_string(i) + "," + std::to_string(i) + ",k" + std::to_string(i) + "\n";
  const auto csv = write("staff.csv", text);
  ImportPlan plan = planned(csv);
  plan.into = "t_people";
  plan.fields[0].target = "name";
  plan.fields[1].target = "salary";
  plan.fields[2].target = "code";
  const auto file = folder / "test.vlk";
  const std::string before =
      engine->database.connection.first_text("SELECT group_concat(name || salary || code) FROM t_people")
          .value()
          .value_or("");
  engine.reset();  // the child opens the file itself; no connection crosses the fork

  int kills = 0;
  for (const std::chrono::milliseconds delay : core::testing::kill_delays({0, 20, 80, 300, 1200})) {
    SCOPED_TRACE(delay.count());
    ++kills;
    kill_during(file, delay, [&](testing::EngineTarget& target, auto tell) {
      tell();
      for (;;) (void)import_into_database(target, core::testing::full_caller, csv, {}, plan);
    });
    if (HasFatalFailure()) return;

    // The rows travel in one commit, so the next open has no unfinished run to name.
    {
      const Reopened again = reopen(file);
      ASSERT_TRUE(again.engine);
      EXPECT_TRUE(again.found.empty());
      expect_designs_at_work(*again.engine);
    }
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
  std::cout << "[ kills    ] " << kills << " importing into an existing table on the lived-in database\n";
}

}  // namespace import_kill_test
}  // namespace velk::import
