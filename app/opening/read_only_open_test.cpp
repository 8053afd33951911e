// Databases that cannot be written where they lie open for looking, say so at opening, and refuse
// changes in words; a damaged file is pointed at its restore points; an opening sweeps what killed
// runs left beside the file.
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/opening/open_in_window.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/formats/program_version.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/command.hpp"

namespace velk::app {
namespace read_only_open_test {

namespace fs = std::filesystem;
using core::testing::TestFolder;

const ClaimIdentity ann{"ann", std::string(core::db::program_version)};
const core::access::Caller here{"Here", 0, false, true};

void make_shop(const fs::path& path) {
  auto db = core::db::create_database_file(path, "Shop");
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->connection.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
}

core::engine::Answer rename(WindowEngine& engine) {
  return engine.run(here, core::protocol::Command::make<core::protocol::kinds::rename_database>({"Books"}));
}

TEST(ReadOnlyOpening, AFileMarkedReadOnlyOpensForLookingAndRefusesChangesInWords) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  make_shop(db);
  fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory(), automatic_backups({}));
  ASSERT_TRUE(opened) << window_error_text(opened.error());
  EXPECT_TRUE(opened->report.read_only);
  EXPECT_EQ(opened->report.display_name, "Shop");
  EXPECT_FALSE(opened->report.backups_running);
  const auto refused = rename(*opened->local.engine);
  ASSERT_FALSE(refused);
  const std::string words = core::value::command_error_text(refused.error());
  EXPECT_NE(words.find("read-only"), std::string::npos) << words;
  EXPECT_EQ(words.find("sqlite"), std::string::npos) << words;
  // A refusal the person can act on, not a fault of the engine's.
  EXPECT_EQ(std::get_if<core::value::command_error::Internal>(&refused.error().kind), nullptr) << words;
  EXPECT_EQ(words.find("internal"), std::string::npos) << words;
  EXPECT_FALSE(fs::exists(folder / "Shop Backups"));
}

TEST(ReadOnlyOpening, AWritableFileIsNotReportedReadOnly) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  make_shop(db);
  auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  ASSERT_TRUE(opened) << window_error_text(opened.error());
  EXPECT_FALSE(opened->report.read_only);
  EXPECT_TRUE(rename(*opened->local.engine));
}

// A real read-only mount, in a mount namespace of a child of its own: the lock file cannot be
// made there, and the file still opens for looking.
TEST(ReadOnlyOpening, ADatabaseOnAReadOnlyDiskOpens) {
  TestFolder folder;
  const fs::path source = folder / "disk";
  const fs::path mounted = folder / "mounted";
  fs::create_directories(source);
  fs::create_directories(mounted);
  make_shop(source / "Shop.vlk");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(77);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    if (::mount(source.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0) ::_exit(77);
    if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) ::_exit(77);
    auto opened = open_in_window({mounted / "Shop.vlk", std::nullopt}, ann, core_engine_factory());
    if (!opened) ::_exit(1);
    if (!opened->report.read_only) ::_exit(2);
    const auto refused = rename(*opened->local.engine);
    if (refused) ::_exit(3);
    if (core::value::command_error_text(refused.error()).find("read-only") == std::string::npos) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this machine lets no test mount a read-only disk";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not opened, 2: not said read-only, 3: a change accepted, 4: not in words";
  EXPECT_FALSE(fs::exists(source / "Shop.vlk.lock"));
}

// A restore point picked in the open dialog (as a damaged file's words ask) opens for looking: no
// log, lock or backups folder is made inside the backups folder, a change is refused and the point
// stays as it was. A file of the same name outside a backups folder opens as ever.
TEST(ReadOnlyOpening, ARestorePointOpensForLookingAndStaysAsItWas) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  make_shop(db);
  const fs::path backups = folder / "Shop Backups";
  fs::create_directory(backups);
  const fs::path point = backups / "Shop-20260101-100000.vlk";
  const fs::path fetched = backups / "Shop-fetched-20260101-110000.vlk";
  fs::copy_file(db, point);
  fs::copy_file(db, fetched);
  // And one as the program takes it, read-only on the disk.
  auto snapshot = core::backup::take_snapshot(db, core::backup::default_backup_settings(db), {});
  ASSERT_TRUE(snapshot);
  const fs::path taken = std::get<core::backup::snapshot_outcome::Taken>(snapshot->kind).path;
  ASSERT_EQ(fs::status(taken).permissions() & fs::perms::owner_write, fs::perms::none);
  std::vector<std::string> names{point.filename().string(), fetched.filename().string(), taken.filename().string()};
  std::sort(names.begin(), names.end());
  for (const fs::path& file : {point, fetched, taken}) {
    SCOPED_TRACE(file.filename().string());
    const auto bytes = fs::file_size(file);
    {
      auto opened = open_in_window({file, std::nullopt}, ann, core_engine_factory(), automatic_backups({}));
      ASSERT_TRUE(opened) << window_error_text(opened.error());
      EXPECT_TRUE(opened->report.read_only);
      EXPECT_FALSE(opened->report.backups_running);
      EXPECT_EQ(opened->report.display_name, "Shop");
      EXPECT_FALSE(rename(*opened->local.engine));
    }
    EXPECT_EQ(fs::file_size(file), bytes);
    std::vector<std::string> inside;
    for (const auto& entry : fs::directory_iterator(backups)) inside.push_back(entry.path().filename().string());
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, names);
  }
  // The same name beside no backups folder of its stem is a database to work in.
  const fs::path elsewhere = folder / "Shop-20260101-100000.vlk";
  fs::copy_file(db, elsewhere);
  auto opened = open_in_window({elsewhere, std::nullopt}, ann, core_engine_factory());
  ASSERT_TRUE(opened) << window_error_text(opened.error());
  EXPECT_FALSE(opened->report.read_only);
  EXPECT_TRUE(rename(*opened->local.engine));
}

