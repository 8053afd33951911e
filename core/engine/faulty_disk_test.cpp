// The engine on a lived-in database whose files fail the way disks and people make them fail: a
// full disk, an I/O error, a short write, a file that moved, a checkpoint caught midway. Nothing
// acknowledged is lost, the person is told the true cause, and once the fault clears the next
// change goes through in the same window.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "core/backup/backup_settings.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/stage_restore.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/files/file_still_here.hpp"
#include "core/db/formats/migrations.hpp"
#include "core/db/formats/old_formats_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/formats/format.hpp"
#include "core/db/files/faulty_files_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace faulty_disk_test {

namespace t = velk::core::testing;
namespace fs = std::filesystem;

std::uint32_t big_endian(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// The bytes the page count of a first page being written says the file holds.
std::uint64_t counted_by(const void* page) {
  const auto* p = static_cast<const unsigned char*>(page);
  std::uint32_t page_size = (std::uint32_t{p[16]} << 8) | p[17];
  if (page_size == 1) page_size = 65536;
  return std::uint64_t{page_size} * big_endian(p + 28);
}

// The records of each table of a file, by the table's name, as a new opening reads them (rolling
// back a change a failed write left in the file's journal, as any opening does).
std::map<std::string, std::int64_t> records_by_table(const fs::path& file) {
  std::map<std::string, std::int64_t> out;
  auto db = db::Connection::open(file.native(), SQLITE_OPEN_READWRITE);
  if (!db) return out;
  auto stmt = db->prepare(
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE '\\_sys\\_%' ESCAPE '\\' "
      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
  if (!stmt) return out;
  std::vector<std::string> names;
  while (auto row = stmt->step()) {
    if (!*row) break;
    names.push_back(stmt->column_bytes(0));
  }
  for (const std::string& name : names) {
    auto count = db->first_int64("SELECT count(*) FROM " + db::quote_ident(name));
    EXPECT_TRUE(count) << name << ": " << (count ? "" : count.error().message);
    out[name] = count ? count->value_or(-1) : -1;
  }
  return out;
}

std::string bytes_of_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every name in the folder but those of the files a migration leaves: the database, its log or
// journal, and the copy it sets aside. What is left is a half-made copy or another's litter.
std::vector<std::string> litter_in(const fs::path& folder, const fs::path& database) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string base = database.filename().string();
    if (name == base || name == base + "-wal" || name == base + "-shm" || name == base + "-journal" ||
        name == db::migration_copy_path(database, 1).filename().string())
      continue;
    out.push_back(name);
  }
  return out;
}

// The layer is in place before the fixture opens its engine, so every connection goes through it.
struct FaultyDisk : LivedInFixture {
  t::FaultyFiles faults;
  void TearDown() override { engine.reset(); }

  fs::path path() const { return engine->database.path; }
  std::int64_t count(const std::string& sql) {
    return engine->database.connection.first_int64(sql).value().value_or(-1);
  }
  // Returns once the checkpoint the save asked for has run, so the file is as the save left it.
  Answer save(const std::string& name) {
    Answer saved = run(t::full_caller, Command::make<kinds::save_find>({"t_people", name, Find{}, std::nullopt}));
    engine->checkpoint_turn.settle();
    return saved;
  }
  // A batch of records as an import sends them: many rows, so the file grows by many pages.
  Answer add_people(int first, int rows) {
    std::vector<RowEdit> edits;
    for (int i = first; i < first + rows; ++i) {
      edits.push_back(row_edit::Insert{
          {{"name", Value::text("Person " + std::to_string(i) + " whose name is long enough to fill pages")}}});
    }
    Answer added = run(t::full_caller, Command::make<kinds::commit_edit>({"t_people", std::move(edits)}));
    engine->checkpoint_turn.settle();
    return added;
  }
  std::int64_t people() { return count("SELECT count(*) FROM t_people"); }
};

