// One window on a database file whatever its names, a lock file that is only ever the program's
// own, the logs a stop set aside named at the next opening, and another file's log met with no
// mark to judge it by: each on a lived-in database, each both ways.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/opening/open_in_window.hpp"
#include "app/opening/opening_testing.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/side_files.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/lived_in_testing.hpp"

namespace velk::app {
namespace file_claim_test {

namespace fs = std::filesystem;
using core::engine::LivedIn;
using core::testing::TestFolder;

using testing::ann;
using testing::insert_request;
using testing::key_of;
using testing::run_command;

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const fs::path& path) { return testing::shell_quoted(path); }

bool commits(OpenedInWindow& opened, const LivedIn& lived, int n) {
  const std::string answer = core::engine::handle_request_text(*opened.local.engine->shared_engine(),
                                                               core::testing::full_caller, insert_request(lived, n));
  EXPECT_FALSE(answer.starts_with(R"({"error")")) << answer;
  return !answer.starts_with(R"({"error")");
}

struct Made {
  TestFolder folder;
  fs::path shop = folder / "Shop.vlk";
  LivedIn lived;
  std::int64_t records = -1;
};

std::int64_t records_at(const fs::path& db, const LivedIn& lived) {
  auto look = core::db::Connection::open(db.native(), SQLITE_OPEN_READONLY);
  if (!look) return -1;
  auto count = look->first_int64("SELECT count(*) FROM " + core::db::quote_ident(lived.orders));
  return count && *count ? **count : -1;
}

// A lived-in database made once; each case starts from a copy of it.
const Made& made_once() {
  static const std::unique_ptr<Made> made = [] {
    auto m = std::make_unique<Made>();
    {
      auto db = core::db::create_database_file(m->shop, "Shop");
      EXPECT_TRUE(db) << db.error().text();
      EXPECT_TRUE(db && db->connection.exec(core::testing::people_setup));
    }
    {
      auto opened = open_in_window({m->shop, std::nullopt}, ann, core_engine_factory());
      EXPECT_TRUE(opened) << window_error_text(opened.error());
      if (opened) m->lived = core::engine::live_in(*opened->local.engine->shared_engine());
      for (const std::string& failure : m->lived.failures) ADD_FAILURE() << failure;
    }
    m->records = records_at(m->shop, m->lived);
    fs::remove(m->shop.string() + ".lock");
    return m;
  }();
  return *made;
}

// A copy of the lived-in database at `db`.
const LivedIn& shop_at(const fs::path& db) {
  fs::create_directories(db.parent_path());
  fs::copy_file(made_once().shop, db);
  return made_once().lived;
}

// A copy of the lived-in database under two names in two folders, as a hard link gives it.
std::pair<fs::path, fs::path> two_names_of_a_shop(const fs::path& folder) {
  const fs::path first = folder / "a" / "g.vlk";
  shop_at(first);
  const fs::path second = folder / "b" / "g.vlk";
  fs::create_directories(second.parent_path());
  fs::create_hard_link(first, second);
  return {first, second};
}

// The answer of a claim of `db` in a child process: 0 opened, 3 refused as open elsewhere, 4 other.
int child_opens(const fs::path& db) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    ::_exit(opened ? 0 : key_of(opened.error()) == "file.alreadyOpen" ? 3 : 4);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A hard link gives the file a second name with a lock file, log and shared memory of its own:
// a window on either name keeps a window on the other out, in this process and in another, in
// the words a second window on the same name gets; the window that holds it goes on committing
// and every record is kept. Closed, the file opens under either name.
TEST(OneWindowPerFile, ASecondNameOfTheFileIsRefusedAsASecondWindowIs) {
  TestFolder folder;
  const auto [first, second] = two_names_of_a_shop(folder.path());
  const LivedIn& lived = made_once().lived;
  std::int64_t expected = made_once().records;
  int n = 0;
  for (const auto& [held, other] : {std::pair{first, second}, std::pair{second, first}}) {
    SCOPED_TRACE(held.string() + " held");
    auto window = open_in_window({held, std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(window) << window_error_text(window.error());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(commits(*window, lived, ++n));
    auto refused = open_in_window({other, std::nullopt}, ann, core_engine_factory());
    ASSERT_FALSE(refused);
    EXPECT_EQ(key_of(refused.error()), "file.alreadyOpen");
    EXPECT_NE(window_error_text(refused.error()).find(other.string() + " is already open in Velkora"),
              std::string::npos);
    EXPECT_EQ(child_opens(other), 3);
    EXPECT_EQ(child_opens(held), 3);
    EXPECT_FALSE(fs::exists(other.string() + "-wal")) << "the refused window wrote nothing beside its name";
    // The refusal in this process let go of none of SQLite's locks on the file: another program's
    // connection closing now still finds the window there, and leaves its log alone.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(commits(*window, lived, ++n));
    // The window's last checkpoint, which runs after the commit's answer, done before the neighbour comes.
    window->local.engine->shared_engine()->checkpoint_turn.settle();
    {
      auto neighbour = core::db::Connection::open(other.native(), SQLITE_OPEN_READWRITE);
      ASSERT_TRUE(neighbour);
      ASSERT_TRUE(neighbour->exec("SELECT count(*) FROM sqlite_schema"));
    }
    EXPECT_TRUE(fs::exists(held.string() + "-wal")) << "the window's log was taken from under it";
    ASSERT_TRUE(commits(*window, lived, ++n));
    expected += 11;
  }
  EXPECT_EQ(records_at(first, lived), expected);
  EXPECT_EQ(records_at(second, lived), expected);
  auto again = open_in_window({second, std::nullopt}, ann, core_engine_factory());
  ASSERT_TRUE(again) << window_error_text(again.error());
  auto integrity = again->local.engine->shared_engine()->database.connection.first_text("PRAGMA integrity_check");
  ASSERT_TRUE(integrity && *integrity);
  EXPECT_EQ(**integrity, "ok");
}

// A program of an earlier release, or any other, holding the file through SQLite leaves no claim of
// this release's on it, but SQLite's own lock, which every name of the file shares: a window on
// another name of it is refused before it writes anything, and once that program lets go, the window
// opens and keeps every record either wrote.
TEST(OneWindowPerFile, AnotherProgramHoldingTheFileUnderAnotherNameKeepsTheWindowOut) {
  TestFolder folder;
  const auto [first, second] = two_names_of_a_shop(folder.path());
  const LivedIn& lived = made_once().lived;
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    // As an earlier release works: a connection in WAL mode, its log beside its own name.
    auto c = core::db::Connection::open(first.native(), SQLITE_OPEN_READWRITE);
    const bool wrote =
        c && c->exec("PRAGMA journal_mode = WAL; CREATE TABLE t_earlier (x); INSERT INTO t_earlier VALUES (1)");
    const char done = wrote ? 'w' : 'x';
    velk::ignore(::write(from_child[1], &done, 1), "the parent fails the test without it");
    char go = 0;
    velk::ignore(::read(to_child[0], &go, 1), "the parent's word or its end");
    ::_exit(0);  // closing checkpoints its log into the file, as that program's own close does
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  char wrote = 0;
  ASSERT_EQ(::read(from_child[0], &wrote, 1), 1);
  ASSERT_EQ(wrote, 'w');
  auto refused = open_in_window({second, std::nullopt}, ann, core_engine_factory());
  ASSERT_FALSE(refused);
  EXPECT_EQ(key_of(refused.error()), "file.alreadyOpen");
  EXPECT_FALSE(fs::exists(second.string() + "-wal")) << "the refused window wrote nothing beside its name";
  const char go = 'g';
  ASSERT_EQ(::write(to_child[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(to_child[1]);
  ::close(from_child[0]);
  auto opened = open_in_window({second, std::nullopt}, ann, core_engine_factory());
  ASSERT_TRUE(opened) << window_error_text(opened.error());
  ASSERT_TRUE(commits(*opened, lived, 1));
  opened = std::unexpected(WindowError{window_error::NothingOpen{}});
  EXPECT_EQ(records_at(first, lived), made_once().records + 1);
  auto look = core::db::Connection::open(first.native(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(look);
  auto theirs = look->first_int64("SELECT count(*) FROM t_earlier");
  ASSERT_TRUE(theirs && *theirs);
  EXPECT_EQ(**theirs, 1);
}

// The ordinary day beside it: copies of the folder made while the window works (cp -a, rsync -a,
// a backup through SQLite) are other files and open at once; a file moved away and back, a window
// opened and closed quickly again and again, and a new database each open as usual.
TEST(OneWindowPerFile, CopiesAndQuickWindowsOpenWithoutAWord) {
  TestFolder folder;
  const fs::path db = folder / "Office" / "Shop.vlk";
  const LivedIn& lived = shop_at(db);
  auto window = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  ASSERT_TRUE(window) << window_error_text(window.error());
  ASSERT_TRUE(commits(*window, lived, 1));
  run_command("cp -a " + quoted(folder / "Office") + " " + quoted(folder / "Copied"));
  run_command("rsync -a " + quoted(folder / "Office") + "/ " + quoted(folder / "Synced") + "/");
  fs::create_directory(folder / "Backed");
  {
    auto live = core::db::Connection::open(db.native(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(live);
    ASSERT_TRUE(live->exec("VACUUM INTO " + core::db::quote_literal((folder / "Backed" / "Shop.vlk").string())));
  }
  for (const char* copy : {"Copied", "Synced", "Backed"}) {
    SCOPED_TRACE(copy);
    auto opened = open_in_window({folder / copy / "Shop.vlk", std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(opened) << window_error_text(opened.error());
    EXPECT_TRUE(opened->report.logs_set_aside.empty());
    EXPECT_TRUE(commits(*opened, lived, 2));
  }
  ASSERT_TRUE(commits(*window, lived, 3));
  window = std::unexpected(WindowError{window_error::NothingOpen{}});
  run_command("mv " + quoted(folder / "Office") + " " + quoted(folder / "Moved"));
  const fs::path moved = folder / "Moved" / "Shop.vlk";
  for (int i = 0; i < 10; ++i) {
    auto quick = open_in_window({moved, std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(quick) << window_error_text(quick.error());
    EXPECT_TRUE(quick->report.logs_set_aside.empty());
  }
  EXPECT_EQ(records_at(moved, lived), made_once().records + 2);
  auto made = open_in_window({folder / "New.vlk", std::string("New")}, ann, core_engine_factory());
  ASSERT_TRUE(made) << window_error_text(made.error());
  EXPECT_EQ(child_opens(folder / "New.vlk"), 3) << "a new file is claimed once made";
}

// The lock file is written only as a regular file of the program's own: a link (to a text file,
// to another database's lock file, or to nothing), a folder or a second name of another file in
// its place stops the opening in words that say what is in the way and how to clear it, and
// nothing is written through it. Cleared, the database opens.
TEST(LockFile, WhatStandsInItsPlaceIsNamedAndNeverWrittenThrough) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& lock, const fs::path& elsewhere)> put;
    const char* words;
  };
  const std::vector<Case> cases = {
      {"a link to a text file",
       [](const fs::path& lock, const fs::path& elsewhere) { fs::create_symlink(elsewhere, lock); },
       "a link to another file"},
      {"a link to nothing",
       [](const fs::path& lock, const fs::path& elsewhere) {
         fs::remove(elsewhere);
         fs::create_symlink(elsewhere, lock);
       },
       "a link to nothing"},
      {"a folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }, "a folder"},
      {"a second name of a text file",
       [](const fs::path& lock, const fs::path& elsewhere) { fs::create_hard_link(elsewhere, lock); },
       "a second name of another file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const fs::path db = folder / "Shop.vlk";
    const LivedIn& lived = shop_at(db);
    const fs::path elsewhere = folder / "notes.txt";
    {
      std::ofstream(elsewhere) << "Ann's notes\n";
    }
    const fs::path lock = lock_file_for(db);
    c.put(lock, elsewhere);
    auto refused = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    ASSERT_FALSE(refused);
    EXPECT_EQ(key_of(refused.error()), "file.lockInTheWay");
    const std::string text = window_error_text(refused.error());
    EXPECT_NE(text.find(lock.string() + " is " + c.words), std::string::npos) << text;
    EXPECT_NE(text.find("Move it away or remove it"), std::string::npos) << text;
    if (fs::exists(elsewhere))
      EXPECT_EQ(bytes_of(elsewhere), "Ann's notes\n");
    else
      EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere))) << "nothing was made where the link points";
    EXPECT_FALSE(fs::exists(db.string() + "-wal")) << "nothing was written beside the file";
    fs::remove_all(lock);
    auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(opened) << window_error_text(opened.error());
    EXPECT_TRUE(commits(*opened, lived, 1));
  }
  // Another database's lock file reached through a link keeps its mark and its window's claim.
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  const fs::path other = folder / "Other" / "Other.vlk";
  shop_at(db);
  const LivedIn& theirs = shop_at(other);
  auto window = open_in_window({other, std::nullopt}, ann, core_engine_factory());
  ASSERT_TRUE(window);
  ASSERT_TRUE(commits(*window, theirs, 1));
  // The mark names the log as the window's checkpoint leaves it, which runs after the commit's answer.
  window->local.engine->shared_engine()->checkpoint_turn.settle();
  const std::string mark = bytes_of(lock_file_for(other));
  fs::create_symlink(lock_file_for(other), lock_file_for(db));
  auto refused = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  ASSERT_FALSE(refused);
  EXPECT_EQ(key_of(refused.error()), "file.lockInTheWay");
  EXPECT_EQ(bytes_of(lock_file_for(other)), mark);
}

// Another database copied over the open file with cp is refused at the next commit and the
// window's log set aside as it stops: the next opening names that log as it names one it
// set aside itself, once. A window whose stop set nothing aside says nothing.
TEST(LogsSetAside, TheStopsAreNamedAtTheNextOpening) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  const LivedIn& lived = shop_at(db);
  const fs::path alike = folder / "Alike" / "Shop.vlk";
  shop_at(alike);
  {
    // Made the same way, then given an id of its own.
    auto other = core::db::Connection::open(alike.native(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->exec("UPDATE _sys_meta SET value = 'another' || substr(value, 8) WHERE key = 'database_id'"));
  }
  {
    auto quiet = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(quiet);
    ASSERT_TRUE(commits(*quiet, lived, 1));
  }
  {
    auto again = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->report.logs_set_aside.empty()) << "an ordinary stop sets nothing aside";
    ASSERT_TRUE(commits(*again, lived, 2));
    // A reader keeps the last commit in the log, as a large database's opening snapshot does.
    auto reader = core::db::Connection::open(db.native(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(reader && reader->exec("BEGIN; SELECT count(*) FROM sqlite_schema"));
    ASSERT_TRUE(commits(*again, lived, 3));
    run_command("cp " + quoted(alike) + " " + quoted(db));
    const std::string answer = core::engine::handle_request_text(*again->local.engine->shared_engine(),
                                                                 core::testing::full_caller, insert_request(lived, 4));
    EXPECT_NE(answer.find("file.goneWhileOpen"), std::string::npos) << answer;
  }
  EXPECT_EQ(bytes_of(db), bytes_of(alike)) << "nothing was written into the copied-in file";
  auto next = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  ASSERT_TRUE(next) << window_error_text(next.error());
  const std::vector<fs::path> told = next->report.logs_set_aside;
  EXPECT_NE(std::find(told.begin(), told.end(), db.string() + "-wal.set-aside-1"), told.end());
  auto integrity = next->local.engine->shared_engine()->database.connection.first_text("PRAGMA integrity_check");
  ASSERT_TRUE(integrity && *integrity);
  EXPECT_EQ(**integrity, "ok");
  next = std::unexpected(WindowError{window_error::NothingOpen{}});
  auto after = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->report.logs_set_aside.empty()) << "told once";
}

// Another database of the same making copied with cp over the open file right after a run of saves,
// while the checkpoints they asked for run on their own thread, or once they ran, so that the next
// save starts the log over: whatever the checkpoint is doing at that moment, no save after the copy
// is acknowledged into the copied-in file. The same run of saves with no copy is the ordinary day:
// every one is acknowledged.
TEST(LogsSetAside, ALookAlikeCopiedOverRightAfterSavesIsNeverSavedInto) {
  TestFolder folder;
  const fs::path alike = folder / "Alike" / "Shop.vlk";
  const LivedIn& lived = shop_at(alike);
  {
    auto other = core::db::Connection::open(alike.native(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->exec("UPDATE _sys_meta SET value = 'another' || substr(value, 8) WHERE key = 'database_id'"));
  }
  struct Case {
    const char* what;
    bool copy;
    bool checkpointed;  // the saves' checkpoints ran before the copy
  };
  // Right after the saves, the checkpoint may be anywhere: the copy is made at four such moments.
  const Case right_after{"copied right after", true, false};
  for (const Case c : {right_after, right_after, right_after, right_after,
                       Case{"copied once the checkpoints ran", true, true}, Case{"no copy", false, false}}) {
    SCOPED_TRACE(c.what);
    const bool copy = c.copy;
    const fs::path db = folder / (copy ? "Copied" : "Kept") / "Shop.vlk";
    fs::remove_all(db.parent_path());
    shop_at(db);
    auto window = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(window) << window_error_text(window.error());
    for (int n = 1; n <= 20; ++n) ASSERT_TRUE(commits(*window, lived, n));
    if (c.checkpointed) window->local.engine->shared_engine()->checkpoint_turn.settle();
    if (copy) fs::copy_file(alike, db, fs::copy_options::overwrite_existing);
    for (int n = 21; n <= 25; ++n) {
      const std::string answer = core::engine::handle_request_text(
          *window->local.engine->shared_engine(), core::testing::full_caller, insert_request(lived, n));
      if (copy) {
        EXPECT_NE(answer.find("file.goneWhileOpen"), std::string::npos) << "save " << n << ": " << answer;
      } else {
        EXPECT_FALSE(answer.starts_with(R"({"error")")) << answer;
      }
    }
    window = std::unexpected(WindowError{window_error::NothingOpen{}});
    if (!copy) EXPECT_EQ(records_at(db, lived), made_once().records + 25);
  }
}

// In a child process: opens `db`, keeps its commits in the log with a reader, commits, and is
// killed with the window open.
// `in_log` is run first, by another connection, and kept in the log too.
void commit_then_kill(const fs::path& db, const LivedIn& lived, int count, const std::string& in_log = {}) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    if (!opened) ::_exit(2);
    auto reader = core::db::Connection::open(db.native(), SQLITE_OPEN_READONLY);
    if (!reader || !reader->exec("BEGIN; SELECT count(*) FROM sqlite_schema")) ::_exit(3);
    if (!in_log.empty()) {
      auto writer = core::db::Connection::open(db.native(), SQLITE_OPEN_READWRITE);
      if (!writer || !writer->exec(in_log)) ::_exit(5);
    }
    for (int n = 1; n <= count; ++n)
      if (!commits(*opened, lived, n)) ::_exit(4);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped before its commits, status " << status;
}

// Another database's log put beside a file with no lock file, or with the file's own older mark,
// is set aside and named, never replayed into it: the log's copies of the first page count from
// another file, or its page of settings holds another id. Its own log, carried without a lock file
// (a kill -9 with records only in the log, the folder copied without it), is replayed whole.
TEST(LogWithoutAMark, AnotherFilesLogIsSetAsideAndItsOwnIsReplayed) {
  struct Case {
    const char* what;
    bool own_log;
    bool alike;       // the other database has this one's header, another id
    bool older_mark;  // the lock file keeps this file's mark of an earlier round
  };
  const std::vector<Case> cases = {
      {"its own log, no lock file", true, false, false},        {"its own log, its older mark", true, false, true},
      {"another's log, no lock file", false, false, false},     {"another's log, its older mark", false, false, true},
      {"a look-alike's log, no lock file", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const fs::path db = folder / "Shop.vlk";
    const LivedIn& lived = shop_at(db);
    const fs::path other = folder / "Other" / "Shop.vlk";
    shop_at(other);
    if (!c.alike) {
      auto o = core::db::Connection::open(other.native(), SQLITE_OPEN_READWRITE);
      ASSERT_TRUE(o);
      ASSERT_TRUE(o->exec("CREATE TABLE t_theirs (x); INSERT INTO t_theirs VALUES (1)"));
    }
    std::string older;
    if (c.older_mark) {
      auto quiet = open_in_window({db, std::nullopt}, ann, core_engine_factory());
      ASSERT_TRUE(quiet);
      ASSERT_TRUE(commits(*quiet, lived, 1));
      quiet = std::unexpected(WindowError{window_error::NothingOpen{}});
      older = bytes_of(lock_file_for(db));
      ASSERT_TRUE(older.starts_with("log ")) << older;
    }
    const std::string before = bytes_of(db);
    if (c.alike) ASSERT_EQ(bytes_of(other).substr(0, 100), before.substr(0, 100)) << "the look-alike's header";
    const std::int64_t records = records_at(db, lived);
    const fs::path killed = c.own_log ? db : other;
    commit_then_kill(
        killed, lived, 30,
        c.alike ? "UPDATE _sys_meta SET value = 'another' || substr(value, 8) WHERE key = 'database_id'" : "");
    if (c.older_mark) {
      std::ofstream keep(lock_file_for(db), std::ios::binary | std::ios::trunc);
      keep << older;
    }
    if (!c.own_log) {
      fs::copy_file(other.string() + "-wal", db.string() + "-wal", fs::copy_options::overwrite_existing);
      fs::remove(db.string() + "-shm");
    }
    if (!c.older_mark) fs::remove(lock_file_for(db));
    auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(opened) << window_error_text(opened.error());
    const auto& told = opened->report.logs_set_aside;
    const auto& connection = opened->local.engine->shared_engine()->database.connection;
    auto integrity = connection.first_text("PRAGMA integrity_check");
    ASSERT_TRUE(integrity && *integrity);
    EXPECT_EQ(**integrity, "ok");
    if (c.own_log) {
      EXPECT_TRUE(told.empty());
      EXPECT_EQ(records_at(db, lived), records + 30);
    } else {
      EXPECT_NE(std::find(told.begin(), told.end(), db.string() + "-wal.set-aside-1"), told.end());
      EXPECT_EQ(records_at(db, lived), records);
      opened = std::unexpected(WindowError{window_error::NothingOpen{}});
      EXPECT_EQ(bytes_of(db).size(), before.size());
    }
  }
}

}  // namespace file_claim_test
}  // namespace velk::app
