// The log a killed window leaves beside its database, judged by what the file and the log hold:
// every honest copy, backup or move of the folder keeps every acknowledged record, and a file put in
// another's place opens as itself, the other's log set aside and told.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/opening/open_in_window.hpp"
#include "app/opening/opening_testing.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/files/side_files.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/lived_in_testing.hpp"

namespace velk::app {
namespace log_beside_file_test {

namespace fs = std::filesystem;
using core::engine::LivedIn;
using core::testing::TestFolder;

using testing::ann;
using testing::insert_request;
using testing::run_command;
using testing::shell_quoted;
constexpr int kept_in_log = 500;
constexpr int checkpointed_first = 20;

// Makes a lived-in database at `db` through a window, and closes it.
LivedIn lived_in_at(const fs::path& db, const std::string& name) {
  {
    auto made = core::db::create_database_file(db, name);
    EXPECT_TRUE(made) << made.error().text();
    if (!made) return {};
    EXPECT_TRUE(made->connection.exec(core::testing::people_setup));
  }
  auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  EXPECT_TRUE(opened) << window_error_text(opened.error());
  if (!opened) return {};
  LivedIn lived = core::engine::live_in(*opened->local.engine->shared_engine());
  for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
  return lived;
}

struct Looked {
  std::int64_t records = -1;
  std::string integrity;
  std::vector<fs::path> set_aside;
  bool checked = false;              // replayed with no mark of its round, once the file read whole
  std::vector<std::string> refused;  // designs that failed to answer
};

// Opens `db` in a window, as a person would, and looks at what it holds.
Looked open_and_look(const fs::path& db, const LivedIn& lived) {
  Looked looked;
  auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  EXPECT_TRUE(opened) << window_error_text(opened.error());
  if (!opened) return looked;
  looked.set_aside = opened->report.logs_set_aside;
  looked.checked = opened->report.log_checked;
  auto& engine = *opened->local.engine->shared_engine();
  const auto& connection = engine.database.connection;
  auto records = connection.first_int64("SELECT count(*) FROM " + core::db::quote_ident(lived.orders));
  EXPECT_TRUE(records) << records.error().message;
  if (records) looked.records = records->value_or(-1);
  auto integrity = connection.first_text("PRAGMA integrity_check");
  EXPECT_TRUE(integrity) << integrity.error().message;
  if (integrity) looked.integrity = integrity->value_or("");
  for (const std::string& answer : core::engine::designs_at_work(engine, lived))
    if (answer.starts_with(R"({"error")")) looked.refused.push_back(answer.substr(0, 200));
  return looked;
}

std::int64_t records_now(const fs::path& db, const LivedIn& lived) { return open_and_look(db, lived).records; }

// Two lived-in databases made once, each case starting from copies of them: the shop the killed
// window works in, and another made the same way, with records of its own added.
struct Made {
  TestFolder folder;
  fs::path shop = folder / "Shop.vlk";
  fs::path other = folder / "Other.vlk";
  LivedIn shop_lived;
  LivedIn other_lived;
  std::int64_t shop_records = -1;
  std::int64_t other_records = -1;
};

const Made& made_once() {
  static const std::unique_ptr<Made> made = [] {
    auto m = std::make_unique<Made>();
    m->shop_lived = lived_in_at(m->shop, "Shop");
    m->other_lived = lived_in_at(m->other, "Other");
    {
      auto opened = open_in_window({m->other, std::nullopt}, ann, core_engine_factory());
      EXPECT_TRUE(opened);
      for (int n = 1; opened && n <= 30; ++n)
        core::engine::handle_request_text(*opened->local.engine->shared_engine(), core::testing::full_caller,
                                          insert_request(m->other_lived, n));
    }
    m->shop_records = records_now(m->shop, m->shop_lived);
    m->other_records = records_now(m->other, m->other_lived);
    for (const fs::path& file : {m->shop, m->other}) fs::remove(file.string() + ".lock");
    return m;
  }();
  return *made;
}

// Copies of the shop, at `folder`/Shop.vlk, and of the other database, in a folder of its own.
struct ShopAndOther {
  fs::path shop;
  fs::path other;
};
ShopAndOther shop_and_other_in(const fs::path& folder) {
  ShopAndOther at{folder / "Shop.vlk", folder / "Other" / "Other.vlk"};
  fs::create_directory(at.other.parent_path());
  fs::copy_file(made_once().shop, at.shop);
  fs::copy_file(made_once().other, at.other);
  return at;
}

// In a child process: opens `db` in a window, keeps a reader on it from before its commits (as the
// opening snapshot of a large database does), so no checkpoint copies them into the file, and
// commits `kept_in_log` records one at a time, each acknowledged. With `another_checkpoints`, the
// reader then lets go and another program's connection checkpoints the log into the file, unseen
// by the window. Then `while_open` runs in this process with the window still open, and the child
// is killed.
// With `first`, the child first commits records of its own with every checkpoint run, then calls
// `first` (still in the child) before its reader begins.
void commit_then_kill(const fs::path& db, const LivedIn& lived, const std::function<void()>& while_open = {},
                      bool another_checkpoints = false, const std::function<void()>& first = {}) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    if (!opened) ::_exit(2);
    if (first) {
      auto& engine = *opened->local.engine->shared_engine();
      for (int n = 1; n <= checkpointed_first; ++n) {
        core::engine::handle_request_text(engine, core::testing::full_caller, insert_request(lived, kept_in_log + n));
        engine.checkpoint_turn.settle();
      }
      first();
    }
    auto reader = core::db::Connection::open(db.native(), SQLITE_OPEN_READONLY);
    if (!reader || !reader->exec("BEGIN; SELECT count(*) FROM sqlite_schema")) ::_exit(3);
    auto& engine = *opened->local.engine->shared_engine();
    for (int n = 1; n <= kept_in_log; ++n) {
      const std::string answer =
          core::engine::handle_request_text(engine, core::testing::full_caller, insert_request(lived, n));
      if (answer.starts_with(R"({"error")")) {
        std::fprintf(stderr, "%s\n", answer.c_str());
        ::_exit(4);
      }
    }
    if (another_checkpoints) {
      reader = core::db::Connection::open(":memory:", SQLITE_OPEN_READWRITE);
      auto other = core::db::Connection::open(db.native(), SQLITE_OPEN_READWRITE);
      if (!other || !other->exec("PRAGMA wal_checkpoint(PASSIVE)")) ::_exit(5);
    }
    const char done = 'd';
    velk::ignore(::write(ready[1], &done, 1), "the parent kills the child whether or not it heard");
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char got = 0;
  const bool committed = ::read(ready[0], &got, 1) == 1;
  ::close(ready[0]);
  if (committed && while_open) while_open();
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(committed) << "the child stopped before its commits, status " << status;
  ASSERT_TRUE(fs::exists(core::db::where_the_file_lies(db).string() + "-wal"));
}

std::vector<fs::path> set_aside_in(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".set-aside-") != std::string::npos) found.push_back(entry.path());
  return found;
}

