// A database file taken away or cut short while the engine has it open: the next commit is
// refused in words that name the restore points, and nothing is acknowledged into the lost file.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>
#include <chrono>
#include <filesystem>

#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/sqlite/log_cache.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/file_still_here.hpp"
#include "core/db/sqlite/mapped_reads.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/sqlite/mappings_testing.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"

namespace velk::core::engine {
namespace file_gone_test {

namespace t = velk::core::testing;
namespace fs = std::filesystem;

struct FileGoneWhileOpen : t::EngineFixture {
  fs::path path() const { return engine->database.path; }

  // Returns once the checkpoint the save asked for has run, so the file is as the save left it.
  Answer save(const std::string& name) {
    Answer saved = run(t::full_caller, Command::make<kinds::save_find>({"t_people", name, Find{}, std::nullopt}));
    engine->checkpoint_turn.settle();
    return saved;
  }

  // A reader that keeps the checkpoints from copying what is committed from now on into the file,
  // as the opening snapshot of a large database does; none when it cannot be opened.
  std::optional<db::Connection> holding_checkpoints_back() const {
    auto opened = db::Connection::open(path().native(), SQLITE_OPEN_READONLY);
    if (!opened || !opened->exec("BEGIN; SELECT count(*) FROM sqlite_schema")) return std::nullopt;
    return std::move(*opened);
  }

  std::optional<db::Connection> stop_and_look(const std::string& copied);