// A connection that checkpoints without growing the file first (as the backups' did) writes the
// first page, with the new count, while the file is still its old size. A commit that looks at the
// file just then finds the header ahead of it: that is another connection midway, not a cut, and
// the commit goes through.
TEST_F(FaultyDisk, ACommitWhileAnotherConnectionIsMidwayThroughACheckpointIsAcknowledged) {
  ASSERT_TRUE(add_people(1000, 4000));
  auto other = db::Connection::open(path().native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->exec("SELECT 1 FROM sqlite_schema LIMIT 1"));
  // Grown in the log only, so the checkpoint below has pages past the file's end to write.
  sqlite3_wal_autocheckpoint(engine->database.connection.handle(), 0);
  {
    // The turn checkpoints after each change; held off here so the log keeps the new pages.
    auto blocker = db::Connection::open(path().native(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    ASSERT_TRUE(blocker);
    ASSERT_TRUE(blocker->exec("BEGIN; SELECT count(*) FROM t_people"));
    ASSERT_TRUE(add_people(10000, 20000));
    ASSERT_TRUE(blocker->exec("COMMIT"));
  }
  const std::int64_t before = people();
  std::uint64_t counted = 0;
  bool caught = false;
  Answer during = Answer(std::unexpected(CommandError::internal("never ran")));
  faults.before_database_write = [&](const void* data, sqlite3_int64 offset, int) {
    if (offset == 0) {
      counted = counted_by(data);
      return;
    }
    if (counted == 0 || caught) return;
    caught = true;
    // The first page is written, the pages that grow the file not yet: the header counts more
    // than the file holds, which the commit check once took for a cut.
    EXPECT_LT(fs::file_size(path()), counted);
    during = save("During the checkpoint");
  };
  // Without a chunk size the other connection's checkpoint does not grow the file first.
  int log = 0;
  int done = 0;
  (void)sqlite3_wal_checkpoint_v2(other->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done);
  faults.before_database_write = nullptr;
  ASSERT_TRUE(caught) << "the checkpoint wrote no first page";
  EXPECT_TRUE(during) << (during ? "" : command_error_text(during.error()));
  EXPECT_EQ(people(), before);
  EXPECT_EQ(count("SELECT count(*) FROM _sys_finds WHERE name = 'During the checkpoint'"), 1);
  EXPECT_TRUE(save("After the checkpoint"));
}

// Every connection the program opens on a database file for use (the engine's, its checkpoints',
// the backups') extends the file before a checkpoint writes its first page.
TEST_F(FaultyDisk, EveryConnectionOfTheProgramGrowsTheFileBeforeItsCheckpointWritesTheHeader) {
  auto blocker = db::Connection::open(path().native(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  ASSERT_TRUE(blocker);
  ASSERT_TRUE(blocker->exec("BEGIN; SELECT count(*) FROM t_people"));
  ASSERT_TRUE(add_people(1000, 20000));
  ASSERT_TRUE(blocker->exec("COMMIT"));
  int headers = 0;
  faults.before_database_write = [&](const void* data, sqlite3_int64 offset, int) {
    if (offset != 0) return;
    ++headers;
    EXPECT_GE(fs::file_size(path()), counted_by(data));
  };
  auto backup_side = db::open_database_file(
      path(), [](const db::Database&, std::string_view) { return velk::Expected<void, CoreError>{}; });
  ASSERT_TRUE(backup_side) << backup_side.error().text();
  ASSERT_TRUE(backup_side->connection.exec("PRAGMA wal_checkpoint(PASSIVE)"));
  faults.before_database_write = nullptr;
  EXPECT_GE(headers, 1);
  EXPECT_TRUE(save("After"));
}

// A disk that fills while a checkpoint grows the file leaves the header counting pages the file
// never got; they are all in the log still. Commits go on into the log; once the log cannot grow
// either, the change is refused as a full disk, never as a cut file; once there is room the next
// change goes through without the window being opened again, and nothing acknowledged is lost.
TEST_F(FaultyDisk, AFullDiskIsToldAsAFullDiskAndTheNextChangeAfterRoomIsFreedGoesThrough) {
  struct Case {
    const char* what;
    t::FaultPlan checkpoint;  // the fault the checkpoint meets in the database file
  };
  const Case cases[] = {
      {"full", {t::FaultyFile::database, t::FaultyCall::write, 1, t::Fault::full, 0}},
      {"short write", {t::FaultyFile::database, t::FaultyCall::write, 1, t::Fault::short_write, 0}},
      {"write error", {t::FaultyFile::database, t::FaultyCall::write, 3, t::Fault::io_error, 0}},
      {"sync error", {t::FaultyFile::database, t::FaultyCall::sync, 1, t::Fault::io_error, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ASSERT_TRUE(save("Before"));
    const std::int64_t first = people();
    faults.arm(c.checkpoint);
    ASSERT_TRUE(add_people(1000, 20000));  // its checkpoint meets the fault
    EXPECT_GE(faults.faults_made(), 1);
    const std::int64_t acknowledged = people();
    EXPECT_EQ(acknowledged, first + 20000);
    // The file's header may now count more than it holds: the commit after is not refused for it.
    Answer next = save("While the file lags");
    EXPECT_TRUE(next) << (next ? "" : command_error_text(next.error()));

    // The log cannot grow either: the change is refused in the full-disk words.
    faults.arm({t::FaultyFile::log, t::FaultyCall::write, 1, t::Fault::full, 0});
    const Answer refused = add_people(50000, 2000);
    ASSERT_FALSE(refused);
    const std::string words = command_error_text(refused.error());
    EXPECT_NE(words.find("the disk that holds the database is full"), std::string::npos) << words;
    EXPECT_EQ(words.find("cut short"), std::string::npos) << words;
    EXPECT_EQ(words.find("restore"), std::string::npos) << words;
    EXPECT_EQ(t::said_key(refused), "disk.full") << "the words carry their key, for the person's language";
    // A refusal the person acts on, not the engine's own fault.
    EXPECT_EQ(std::get_if<command_error::Internal>(&refused.error().kind), nullptr) << words;

    faults.clear();
    ASSERT_TRUE(add_people(60000, 10)) << "the next change after room is freed";
    EXPECT_EQ(people(), acknowledged + 10);
    EXPECT_TRUE(db::file_left_its_path(engine->database.connection, engine->file_seen) == std::nullopt);
    // Everything acknowledged is in the file as a new opening reads it.
    engine.reset();
    auto again = db::Connection::open(
        (folder / (files == 1 ? std::string("test.vlk") : "test" + std::to_string(files) + ".vlk")).native(),
        SQLITE_OPEN_READONLY);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->first_int64("SELECT count(*) FROM t_people")->value_or(-1), acknowledged + 10);
    EXPECT_EQ(again->first_text("PRAGMA integrity_check")->value_or(""), "ok");
  }
}

// An I/O error on the log at commit refuses the change in words, and the next goes through.
TEST_F(FaultyDisk, AnIoErrorAtCommitRefusesTheChangeAndTheNextGoesThrough) {
  const std::int64_t first = people();
  for (const t::FaultyCall call : {t::FaultyCall::write, t::FaultyCall::sync}) {
    faults.arm({t::FaultyFile::log, call, 1, t::Fault::io_error, 1});
    const Answer refused = add_people(1000, 50);
    faults.clear();
    if (refused) {
      // synchronous NORMAL syncs the log at checkpoints, not at every commit: the commit stands.
      EXPECT_EQ(call, t::FaultyCall::sync);
    } else {
      EXPECT_NE(t::said_key(refused), "file.cutWhileOpen");
      EXPECT_NE(t::said_key(refused), "file.goneWhileOpen");
      // The disk's fault, told as one: not the engine's "internal" and not SQLite's own message.
      const std::string words = command_error_text(refused.error());
      EXPECT_NE(words.find("did not read or write it as asked (an input/output error)"), std::string::npos) << words;
      EXPECT_EQ(t::said_key(refused), "disk.failing");
      EXPECT_EQ(std::get_if<command_error::Internal>(&refused.error().kind), nullptr) << words;
    }
    ASSERT_TRUE(add_people(2000, 5));
  }
  EXPECT_GE(people(), first + 10);
}

// A file that reports it moved is refused at once, whatever its size says; the cut still fires.
TEST_F(FaultyDisk, AFileThatMovedOrWasCutIsStillRefused) {
  ASSERT_TRUE(add_people(1000, 5000));
  ASSERT_TRUE(save("Before"));
  faults.say_moved(true);
  EXPECT_EQ(t::said_key(save("Moved")), "file.goneWhileOpen");
  faults.say_moved(false);
  ASSERT_TRUE(save("Back"));
  fs::resize_file(path(), fs::file_size(path()) / 2);
  EXPECT_EQ(t::said_key(save("Cut")), "file.cutWhileOpen");
}

// A checkpoint the disk failed midway is never taken for a file copied over: the commits beside it
// and after it go through. Once the disk answers again and a checkpoint finishes, another database
// made alike (the very header, another id) copied over the file is refused at the next commit and
// nothing more is written into it.
TEST_F(FaultyDisk, ACheckpointTheDiskFailedIsNoCopyOverAndALookAlikeIsStillTold) {
  ASSERT_TRUE(add_people(1000, 3000));
  ASSERT_TRUE(save("Before"));
  faults.arm({t::FaultyFile::database, t::FaultyCall::write, 1, t::Fault::io_error, 0});
  const Answer during = save("During");
  ASSERT_TRUE(during) << command_error_text(during.error());
  t::checkpoint_now(*engine);
  EXPECT_GE(faults.faults_made(), 1) << "the checkpoint never met the fault";
  faults.clear();
  for (int i = 0; i < 3; ++i) {
    const Answer after = save("After " + std::to_string(i));
    ASSERT_TRUE(after) << command_error_text(after.error());
    t::checkpoint_now(*engine);
  }
  const std::string alike = t::under_another_id(bytes_of_file(path()), engine->database.connection);
  ASSERT_FALSE(alike.empty());
  {
    std::ofstream over(path(), std::ios::binary | std::ios::trunc);
    over << alike;
  }
  const Answer refused = save("Into the look-alike");
  ASSERT_FALSE(refused);
  EXPECT_EQ(t::said_key(refused), "file.goneWhileOpen");
  const fs::path at = path();
  engine.reset();
  EXPECT_EQ(bytes_of_file(at), alike) << "the stop wrote into the copied-in file";
  EXPECT_TRUE(fs::exists(at.string() + "-wal.set-aside-1"));
}

// A look-alike copied over the open file while the turn's checkpoint is midway, between the look
// before it and the look after it, which sees the log's state moved: its page of settings holds
// another id, which no checkpoint of this file writes there, and the next save is refused.
TEST_F(FaultyDisk, ALookAlikeCopiedOverMidwayThroughACheckpointIsRefused) {
  ASSERT_TRUE(add_people(1000, 3000));
  ASSERT_TRUE(save("Before"));
  const std::string alike = t::under_another_id(bytes_of_file(path()), engine->database.connection);
  ASSERT_FALSE(alike.empty());
  bool copied = false;
  faults.before_database_write = [&](const void*, sqlite3_int64, int) {
    if (copied) return;
    copied = true;
    std::ofstream over(path(), std::ios::binary | std::ios::trunc);
    over << alike;
  };
  ASSERT_TRUE(save("Checkpointed as the copy lands"));
  faults.before_database_write = nullptr;
  ASSERT_TRUE(copied) << "the checkpoint wrote nothing";
  const Answer refused = save("Into the look-alike");
  ASSERT_FALSE(refused);
  EXPECT_EQ(t::said_key(refused), "file.goneWhileOpen");
}

// The snapshot's connection, beside an engine whose disk fills, reports the failure as the backups'
// full disk (no change of the person's is lost by it) and leaves the live file as it was; with room
// again the next snapshot and the next change go through.
TEST_F(FaultyDisk, ASnapshotOnAFullDiskFailsInWordsAndLeavesTheLiveFileWhole) {
  ASSERT_TRUE(add_people(1000, 5000));
  const std::int64_t acknowledged = people();
  backup::BackupSettings settings;
  settings.folder = folder / "Backups";
  struct Case {
    const char* what;
    t::FaultPlan plan;
    std::string_view words;
    std::string_view key;
  };
  const Case cases[] = {
      {"the copy cannot grow",
       {t::FaultyFile::database, t::FaultyCall::write, 1, t::Fault::full, 0},
       "the disk that holds the backups (",
       "backup.diskFull"},
      {"the copy's shared memory cannot grow",
       {t::FaultyFile::shared_memory, t::FaultyCall::write, 1, t::Fault::full, 0},
       "is full, so this backup was not taken; the database is as it was",
       "backup.diskFull"},
      {"the copy meets an I/O error",
       {t::FaultyFile::database, t::FaultyCall::write, 1, t::Fault::io_error, 0},
       "(an input/output error), so this backup was not taken",
       "backup.diskFailing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    faults.arm(c.plan);
    auto failed = backup::take_snapshot(path(), settings, backup::LastSnapshot{}, nullptr,
                                        [](const db::Connection&) { return std::string("20260101-000000"); });
    EXPECT_GE(faults.faults_made(), 1) << "the fault was never met";
    faults.clear();
    ASSERT_FALSE(failed);
    const std::string words = backup::backup_error_text(failed.error());
    EXPECT_NE(words.find(c.words), std::string::npos) << words;
    EXPECT_EQ(words.find("this change was not saved"), std::string::npos) << words;
    ASSERT_TRUE(failed.error().said) << words;
    EXPECT_EQ(failed.error().said->key, c.key);
    EXPECT_EQ(failed.error().said->params.at("folder"), settings.folder.string());
  }
  Answer next = save("After the snapshot");
  EXPECT_TRUE(next) << (next ? "" : command_error_text(next.error()));
  EXPECT_EQ(people(), acknowledged);
  auto taken = backup::take_snapshot(path(), settings, backup::LastSnapshot{}, nullptr,
                                     [](const db::Connection&) { return std::string("20260101-000001"); });
  EXPECT_TRUE(taken) << (taken ? "" : taken.error().text);
}

// A restore finished at the opening of a lived-in database whose disk fails as the restored file
// takes on the numbering of the file it replaces: if the numbers were not carried, ids handed out
// since the point was taken would be handed out again. The opening is refused with the true cause
// and the restore stays staged; once the disk is sound the next opening finishes it, and nothing
// acknowledged, in the point or in the replaced file, is lost.
TEST_F(FaultyDisk, ARestoreThatMeetsAFailingDiskIsFinishedAtTheNextOpening) {
  struct Case {
    const char* what;
    std::optional<t::FaultPlan> plan;
    std::string_view words;
    std::string_view key;
  };
  const Case cases[] = {
      {"a sound disk", std::nullopt, "", ""},
      {"a full disk", t::FaultPlan{t::FaultyFile::log, t::FaultyCall::write, 1, t::Fault::full, 0},
       "because the disk that holds the database is full", "restore.unfinishedDiskFull"},
      // What a real full disk meets first: the restored file's shared memory, which SQLite's own layer
      // cannot grow and answers as an input/output error.
      {"a full disk, at the shared memory",
       t::FaultPlan{t::FaultyFile::shared_memory, t::FaultyCall::write, 1, t::Fault::full, 0},
       "because the disk that holds the database is full", "restore.unfinishedDiskFull"},
      {"an I/O error", t::FaultPlan{t::FaultyFile::log, t::FaultyCall::write, 1, t::Fault::io_error, 0},
       "input/output error", "restore.unfinishedDiskFailing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const fs::path file = path();
    ASSERT_TRUE(add_people(1000, 200));
    const std::int64_t in_point = people();
    backup::BackupSettings settings = backup::default_backup_settings(file);
    auto taken = backup::take_snapshot(file, settings, backup::LastSnapshot{}, nullptr,
                                       [](const db::Connection&) { return std::string("20260101-000000"); });
    ASSERT_TRUE(taken) << backup::backup_error_text(taken.error());
    ASSERT_TRUE(add_people(5000, 300));
    const std::int64_t acknowledged = people();
    const std::int64_t last_id = count("SELECT last_id FROM _sys_table_meta WHERE table_ident = 't_people'");
    auto staged = backup::stage_restore(file, settings, "20260101-000000");
    ASSERT_TRUE(staged) << backup::backup_error_text(staged.error());
    engine.reset();  // the window lets the file go before it opens it again

    if (c.plan) {
      faults.arm(*c.plan);
      auto refused = backup::complete_pending_restore(file);
      ASSERT_GE(faults.faults_made(), 1) << "the fault was never met";
      faults.clear();
      ASSERT_FALSE(refused) << "a restore whose numbering was not carried was called finished";
      const std::string words = backup::backup_error_text(refused.error());
      EXPECT_NE(words.find(c.words), std::string::npos) << words;
      EXPECT_EQ(words.find("damaged"), std::string::npos) << words;
      EXPECT_EQ(words.find("this change was not saved"), std::string::npos) << words;
      ASSERT_TRUE(refused.error().said) << "a disk's fault is told in the person's language: " << words;
      EXPECT_EQ(refused.error().said->key, c.key);
      EXPECT_TRUE(backup::read_restore_marker(file)) << "the restore stays staged for the next opening";
    }
    auto done = backup::complete_pending_restore(file);
    ASSERT_TRUE(done) << backup::backup_error_text(done.error());
    ASSERT_TRUE(*done);
    EXPECT_FALSE(backup::read_restore_marker(file));
    EXPECT_EQ(records_by_table(file).at("t_people"), in_point);
    EXPECT_EQ(records_by_table(staged->replaced).at("t_people"), acknowledged);

    auto opened = db::open_database_file(file, rebuild_view_at_opening);
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ(opened->connection.first_text("PRAGMA integrity_check")->value_or(""), "ok");
    engine = new_engine(std::move(*opened));
    EXPECT_GE(count("SELECT last_id FROM _sys_table_meta WHERE table_ident = 't_people'"), last_id);
    ASSERT_TRUE(add_people(9000, 1)) << "the next change after the fault clears";
    EXPECT_GT(count("SELECT max(_id) FROM t_people"), last_id) << "an id handed out before is handed out again";
  }
}

// A large import (batches of records) right after opening, while the backups' connections open the
// live file, copy it and let it go, again and again: no commit is ever called a cut.
TEST_F(FaultyDisk, ALargeImportWhileSnapshotsRunIsNeverCalledACut) {
  backup::BackupSettings settings;
  settings.folder = folder / "Backups";
  std::atomic<bool> stop{false};
  std::atomic<int> snapshots{0};
  std::thread backups([&] {
    int stamp = 0;
    while (!stop.load()) {
      const std::string at = "20260101-" + std::to_string(100000 + stamp++);
      (void)backup::take_snapshot(path(), settings, backup::LastSnapshot{}, nullptr,
                                  [&](const db::Connection&) { return at; });
      snapshots.fetch_add(1);
    }
  });
  const std::int64_t first = people();
  int refused = 0;
  for (int batch = 0; batch < 12; ++batch) {
    const Answer done = add_people(1000 + batch * 5000, 5000);
    if (!done) {
      ++refused;
      ADD_FAILURE() << command_error_text(done.error());
    }
  }
  stop = true;
  backups.join();
  EXPECT_EQ(refused, 0);
  EXPECT_GE(snapshots.load(), 1);
  EXPECT_EQ(people(), first + 12 * 5000);
}

// A migration from the oldest format whose disk fails as it sets its copy aside or as a step
// commits: the opening is refused with the true cause in words, the file keeps every record it had
// (at its old format or at a step it finished), nothing half-made is left beside it, and once the
// disk is sound the next opening finishes the migration and the file lives as a new one does.
TEST(FaultyDiskMigration, AMigrationThatMeetsAFailingDiskIsFinishedAtTheNextOpening) {
  struct Case {
    const char* what;
    t::FaultPlan plan;
    std::string_view words;
  };
  const Case cases[] = {
      {"the copy meets a full disk",
       {t::FaultyFile::database, t::FaultyCall::write, 1, t::Fault::full, 0},
       "the disk that holds the database is full"},
      {"the copy is written short",
       {t::FaultyFile::database, t::FaultyCall::write, 2, t::Fault::short_write, 0},
       "the disk that holds the database is full"},
      {"a step meets a full disk",
       {t::FaultyFile::log, t::FaultyCall::write, 1, t::Fault::full, 0},
       "the disk that holds the database is full"},
      {"a later step meets a full disk",
       {t::FaultyFile::log, t::FaultyCall::write, 40, t::Fault::full, 0},
       "the disk that holds the database is full"},
      {"a step meets an I/O error",
       {t::FaultyFile::log, t::FaultyCall::write, 3, t::Fault::io_error, 0},
       "input/output error"},
      {"a step's commit cannot be synced",
       {t::FaultyFile::database, t::FaultyCall::sync, 1, t::Fault::io_error, 0},
       "input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t::TestFolder folder;
    const fs::path path = folder / "Old.vlk";
    ASSERT_TRUE(t::write_old_format_file(path, 1));
    const auto before = records_by_table(path);
    ASSERT_FALSE(before.empty());
    t::FaultyFiles faults;
    faults.arm(c.plan);
    auto refused = db::open_database_file(path, rebuild_view_at_opening);
    ASSERT_GE(faults.faults_made(), 1) << "the fault was never met";
    ASSERT_FALSE(refused);
    const std::string words = refused.error().text();
    EXPECT_NE(words.find(c.words), std::string::npos) << words;
    for (std::string_view wrong : {"damaged", "restore", "cut short", "disk I/O error"})
      EXPECT_EQ(words.find(wrong), std::string::npos) << words;
    EXPECT_NE(value::to_command_error(refused.error()).name(), "internal") << words;
    faults.clear();
    EXPECT_EQ(records_by_table(path), before);
    EXPECT_EQ(litter_in(folder.path(), path), std::vector<std::string>{});

    auto opened = db::open_database_file(path, rebuild_view_at_opening);
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ(opened->connection.first_int64("PRAGMA user_version")->value_or(-1), db::current_format);
    EXPECT_EQ(opened->connection.first_text("PRAGMA integrity_check")->value_or(""), "ok");
    EXPECT_TRUE(fs::exists(db::migration_copy_path(path, 1)));
    ASSERT_TRUE(opened->connection.exec(t::people_setup));
    auto engine = new_engine(std::move(*opened));
    const LivedIn lived = live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
    engine.reset();
    for (const auto& [table, count] : before) EXPECT_EQ(records_by_table(path).at(table), count) << table;
    // Backed up whole, the tables the old file brought with it among the rest.
    auto taken = backup::take_snapshot(path, backup::default_backup_settings(path), {});
    ASSERT_TRUE(taken) << backup::backup_error_text(taken.error());
    const auto* kept = std::get_if<backup::snapshot_outcome::Taken>(&taken->kind);
    ASSERT_NE(kept, nullptr);
    for (const auto& [table, count] : before) EXPECT_EQ(records_by_table(kept->path).at(table), count) << table;
  }
}

}  // namespace faulty_disk_test
}  // namespace velk::core::engine