// A folder on another file system than the test folders, for a move across disks; none where the
// machine has no second one.
std::optional<fs::path> other_disk() {
  struct stat here{};
  struct stat shm{};
  if (::stat(fs::temp_directory_path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0) return std::nullopt;
  if (here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) return std::nullopt;
  return fs::path("/dev/shm");
}

// Every honest copy, backup and move of the folder keeps what the killed window acknowledged, and
// nothing is set aside or said: the log is the file's own wherever it now lies. The folder left
// where it was is the ordinary day.
TEST(LogBesideFile, EveryHonestCopyOfTheFolderKeepsTheLogsWork) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& from, const fs::path& to)> after_kill;
    std::function<void(const fs::path& from, const fs::path& to)> while_open;
    bool across_disks = false;
    bool another_checkpoints = false;
  };
  const auto cp_a = [](const fs::path& from, const fs::path& to) {
    run_command("cp -a " + shell_quoted(from) + " " + shell_quoted(to));
  };
  const auto rsync_a = [](const fs::path& from, const fs::path& to) {
    run_command("rsync -a " + shell_quoted(from.string() + "/") + " " + shell_quoted(to.string() + "/"));
  };
  const auto mv = [](const fs::path& from, const fs::path& to) {
    run_command("mv " + shell_quoted(from) + " " + shell_quoted(to));
  };
  const std::optional<fs::path> disk = other_disk();
  const std::vector<Case> cases = {
      {"the folder left where it was", nullptr, nullptr},
      {"the folder left where it was, another program checkpointing it last", nullptr, nullptr, false, true},
      {"the folder copied with cp -a after another program checkpointed it", cp_a, nullptr, false, true},
      {"the folder copied with cp -a after the kill", cp_a, nullptr},
      {"the folder copied with rsync -a after the kill", rsync_a, nullptr},
      {"the folder moved to another disk after the kill", mv, nullptr, true},
      {"a backup of the folder taken with cp -a while the window was open", nullptr, cp_a},
      {"a backup of the folder taken with rsync -a while the window was open", nullptr, rsync_a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder top;
    const fs::path folder = top / "Office";
    fs::create_directory(folder);
    const fs::path db = folder / "Shop.vlk";
    const Made& made = made_once();
    fs::copy_file(made.shop, db);
    const LivedIn& lived = made.shop_lived;
    const std::int64_t before = made.shop_records;
    ASSERT_GT(before, 0);

    fs::path to = top / "Copy";
    if (c.across_disks) {
      if (!disk) {
        std::fprintf(stderr, "no second file system here: the move across disks is not tried\n");
        continue;
      }
      to = *disk / ("velk-moved-" + std::to_string(::getpid()));
    }
    commit_then_kill(db, lived, c.while_open ? std::function<void()>([&] { c.while_open(folder, to); }) : nullptr,
                     c.another_checkpoints);
    if (c.after_kill) c.after_kill(folder, to);
    const fs::path opened_at = c.after_kill || c.while_open ? to / "Shop.vlk" : db;

    const Looked looked = open_and_look(opened_at, lived);
    EXPECT_EQ(looked.records, before + kept_in_log);
    EXPECT_EQ(looked.integrity, "ok");
    EXPECT_TRUE(looked.set_aside.empty());
    EXPECT_TRUE(set_aside_in(opened_at.parent_path()).empty());
    EXPECT_TRUE(looked.refused.empty()) << looked.refused.front();
    // The original, opened after its copy, keeps its work too.
    if (c.while_open) EXPECT_EQ(records_now(db, lived), before + kept_in_log);
    if (to.string().starts_with("/dev/shm/")) fs::remove_all(to);
  }
}