TEST(DamagedOpening, AFileCutShortPointsToItsRestorePoints) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  {
    auto made = core::db::create_database_file(db, "Shop");
    ASSERT_TRUE(made);
    ASSERT_TRUE(
        made->connection.exec("CREATE TABLE t_filler (x BLOB); INSERT INTO t_filler "
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 64) "
                              "SELECT randomblob(4000) FROM n; PRAGMA wal_checkpoint(TRUNCATE)"));
  }
  fs::resize_file(db, 65536);
  auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  ASSERT_FALSE(opened);
  const std::string words = window_error_text(opened.error());
  EXPECT_NE(words.find("is damaged"), std::string::npos) << words;
  EXPECT_NE(words.find((folder / "Shop Backups").string()), std::string::npos) << words;
  // The reason and the way back are two sentences.
  EXPECT_NE(words.find(". " + db.string() + " is damaged"), std::string::npos) << words;
}

TEST(LeftoversAtOpening, WhatKilledRunsLeftIsSweptAndNothingElse) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  make_shop(db);
  const std::string hex = "00112233445566ff";
  const fs::path left[] = {folder / (".Shop.vlk.creating-" + hex), folder / (".Shop.v18.backup.vlk.part-" + hex),
                           folder / "Shop.vlk.restore-pending",
                           folder / "Shop Backups" / "Shop-20240101-090000.vlk.unfinished-journal",
                           folder / "Shop Backups" / "Shop-20240101-090000.vlk.unfinished"};
  const fs::path kept[] = {folder / (".Other.vlk.creating-" + hex), folder / "Shop Backups" / "notes.txt"};
  // A finished snapshot is no leftover.
  auto snapshot = core::backup::take_snapshot(db, core::backup::default_backup_settings(db), {});
  ASSERT_TRUE(snapshot);
  const fs::path taken = std::get<core::backup::snapshot_outcome::Taken>(snapshot->kind).path;
  for (const fs::path& p : left) std::ofstream(p) << "half";
  for (const fs::path& p : kept) std::ofstream(p) << "theirs";
  auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  ASSERT_TRUE(opened) << window_error_text(opened.error());
  for (const fs::path& p : left) EXPECT_FALSE(fs::exists(p)) << p;
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(taken));
}

// A create killed before its file took the name leaves only the half-made file and its journal:
// opening that name finds no database, and sweeps them; while another window holds the name (a
// create under way) nothing is swept.
TEST(LeftoversAtOpening, AKilledCreateIsSweptWhenItsNameIsOpened) {
  TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  const std::string hex = "00112233445566ff";
  const fs::path left[] = {folder / (".Shop.vlk.creating-" + hex), folder / (".Shop.vlk.creating-" + hex + "-journal")};
  const fs::path kept = folder / (".Other.vlk.creating-" + hex);
  for (const fs::path& p : left) std::ofstream(p) << "half";
  std::ofstream(kept) << "theirs";
  {
    auto held = claim_database(db, ann);
    ASSERT_TRUE(held);
    EXPECT_FALSE(open_in_window({db, std::nullopt}, ann, core_engine_factory()));
    for (const fs::path& p : left) EXPECT_TRUE(fs::exists(p)) << p;
  }
  auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  ASSERT_FALSE(opened);
  for (const fs::path& p : left) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(db));
  auto created = open_in_window({db, std::string("Shop")}, ann, core_engine_factory());
  EXPECT_TRUE(created) << window_error_text(created.error());
}

// A log written by a program that keeps no mark in the lock file (SQLite's own command line, an
// older release) is not shown to be another file's, so it is replayed as SQLite would: onto the
// file left in place, and onto a byte-for-byte copy of it put there after a deletion, which is the
// same file as far as anything it holds can tell. What it committed is there at the next opening.
// Files put in another's place are told by their marks (log_beside_file_test.cpp).
TEST(LeftoversAtOpening, AnUnmarkedLogIsReplayedAsSqliteWould) {
  for (const bool deleted : {true, false}) {
    SCOPED_TRACE(deleted ? "deleted, a copy of it put there" : "left in place");
    TestFolder folder;
    const fs::path db = folder / "Shop.vlk";
    make_shop(db);
    {
      auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
      ASSERT_TRUE(opened) << window_error_text(opened.error());
    }
    const fs::path point = folder / "Shop-point.vlk";
    fs::copy_file(db, point);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Changes in the log only, and no close: as a run killed while it worked.
      auto c = core::db::Connection::open(db.native(), SQLITE_OPEN_READWRITE);
      const bool done =
          c && c->exec(
                   "PRAGMA wal_autocheckpoint = 0; CREATE TABLE t_kept (x TEXT); CREATE INDEX t_kept_x ON "
                   "t_kept (x); INSERT INTO t_kept WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                   "WHERE i < 2000) SELECT printf('kept %d', i) FROM n");
      ::_exit(done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(db.string() + "-wal"));
    if (deleted) {
      fs::remove(db);
      fs::copy_file(point, db);
    }
    {
      auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
      ASSERT_TRUE(opened) << window_error_text(opened.error());
    }
    auto look = core::db::Connection::open(db.native(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->first_text("PRAGMA integrity_check")->value_or(""), "ok");
    const auto kept = look->first_int64("SELECT count(*) FROM sqlite_schema WHERE name = 't_kept'");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->value_or(-1), 1);
    EXPECT_FALSE(fs::exists(db.string() + "-wal.set-aside-1"));
  }
}

}  // namespace read_only_open_test
}  // namespace velk::app