  // Enough pages in the file itself that cutting it leaves fewer than its header counts.
  void grow_and_checkpoint() {
    const Connection& db = engine->database.connection;
    ASSERT_TRUE(
        db.exec("CREATE TABLE t_filler (x BLOB); INSERT INTO t_filler "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 64) "
                "SELECT randomblob(4000) FROM n"));
    ASSERT_TRUE(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  }
};

TEST_F(FileGoneWhileOpen, ACommitIntoAFileThatLeftItsPathIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> take_away;
    std::string_view key;
  };
  const Case cases[] = {
      {"deleted", [](const fs::path& p) { fs::remove(p); }, "file.goneWhileOpen"},
      {"deleted with its log beside it",
       [](const fs::path& p) {
         for (const char* end : {"", "-wal", "-shm"}) fs::remove(p.string() + end);
       },
       "file.goneWhileOpen"},
      {"renamed away", [](const fs::path& p) { fs::rename(p, p.string() + ".old"); }, "file.goneWhileOpen"},
      {"replaced by another database",
       [](const fs::path& p) {
         const fs::path other = p.parent_path() / "other.vlk";
         ASSERT_TRUE(db::create_database_file(other, "Other"));
         fs::rename(other, p);
       },
       "file.goneWhileOpen"},
      {"cut short", [](const fs::path& p) { fs::resize_file(p, 65536); }, "file.cutWhileOpen"},
      {"emptied", [](const fs::path& p) { fs::resize_file(p, 0); }, "file.cutWhileOpen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    grow_and_checkpoint();
    ASSERT_TRUE(save("Before"));
    c.take_away(path());
    const Answer refused = save("After");
    ASSERT_FALSE(refused);
    EXPECT_EQ(t::said_key(refused), c.key);
    const std::string words = command_error_text(refused.error());
    EXPECT_NE(words.find("was not saved"), std::string::npos) << words;
    EXPECT_NE(words.find("test"), std::string::npos) << words;
    EXPECT_NE(words.find("Backups"), std::string::npos) << words;
    // The refused change is not in the connection either: a later read does not show it as kept.
    auto kept = engine->database.connection.first_int64("SELECT count(*) FROM _sys_finds WHERE name = 'After'");
    if (kept) EXPECT_EQ(kept->value_or(0), 0);
  }
}

// A read lane reads the file through a mapping made when its reading began: cut under it, the
// pages the file lost are read as zeros rather than ending the process, and the reading is
// answered with the cut, in the words a commit gets.
TEST_F(FileGoneWhileOpen, AReadingOnALaneOfAFileCutUnderItsMappingIsAnsweredWithTheCut) {
  struct Case {
    const char* what;
    std::uintmax_t size;
  };
  for (const Case& c : {Case{"cut short", 65536}, Case{"emptied", 0}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    grow_and_checkpoint();
    // Records whose pages come after the filler, past the cut, all in the file itself.
    ASSERT_TRUE(engine->database.connection.exec(
        "INSERT INTO t_people (name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "SELECT printf('Person %d, whose name is long enough to fill pages of its own', i) FROM n; "
        "PRAGMA wal_checkpoint(TRUNCATE)"));
    const Command page = Command::make<kinds::query_rows>({"t_people", std::nullopt, {}, 0, 50});
    ASSERT_TRUE(run(t::full_caller, page));
    ASSERT_TRUE(t::process_maps(path()));
    const std::uint64_t lost = db::mapped_pages_lost();
    engine->read_lanes.in_snapshot = [&] { fs::resize_file(path(), c.size); };
    const Answer cut = run(t::full_caller, page);
    engine->read_lanes.in_snapshot = nullptr;
    EXPECT_GT(db::mapped_pages_lost(), lost);
    EXPECT_EQ(t::said_key(cut), "file.cutWhileOpen");
    // The process goes on, and so does the engine, which refuses a change into the cut file.
    EXPECT_FALSE(save("After"));
  }
}

// SQLite leaves the log and shared memory of a file that moved at its old path when it closes, and
// would replay that log onto the restore point the person copies there next. The engine's stop
// checkpoints what the log holds into the file that left and takes its side files away; a file put
// at the path afterwards opens whole.
TEST_F(FileGoneWhileOpen, AFileThatLeftItsPathLeavesNoLogForTheNextFileThere) {
  struct Case {
    const char* what;
    bool renamed;
  };
  for (const Case& c : {Case{"renamed away", true}, Case{"deleted", false}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    grow_and_checkpoint();
    // Committed into the log only: a reader holds the checkpoints back.
    {
      auto reader = db::Connection::open(path().native(), SQLITE_OPEN_READONLY);
      ASSERT_TRUE(reader);
      ASSERT_TRUE(reader->exec("BEGIN; SELECT count(*) FROM t_people"));
      for (int i = 0; i < 30; ++i) ASSERT_TRUE(save("Kept " + std::to_string(i)));
      ASSERT_TRUE(reader->exec("COMMIT"));
    }
    const fs::path moved = path().string() + ".moved";
    const fs::path at = path();
    if (c.renamed) {
      fs::rename(at, moved);
    } else {
      fs::remove(at);
    }
    EXPECT_EQ(t::said_key(save("After")), "file.goneWhileOpen");
    engine.reset();
    EXPECT_FALSE(fs::exists(at.string() + "-wal"));
    EXPECT_FALSE(fs::exists(at.string() + "-shm"));
    if (c.renamed) {
      // The file that left holds every acknowledged change, without the log it had at the old path.
      auto opened = db::Connection::open(moved.native(), SQLITE_OPEN_READONLY);
      ASSERT_TRUE(opened);
      EXPECT_EQ(opened->first_int64("SELECT count(*) FROM _sys_finds WHERE name LIKE 'Kept %'")->value_or(-1), 30);
      EXPECT_EQ(opened->first_text("PRAGMA integrity_check")->value_or(""), "ok");
    }
    // The restore point the person puts at the path opens whole.
    ASSERT_TRUE(db::create_database_file(at, "Restored"));
    auto restored = db::Connection::open(at.native(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->first_text("PRAGMA integrity_check")->value_or(""), "ok");
  }
}

// A change whose handler itself meets the lost pages (records past the cut, a schema it cannot
// read) is refused with the file's fate, not with the fault the handler found in what it read.
TEST_F(FileGoneWhileOpen, AHandlerThatMeetsTheLossIsAnsweredWithIt) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> take_away;
    std::string_view key;
  };
  const Case cases[] = {
      {"emptied", [](const fs::path& p) { fs::resize_file(p, 0); }, "file.cutWhileOpen"},
      {"cut to its first page", [](const fs::path& p) { fs::resize_file(p, 4096); }, "file.cutWhileOpen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    grow_and_checkpoint();
    ASSERT_TRUE(engine->database.connection.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_TRUE(engine->database.connection.exec("PRAGMA cache_size = 0"));
    c.take_away(path());
    NewField town;
    town.display_name = "Town";
    const Answer refused = run(t::full_caller, Command::make<kinds::add_field>({"t_people", town}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(t::said_key(refused), c.key) << command_error_text(refused.error());
  }
}

struct FileGoneLivedIn : LivedInFixture {
  fs::path path() const { return engine->database.path; }
  std::string file_mail(const std::string& subject) {
    return handle_request_text(
        *engine, t::full_caller,
        fmt::format(R"({{"command":"add_messages","args":{{"table":"{}","files":[{{"name":"{}.eml","bytes":{}}}],)"
                    R"("record":null}}}})",
                    lived.mail, subject, lived_in::base64_of(lived_in::message("bob@example.org", subject))));
  }
};

// Filing mail reads the message table's join and the people before it writes: on a lived-in file
// cut under it, what it fails to read there is the cut, and the person is told of the cut, never of
// a join that is missing. On the whole file the same filing goes through.
TEST_F(FileGoneLivedIn, FilingMailIntoACutFileIsToldTheCutNotAMissingJoin) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> take_away;
    std::string_view key;
  };
  const Case cases[] = {
      {"left whole", [](const fs::path&) {}, ""},
      {"emptied", [](const fs::path& p) { fs::resize_file(p, 0); }, "file.cutWhileOpen"},
      {"cut to its first page", [](const fs::path& p) { fs::resize_file(p, 4096); }, "file.cutWhileOpen"},
      {"cut in half", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }, "file.cutWhileOpen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The checkpoint the last change asked for is let finish first: one still copying when the file
    // is cut writes its pages back past the cut and gives the file its old size again, a hole of
    // zeros where the cut was, and the truncating one here would have found it busy and done nothing.
    engine->checkpoint_turn.settle();
    ASSERT_EQ(engine->database.connection.first_int64("PRAGMA wal_checkpoint(TRUNCATE)")->value_or(-1), 0);
    ASSERT_TRUE(engine->database.connection.exec("PRAGMA cache_size = 0"));
    const std::int64_t filed =
        engine->database.connection.first_int64("SELECT count(*) FROM " + db::quote_ident(lived.mail))->value_or(-1);
    c.take_away(path());
    const std::string answer = file_mail("Late");
    if (c.key.empty()) {
      EXPECT_FALSE(answer.starts_with(R"({"error")")) << answer;
      EXPECT_EQ(
          engine->database.connection.first_int64("SELECT count(*) FROM " + db::quote_ident(lived.mail))->value_or(-1),
          filed + 1);
      continue;
    }
    EXPECT_NE(answer.find(R"("key":")" + std::string(c.key) + "\""), std::string::npos) << answer;
    for (std::string_view wrong : {"join", "relationship", "messages."})
      EXPECT_EQ(answer.find(wrong), std::string::npos) << answer;
  }
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void expect_refused_as_replaced(const Answer& refused) {
  ASSERT_FALSE(refused);
  EXPECT_EQ(t::said_key(refused), "file.goneWhileOpen");
  EXPECT_NE(command_error_text(refused.error()).find("replaced"), std::string::npos);
}

// Stops the engine of a file copied over, which must stay byte for byte `copied` and whole, its
// log set aside; answers a connection to it.
std::optional<db::Connection> FileGoneWhileOpen::stop_and_look(const std::string& copied) {
  const fs::path at = path();
  engine.reset();
  EXPECT_EQ(bytes_of(at), copied) << "the stop wrote into the copied-in file";
  EXPECT_FALSE(fs::exists(at.string() + "-wal"));
  EXPECT_TRUE(fs::exists(at.string() + "-wal.set-aside-1"));
  auto opened = db::Connection::open(at.native(), SQLITE_OPEN_READONLY);
  if (!opened) return std::nullopt;
  EXPECT_EQ(opened->first_text("PRAGMA integrity_check")->value_or(""), "ok");
  return std::move(*opened);
}

// Another database copied over the open file where it lies (the same file, truncated and written
// as `cp` does): the next commit is refused before it is acknowledged, and every one after it; at
// the stop nothing of this file's log goes into the copied-in file, which stays byte for byte as
// copied, and the log is set aside, not deleted, so the next opening replays nothing onto it.
TEST_F(FileGoneWhileOpen, AFileCopiedOverInPlaceIsRefusedAndNeverWrittenInto) {
  struct Case {
    const char* what;
    int other_rows;  // the copied-in database is smaller or larger than the open one
    // A reader keeps the checkpoints from copying the last commits into the file until after the
    // copy, as the opening snapshot of a large database does; the checkpoint that then runs
    // before the next commit would copy them into the copied-in file.
    bool held_back = false;
  };
  for (const Case& c : {Case{"a smaller database", 1}, Case{"a larger database", 3000},
                        Case{"a larger database, the log held back", 3000, true},
                        Case{"a smaller database, the log held back", 1, true}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    grow_and_checkpoint();
    std::optional<db::Connection> reader;
    if (c.held_back) reader = holding_checkpoints_back();
    if (c.held_back) ASSERT_TRUE(reader);
    ASSERT_TRUE(save("Before"));
    ASSERT_TRUE(save("Before, too"));
    const fs::path other = folder / ("other-" + std::to_string(c.other_rows) + (c.held_back ? "-held" : "") + ".vlk");
    ASSERT_TRUE(db::create_database_file(other, "Other"));
    {
      auto o = db::Connection::open(other.native(), SQLITE_OPEN_READWRITE);
      ASSERT_TRUE(o);
      ASSERT_TRUE(
          o->exec("CREATE TABLE t_other (x BLOB); INSERT INTO t_other WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                  "ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(c.other_rows) + ") SELECT randomblob(300) FROM n"));
    }
    const std::string copied = bytes_of(other);
    struct stat before{};
    ASSERT_EQ(::stat(path().c_str(), &before), 0);
    {
      std::ofstream over(path(), std::ios::binary | std::ios::trunc);
      over << copied;
    }
    struct stat after{};
    ASSERT_EQ(::stat(path().c_str(), &after), 0);
    ASSERT_EQ(before.st_ino, after.st_ino) << "copied in place";
    if (reader) {
      reader.reset();
      t::checkpoint_now(*engine);
    }

    expect_refused_as_replaced(save("After the copy"));
    EXPECT_EQ(t::said_key(save("Later")), "file.goneWhileOpen");
    auto opened = stop_and_look(copied);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->first_int64("SELECT count(*) FROM t_other")->value_or(-1), c.other_rows);
  }
}

// A file copied over the open one in place that has its very header: another database made by the
// same steps (here the open file's own bytes under another id, so nothing but the id differs), and
// an older copy of this same database (taken before the last commit, which the checkpoint copied
// in without a new page, leaving the header as it was). Each is told at the next commit, or at the stop alone, with the
// log held back by a reader or not: nothing is acknowledged into it, the stop writes nothing into it, and the log is
// set aside.
TEST_F(FileGoneWhileOpen, ALookAlikeCopiedOverInPlaceIsRefusedAndNeverWrittenInto) {
  struct Case {
    const char* what;
    bool older_copy;    // else another id
    bool held_back;     // a reader keeps the last commits in the log until after the copy
    bool commit_after;  // else the stop alone follows the copy
  };
  const std::vector<Case> cases = {
      {"another id, committing after", false, false, true},
      {"another id, the log held back, committing after", false, true, true},
      {"another id, the stop alone", false, false, false},
      {"another id, the log held back, the stop alone", false, true, false},
      {"an older copy, committing after", true, false, true},
      {"an older copy, the stop alone", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    grow_and_checkpoint();
    ASSERT_TRUE(save("Before"));
    t::checkpoint_now(*engine);
    std::string copied = bytes_of(path());
    if (!c.older_copy) copied = t::under_another_id(std::move(copied), engine->database.connection);
    ASSERT_FALSE(copied.empty()) << "the id lies in its page";
    std::optional<db::Connection> reader;
    if (c.held_back) reader = holding_checkpoints_back();
    if (c.held_back) ASSERT_TRUE(reader);
    ASSERT_TRUE(save("Since the copy was taken"));
    if (!c.held_back) t::checkpoint_now(*engine);
    const std::string now = bytes_of(path());
    ASSERT_EQ(now.substr(0, 100), copied.substr(0, 100)) << "the look-alike has the file's header";
    if (c.older_copy) ASSERT_NE(now, copied) << "the older copy lacks the last commit";
    {
      std::ofstream over(path(), std::ios::binary | std::ios::trunc);
      over << copied;
    }
    if (reader) {
      reader.reset();
      t::checkpoint_now(*engine);
    }
    if (c.commit_after) expect_refused_as_replaced(save("After the copy"));
    EXPECT_TRUE(stop_and_look(copied));
  }
}

// A look-alike copied over the open file after the turn's look before a checkpoint, so that the
// checkpoint copies the log into it, is found by the look after; the turn then cuts no log, however
// long, and the stop sets the log aside whole, with the last save's frames. The same road with no
// copy cuts the log.
TEST_F(FileGoneWhileOpen, ALookAlikeFoundAfterACheckpointKeepsTheLogWhole) {
  for (const bool copy : {true, false}) {
    SCOPED_TRACE(copy ? "copied over" : "no copy");
    SetUp();
    grow_and_checkpoint();
    ASSERT_TRUE(save("Before"));
    t::checkpoint_now(*engine);
    const std::string copied = t::under_another_id(bytes_of(path()), engine->database.connection);
    ASSERT_FALSE(copied.empty()) << "the id lies in its page";
    CheckpointTurn& turn = engine->checkpoint_turn;
    turn.set_cut_from(0);
    const std::uint64_t cuts = turn.cuts();
    if (copy) {
      turn.set_before_run([&] {
        std::ofstream over(path(), std::ios::binary | std::ios::trunc);
        over << copied;
      });
    }
    ASSERT_TRUE(save("Since the copy was taken"));
    turn.settle();
    turn.set_before_run({});
    const std::string log = path().string() + "-wal";
    if (!copy) {
      EXPECT_EQ(turn.cuts(), cuts + 1);
      EXPECT_EQ(db::log_bytes(log), 0);
      continue;
    }
    EXPECT_EQ(turn.cuts(), cuts);
    EXPECT_GT(db::log_bytes(log), 0) << "the log kept whole";
    expect_refused_as_replaced(save("After the copy"));
    engine.reset();
    EXPECT_GT(db::log_bytes(log + ".set-aside-1"), 0);
  }
}

// A look-alike copied over the open file at a busy moment, when the log's checkpoint state has moved
// since the engine's last look (the log started over at the commit after the copy, or a checkpoint
// ran since), is refused as the quiet one is: its page of settings holds another id, which no
// checkpoint of this file ever writes there. Saves at such moments with no copy go through.
TEST_F(FileGoneWhileOpen, ALookAlikeCopiedOverAtABusyMomentIsRefused) {
  struct Case {
    const char* what;
    bool copy;
    bool held_back;  // a reader keeps the log from starting over, so a checkpoint moves it instead
  };
  const std::vector<Case> cases = {
      {"the log starting over at the next commit", true, false},
      {"a checkpoint since the last look", true, true},
      {"no copy: the log starting over", false, false},
      {"no copy: a checkpoint since the last look", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    grow_and_checkpoint();
    ASSERT_TRUE(save("Before"));
    const std::string copied = t::under_another_id(bytes_of(path()), engine->database.connection);
    ASSERT_FALSE(copied.empty()) << "the id lies in its page";
    std::optional<db::Connection> reader;
    if (c.held_back) {
      reader = holding_checkpoints_back();
      ASSERT_TRUE(reader);
      ASSERT_TRUE(save("Kept in the log"));
    }
    if (c.copy) {
      std::ofstream over(path(), std::ios::binary | std::ios::trunc);
      over << copied;
    }
    if (c.held_back) {
      reader.reset();
      t::checkpoint_now(*engine);
    }
    if (c.copy) {
      expect_refused_as_replaced(save("After the copy"));
      continue;
    }
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(save("After " + std::to_string(i)));
    EXPECT_FALSE(db::file_left_its_path(engine->database.connection, engine->file_seen));
  }
}

// The page the last checkpoint copied last is read from the log's index, whose first block holds
// fewer frames than those after it: a log long past the first block names the very page the log
// file's own last frame carries, and goes on naming it once the turn has cut the long log.
TEST_F(FileGoneWhileOpen, TheLastPageCopiedIsTheOneTheLogsLastFrameCarries) {
  grow_and_checkpoint();
  auto reader = holding_checkpoints_back();
  ASSERT_TRUE(reader);
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO t_filler WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "SELECT randomblob(3000) FROM n"));
  ASSERT_TRUE(save("Last"));
  reader.reset();
  const std::string log = bytes_of(path().string() + "-wal");
  t::checkpoint_now(*engine);
  ASSERT_FALSE(db::file_left_its_path(engine->database.connection, engine->file_seen));
  const auto page_size = engine->database.connection.first_int64("PRAGMA page_size");
  ASSERT_TRUE(page_size && *page_size);
  const std::size_t frame = 24 + static_cast<std::size_t>(**page_size);
  const std::size_t frames = (log.size() - 32) / frame;
  ASSERT_GT(frames, 4100u) << "the log reaches past the index's first block";
  const auto* last = reinterpret_cast<const unsigned char*>(log.data() + 32 + (frames - 1) * frame);
  const std::uint32_t carried =
      (std::uint32_t{last[0]} << 24) | (std::uint32_t{last[1]} << 16) | (std::uint32_t{last[2]} << 8) | last[3];
  EXPECT_EQ(engine->file_seen.last_copied(), carried);
  EXPECT_EQ(bytes_of(path().string() + "-wal").size(), 0u) << "the long log cut once copied";
}

// On an ordinary day the file's header changes under the engine often: its own checkpoints, a
// checkpoint on its own connection, and another engine's on the same file, which this one never
// hears of. None of them is taken for a file copied over.
TEST_F(FileGoneWhileOpen, CheckpointsOfOtherEnginesOnTheFileAreNeverTakenForACopyOver) {
  grow_and_checkpoint();
  auto another = db::open_database_file(
      path(), [](const db::Database&, std::string_view) { return velk::Expected<void, CoreError>{}; });
  ASSERT_TRUE(another) << another.error().text();
  auto second = new_engine(std::move(*another));
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const Answer mine = save("Mine " + std::to_string(i));
    ASSERT_TRUE(mine) << command_error_text(mine.error());
    const Answer theirs = handle_request(
        *second, t::full_caller,
        Command::make<kinds::save_find>({"t_people", "Theirs " + std::to_string(i), Find{}, std::nullopt}));
    ASSERT_TRUE(theirs) << command_error_text(theirs.error());
    // The other engine's checkpoint is the last to write the header.
    if (i % 7 == 0) ASSERT_TRUE(second->database.connection.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  }
  EXPECT_EQ(engine->database.connection.first_int64("SELECT count(*) FROM _sys_finds")->value_or(-1), 80);
}

TEST_F(FileGoneWhileOpen, AFileLeftAloneGoesOnCommittingThroughCheckpoints) {
  grow_and_checkpoint();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(save("Find " + std::to_string(i)));
    if (i % 5 == 0) ASSERT_TRUE(engine->database.connection.exec("PRAGMA wal_checkpoint(PASSIVE)"));
  }
  EXPECT_FALSE(db::file_left_its_path(engine->database.connection, engine->file_seen));
}

// The checkpoint after each commit runs beside the next one's check, outside the engine's lock,
// growing the file and noting its size at any moment: desks committing at once, each followed by
// its checkpoint, never find the file cut.
TEST_F(FileGoneWhileOpen, CommitsBesideEachOthersCheckpointsNeverFindTheFileCut) {
  grow_and_checkpoint();
  std::atomic<int> refused{0};
  std::string first;
  std::mutex first_lock;
  std::vector<std::thread> desks;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int d = 0; d < 3; ++d) {
    desks.emplace_back([&, d] {
      for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        // Records with history grow the file a page every few commits.
        std::vector<RowEdit> edits{row_edit::Insert{
            {{"name", Value::text(fmt::format("desk {} record {} {}", d, i, std::string(300, 'x')))}}}};
        const Answer a = run(t::full_caller, Command::make<kinds::commit_edit>({"t_people", std::move(edits)}));
        if (!a) {
          ++refused;
          std::scoped_lock hold(first_lock);
          if (first.empty()) first = command_error_text(a.error());
        }
      }
    });
  }
  for (auto& d : desks) d.join();
  EXPECT_EQ(refused.load(), 0) << first;
  engine->checkpoint_turn.settle();
  EXPECT_GT(engine->checkpoint_turn.runs(), 0u);
}

// The same at the check itself: checked again and again while another connection grows the file
// by its checkpoints and notes each size it leaves, the file is never taken for cut.
TEST_F(FileGoneWhileOpen, TheCheckBesideACheckpointGrowingTheFileNeverFindsItCut) {
  grow_and_checkpoint();
  auto other = db::Connection::open(path().native(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(other);
  db::grow_file_before_checkpoints(*other);
  std::atomic<bool> done{false};
  std::thread grower([&] {
    for (int i = 0; i < 400; ++i) {
      if (!other->exec("INSERT INTO t_filler VALUES (randomblob(4000))") ||
          !other->exec("PRAGMA wal_checkpoint(PASSIVE)"))
        break;
      if (auto size = db::file_size_now(*other)) engine->file_seen.saw(*size);
    }
    done = true;
  });
  int cut = 0;
  int checks = 0;
  for (; !done.load(); ++checks) {
    if (db::file_left_its_path(engine->database.connection, engine->file_seen) == db::FileGone::cut_short) ++cut;
  }
  grower.join();
  EXPECT_EQ(cut, 0) << "of " << checks << " checks";
  EXPECT_GT(checks, 0);
}

// The check looks at the file through SQLite's own handle: a descriptor of its own, once closed,
// would drop this process's locks, and another program closing the file would then delete the
// log this engine still writes to, losing what it commits next.
TEST_F(FileGoneWhileOpen, AnotherProgramsWritesStaySeenAfterTheChecks) {
  ASSERT_TRUE(save("Before"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto other = db::Connection::open(path().native(), SQLITE_OPEN_READWRITE);
    const bool wrote = other && other->exec("INSERT INTO t_people (name) VALUES ('Cy'), ('Di')");
    ::_exit(wrote ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::exists(path().string() + "-wal"));
  ASSERT_TRUE(save("After"));
  auto fresh = db::Connection::open(path().native(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->first_int64("SELECT count(*) FROM t_people")->value_or(0), 4);
  EXPECT_EQ(fresh->first_int64("SELECT count(*) FROM _sys_finds WHERE name = 'After'")->value_or(0), 1);
}

TEST(FileStillHere, AMemoryDatabaseIsNeverGone) {
  auto memory = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(memory);
  EXPECT_FALSE(db::file_left_its_path(*memory, db::FileSeen{}));
}

}  // namespace file_gone_test
}  // namespace velk::core::engine