// A file put in the place of the one a killed window wrote its log onto opens as itself, whole;
// that log is set aside, never deleted, and the opening says where. Opened again, it opens the
// same, with nothing more set aside. Put back beside the file it belongs to, the log gives that file
// every record it held.
TEST(LogBesideFile, AFilePutInAnothersPlaceOpensAsItselfAndTheLogIsSetAside) {
  struct Case {
    const char* what;
    // Puts the file in the killed one's place; answers the records it holds of the lived-in table.
    std::function<void(const fs::path& db, const fs::path& other, const fs::path& point)> put;
    bool a_restore_point;  // the file put there is an earlier copy of this same database
    bool made_anew;        // a new database made at the path after the file was deleted
  };
  const std::vector<Case> cases = {
      {"another database copied over its path with cp",
       [](const fs::path& db, const fs::path& other, const fs::path&) {
         run_command("cp " + shell_quoted(other) + " " + shell_quoted(db));
       },
       false, false},
      {"another database moved over its path with mv",
       [](const fs::path& db, const fs::path& other, const fs::path&) {
         run_command("mv " + shell_quoted(other) + " " + shell_quoted(db));
       },
       false, false},
      {"a restore point put back with cp",
       [](const fs::path& db, const fs::path&, const fs::path& point) {
         run_command("cp " + shell_quoted(point) + " " + shell_quoted(db));
       },
       true, false},
      {"the file deleted and a new database made at its path",
       [](const fs::path& db, const fs::path&, const fs::path&) { fs::remove(db); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const auto [db, other] = shop_and_other_in(folder.path());
    const Made& made = made_once();
    const LivedIn& lived = made.shop_lived;
    const LivedIn& theirs = made.other_lived;
    const std::int64_t before = made.shop_records;
    const std::int64_t other_records = made.other_records;
    // A restore point as the program takes one, of the same database.
    const fs::path point = folder / "point.vlk";
    {
      auto look = core::db::Connection::open(db.native(), SQLITE_OPEN_READWRITE);
      ASSERT_TRUE(look);
      ASSERT_TRUE(look->exec("VACUUM INTO " + core::db::quote_literal(point.string())));
    }

    commit_then_kill(db, lived, nullptr);
    const fs::path killed_file = folder / "killed" / "Shop.vlk";
    fs::create_directory(killed_file.parent_path());
    fs::copy_file(db, killed_file);
    c.put(db, other, point);

    std::vector<fs::path> told;
    if (c.made_anew) {
      auto made = open_in_window({db, std::string("Shop")}, ann, core_engine_factory());
      ASSERT_TRUE(made) << window_error_text(made.error());
      EXPECT_TRUE(made->report.created);
      told = made->report.logs_set_aside;
    } else {
      const Looked looked = open_and_look(db, c.a_restore_point ? lived : theirs);
      EXPECT_EQ(looked.records, c.a_restore_point ? before : other_records);
      EXPECT_EQ(looked.integrity, "ok");
      EXPECT_TRUE(looked.refused.empty()) << looked.refused.front();
      told = looked.set_aside;
    }
    const fs::path aside = db.string() + "-wal.set-aside-1";
    EXPECT_TRUE(fs::exists(aside));
    EXPECT_NE(std::find(told.begin(), told.end(), aside), told.end()) << "the opening says what it set aside";
    // Opened again it is the same file, and nothing more is set aside.
    if (!c.made_anew) {
      const Looked again = open_and_look(db, c.a_restore_point ? lived : theirs);
      EXPECT_EQ(again.records, c.a_restore_point ? before : other_records);
      EXPECT_TRUE(again.set_aside.empty());
    }

    // The way back the opening gives: the log beside the file it was written onto, named as its log.
    fs::copy_file(aside, killed_file.string() + "-wal");
    EXPECT_EQ(records_now(killed_file, lived), before + kept_in_log);
  }
}

void write_text(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A power cut keeps what the disk was told to keep and may lose the rest: the log's frames written
// since its last sync may survive while the lock file's last marks do not. Whatever is left of the
// lock file, the killed window's log is its file's own, and every record it acknowledged is kept
// with nothing set aside; the lock file left whole is the ordinary day.
TEST(LogBesideFile, TheFilesOwnLogIsKeptWhateverIsLeftOfItsLockFile) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& lock, const std::string& older)> after_kill;
    bool checked;  // no mark vouches for the log: the opening reads the file through it first
  };
  const std::vector<Case> cases = {
      {"the lock file left whole", nullptr, false},
      {"the lock file left empty", [](const fs::path& lock, const std::string&) { fs::resize_file(lock, 0); }, true},
      {"the lock file gone", [](const fs::path& lock, const std::string&) { fs::remove(lock); }, true},
      {"the lock file's older mark, from the round before, put back",
       [](const fs::path& lock, const std::string& older) { write_text(lock, older); }, false},
      {"half a mark", [](const fs::path& lock, const std::string&) { fs::resize_file(lock, 40); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const fs::path db = folder / "Shop.vlk";
    const Made& made = made_once();
    fs::copy_file(made.shop, db);
    const fs::path lock = db.string() + ".lock";
    const fs::path older = folder / "older-mark";
    commit_then_kill(db, made.shop_lived, nullptr, false, [&] {
      std::error_code ec;
      fs::copy_file(lock, older, ec);
    });
    ASSERT_TRUE(fs::exists(older));
    if (c.after_kill) c.after_kill(lock, text_of(older));
    const Looked looked = open_and_look(db, made.shop_lived);
    EXPECT_EQ(looked.records, made.shop_records + checkpointed_first + kept_in_log);
    EXPECT_EQ(looked.integrity, "ok");
    EXPECT_TRUE(looked.set_aside.empty());
    EXPECT_TRUE(set_aside_in(folder.path()).empty());
    // Only a log no mark vouches for costs the opening a look at the whole file, and is told.
    EXPECT_EQ(looked.checked, c.checked);
  }
}

// Another database's live log put beside a file closed as a window closes it, the two made by the
// same steps: the file opens as itself, whole, and that log is set aside and told, with no lock
// file beside the file or with the file's own mark from its last run, and when the other database
// has grown to many times the file's size; the window then saves into a file that reads whole.
TEST(LogBesideFile, AnotherDatabasesLiveLogBesideAClosedFileIsSetAside) {
  struct Case {
    const char* what;
    bool keep_lock;
    bool grown;
  };
  for (const Case c :
       {Case{"no lock file", false, false}, Case{"the file's own lock file from its last run", true, false},
        Case{"no lock file, the other grown large", false, true}}) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const auto [db, other] = shop_and_other_in(folder.path());
    const Made& made = made_once();
    // Opened and closed once, so the file's lock file holds its mark from that run.
    EXPECT_EQ(records_now(db, made.shop_lived), made.shop_records);
    if (!c.keep_lock) fs::remove(db.string() + ".lock");
    if (c.grown) {
      auto grow = core::db::Connection::open(other.native(), SQLITE_OPEN_READWRITE);
      ASSERT_TRUE(grow);
      ASSERT_TRUE(
          grow->exec("CREATE TABLE t_bulk (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 1000) INSERT INTO t_bulk SELECT randomblob(4000) FROM n"));
      ASSERT_GT(fs::file_size(other), 8 * fs::file_size(db));
    }
    commit_then_kill(other, made.other_lived);
    fs::copy_file(other.string() + "-wal", db.string() + "-wal");
    const Looked looked = open_and_look(db, made.shop_lived);
    EXPECT_EQ(looked.records, made.shop_records);
    EXPECT_EQ(looked.integrity, "ok");
    EXPECT_TRUE(looked.refused.empty()) << looked.refused.front();
    EXPECT_EQ(looked.set_aside.size(), 1u);
    EXPECT_TRUE(fs::exists(db.string() + "-wal.set-aside-1"));
    {
      auto window = open_in_window({db, std::nullopt}, ann, core_engine_factory());
      ASSERT_TRUE(window) << window_error_text(window.error());
      auto& engine = *window->local.engine->shared_engine();
      const std::string saved =
          core::engine::handle_request_text(engine, core::testing::full_caller, insert_request(made.shop_lived, 1));
      EXPECT_FALSE(saved.starts_with(R"({"error")")) << saved;
      EXPECT_EQ(engine.database.connection.first_text("PRAGMA integrity_check")->value_or(""), "ok");
    }
    // Put back beside its own file, the log gives that one all it held.
    EXPECT_EQ(records_now(other, made.other_lived), made.other_records + kept_in_log);
  }
}

// A file damaged on its own, beside its own log with no mark of its round: it reads whole neither
// through the log nor without it, so the window writes nothing into it and says where its restore
// points are, and the log stays beside it as it was.
TEST(LogBesideFile, AFileDamagedOnItsOwnIsNotWrittenIntoWhateverItsLog) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  const Made& made = made_once();
  fs::copy_file(made.shop, db);
  std::int64_t aside_root = 0;
  std::int64_t page_size = 0;
  {
    auto direct = core::db::Connection::open(db.native(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(direct);
    ASSERT_TRUE(
        direct->exec("CREATE TABLE t_aside (x); INSERT INTO t_aside SELECT randomblob(100) FROM "
                     "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                     "SELECT i FROM n); PRAGMA wal_checkpoint(TRUNCATE)"));
    aside_root = direct->first_int64("SELECT rootpage FROM sqlite_schema WHERE name = 't_aside'")->value_or(0);
    ASSERT_GT(aside_root, 1);
    page_size = direct->first_int64("PRAGMA page_size")->value_or(0);
    ASSERT_GT(page_size, 0);
  }
  commit_then_kill(db, made.shop_lived);
  fs::remove(db.string() + ".lock");
  {
    // The table's root page, which none of the killed window's commits wrote, spoilt in the file.
    std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>((aside_root - 1) * page_size));
    const std::string spoilt(64, '\xff');
    file.write(spoilt.data(), static_cast<std::streamsize>(spoilt.size()));
  }
  const std::string log_before = text_of(db.string() + "-wal");
  const std::string file_before = text_of(db);
  auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  ASSERT_FALSE(opened);
  const std::string words = window_error_text(opened.error());
  EXPECT_NE(words.find("is damaged"), std::string::npos) << words;
  EXPECT_NE(words.find("restore points"), std::string::npos) << words;
  EXPECT_EQ(text_of(db.string() + "-wal"), log_before);
  EXPECT_EQ(text_of(db), file_before);
  EXPECT_TRUE(set_aside_in(folder.path()).empty());
}

// One program holds a file however it is reached: through a link in another folder, or its real
// path, while the other road holds it. Reached through the link alone, it opens as usual.
TEST(LogBesideFile, OneWindowHoldsAFileReachedThroughALink) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  fs::copy_file(made_once().shop, db);
  const LivedIn& lived = made_once().shop_lived;
  fs::create_directory(folder / "elsewhere");
  const fs::path link = folder / "elsewhere" / "Linked.vlk";
  fs::create_symlink(db, link);
  for (const auto& [first, second] : {std::pair{db, link}, std::pair{link, db}}) {
    SCOPED_TRACE(first.string() + " then " + second.string());
    auto held = open_in_window({first, std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(held) << window_error_text(held.error());
    auto refused = open_in_window({second, std::nullopt}, ann, core_engine_factory());
    ASSERT_FALSE(refused);
    core::value::Said scratch;
    const core::value::Said* said = window_error_said(refused.error(), scratch);
    EXPECT_EQ(said ? said->key : "", "file.alreadyOpen");
  }
  EXPECT_GT(records_now(link, lived), 0);
  EXPECT_FALSE(fs::exists(link.string() + ".lock")) << "the claim lies beside the file itself";

  // The log is judged where SQLite reads it, beside the file itself: another database copied over
  // the file after a kill opens as itself through the link too.
  commit_then_kill(link, lived);
  fs::copy_file(made_once().other, db, fs::copy_options::overwrite_existing);
  const Looked looked = open_and_look(link, made_once().other_lived);
  EXPECT_EQ(looked.records, made_once().other_records);
  EXPECT_EQ(looked.integrity, "ok");
  EXPECT_EQ(looked.set_aside.size(), 2u);
  EXPECT_TRUE(fs::exists(db.string() + "-wal.set-aside-1"));
}

}  // namespace log_beside_file_test
}  // namespace velk::app
