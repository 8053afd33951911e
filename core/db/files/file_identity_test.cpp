// The database clock, share-on-open, and identity carried between files.
#include <sqlite3.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "core/db/files/carry_identity.hpp"
#include "core/db/sqlite/clock.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/places/share_on_open.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/db/time_zone_testing.hpp"

namespace velk::core::db {
namespace file_identity_test {

using testing::TestFolder;
using testing::TimeZone;

// YYYY-MM-DD HH:MM:SS to minutes since 1970, so a local time already in the next day, month or year
// stays ahead of the universal one.
std::int64_t minutes_of(const std::string& t) {
  const std::chrono::year_month_day day{std::chrono::year{std::stoi(t.substr(0, 4))},
                                        std::chrono::month{static_cast<unsigned>(std::stoi(t.substr(5, 2)))},
                                        std::chrono::day{static_cast<unsigned>(std::stoi(t.substr(8, 2)))}};
  const std::int64_t days = std::chrono::sys_days{day}.time_since_epoch().count();
  return days * 1440 + std::stoi(t.substr(11, 2)) * 60 + std::stoi(t.substr(14, 2));
}

TEST(DatabaseClock, LocalAndUtcAgreeWithTheTimeZone) {
  {
    TimeZone utc("UTC0");
    auto clock = database_clock();
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->local, clock->utc);
    EXPECT_EQ(clock->utc.size(), 19u);
  }
  {
    TimeZone india("IST-5:30");
    auto clock = database_clock();
    ASSERT_TRUE(clock);
    EXPECT_EQ(minutes_of(clock->local) - minutes_of(clock->utc), 330) << clock->local << " / " << clock->utc;
  }
}

// A name another program made in Latin-1 (B\xfc is "Bü") keeps its place as any other does, and a
// twin whose name differs only in such a byte is another place.
struct NameAndTwin {
  const char* name;
  const char* twin;
};
class ShareOnOpen : public ::testing::TestWithParam<NameAndTwin> {};

TEST_P(ShareOnOpen, HoldsOnlyInItsPlaceOnThisComputer) {
  TestFolder folder;
  const auto path = folder / GetParam().name;
  auto db = create_database_file(path, "S");
  ASSERT_TRUE(db);
  EXPECT_FALSE(share_on_open_setting(*db));
  ASSERT_TRUE(store_share_on_open(*db, true));
  EXPECT_TRUE(share_on_open_setting(*db));
  EXPECT_EQ(**meta_value(db->connection, "share_on_open_on"), this_computer_name());

  // The same file named another way (a doubled separator, a trailing one) is the same place.
  Database other_spelling{folder.path().string() + "//" + GetParam().name, Connection()};
  auto reopened = check_database_file(other_spelling.path);
  ASSERT_TRUE(reopened);
  EXPECT_TRUE(share_on_open_setting(*reopened));

  // A copy elsewhere does not share by itself.
  ASSERT_TRUE(db->connection.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  std::filesystem::create_directory(folder / "copy");
  std::filesystem::copy_file(path, folder / "copy" / GetParam().name);
  auto copy = check_database_file(folder / "copy" / GetParam().name);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(share_on_open_setting(*copy));
  std::filesystem::copy_file(path, folder / GetParam().twin);
  auto twin = check_database_file(folder / GetParam().twin);
  ASSERT_TRUE(twin);
  EXPECT_FALSE(share_on_open_setting(*twin));
  EXPECT_TRUE(share_on_open_setting(*db));

  // Another computer's name: off.
  ASSERT_TRUE(set_meta_value(db->connection, "share_on_open_on", "elsewhere"));
  EXPECT_FALSE(share_on_open_setting(*db));

  ASSERT_TRUE(store_share_on_open(*db, false));
  EXPECT_FALSE(share_on_open_setting(*db));
  EXPECT_FALSE(*meta_value(db->connection, "share_on_open_at"));
  EXPECT_FALSE(*meta_value(db->connection, "share_on_open_on"));
  EXPECT_TRUE(store_share_on_open(*db, false));
}

INSTANTIATE_TEST_SUITE_P(Names, ShareOnOpen,
                         ::testing::Values(NameAndTwin{"Shared.vlk", "Shares.vlk"},
                                           NameAndTwin{"B\xfcro.vlk", "B\xe4ro.vlk"}),
                         [](const auto& info) { return info.index == 0 ? "Utf8" : "Latin1"; });

TEST(ShareOnOpenNames, ComputerNamesAndPathsCompareLoosely) {
  EXPECT_EQ(computer_name_from("  Front-DESK.local \n"), "front-desk.local");
  EXPECT_EQ(computer_name_from("\xC3\x89TUDE"), "\xC3\xA9tude");
  EXPECT_TRUE(same_path_text("/a/b/", "/a//b"));
  EXPECT_FALSE(same_path_text("/a/b", "/a/bc"));
  EXPECT_FALSE(same_path_text("/a/b", "/a"));
}

class CarryIdentity : public ::testing::Test {
 protected:
  std::filesystem::path make(const std::string& name, std::optional<std::string> id,
                             std::optional<std::string> given_at = std::nullopt,
                             std::optional<std::string> backup_at = std::nullopt) {
    const auto path = folder / name;
    auto db = create_database_file(path, name);
    EXPECT_TRUE(db);
    EXPECT_TRUE(db->connection.exec("DELETE FROM _sys_meta WHERE key = 'database_id'"));
    if (id) {
      EXPECT_TRUE(set_meta_value(db->connection, "database_id", *id));
    }
    if (given_at) {
      EXPECT_TRUE(set_meta_value(db->connection, "database_id_given_at", *given_at));
    }
    if (backup_at) {
      EXPECT_TRUE(set_meta_value(db->connection, "backup_taken_at", *backup_at));
    }
    return path;
  }
  TestFolder folder;
};

TEST_F(CarryIdentity, ReadingAFileThatHoldsNothingGivesNone) {
  const auto db = make("a.vlk", "abc");
  EXPECT_EQ(read_file_database_id(db), "abc");
  EXPECT_EQ(read_file_meta_value(folder.path(), "database_id"), std::nullopt);
  EXPECT_EQ(read_file_meta_value(folder / "missing.vlk", "database_id"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(folder / "missing.vlk"));
  {
    std::ofstream(folder / "notes.txt") << "not a database, but long enough to look like one.....";
  }
  EXPECT_EQ(read_file_meta_value(folder / "notes.txt", "database_id"), std::nullopt);
  {
    auto c = Connection::open((folder / "plain.db").native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(c->exec("CREATE TABLE t (a)"));
  }
  EXPECT_EQ(read_file_meta_value(folder / "plain.db", "database_id"), std::nullopt);
}

TEST_F(CarryIdentity, CarriesTheIdAndSaysWhetherTheTargetHadItsOwnBeforeItsBackup) {
  const auto source = make("source.vlk", "src", "2024-05-01 10:00:00");
  const auto no_id = make("noid.vlk", std::nullopt);
  EXPECT_FALSE(*carry_identity_meta(no_id, source));
  EXPECT_EQ(read_file_database_id(source), "src");

  const auto same = make("same.vlk", "src", "2020-01-01 00:00:00");
  EXPECT_FALSE(*carry_identity_meta(source, same));
  EXPECT_EQ(read_file_meta_value(same, "database_id_given_at"), "2020-01-01 00:00:00");

  const auto later = make("later.vlk", "own", "2024-06-02 00:00:00", "2024-06-01 00:00:00");
  EXPECT_FALSE(*carry_identity_meta(source, later));
  EXPECT_EQ(read_file_database_id(later), "src");
  EXPECT_EQ(read_file_meta_value(later, "database_id_given_at"), "2024-05-01 10:00:00");

  const auto earlier = make("earlier.vlk", "own", "2024-05-30 00:00:00", "2024-06-01 00:00:00");
  EXPECT_TRUE(*carry_identity_meta(source, earlier));
  const auto no_backup = make("nobackup.vlk", "own", "2024-05-30 00:00:00");
  EXPECT_TRUE(*carry_identity_meta(source, no_backup));
  const auto without = make("without.vlk", std::nullopt);
  EXPECT_FALSE(*carry_identity_meta(source, without));
  EXPECT_EQ(read_file_database_id(without), "src");

  const auto source_without_time = make("src2.vlk", "src2");
  EXPECT_TRUE(*carry_identity_meta(source_without_time, earlier));
  EXPECT_EQ(read_file_meta_value(earlier, "database_id_given_at"), std::nullopt);
}

TEST_F(CarryIdentity, AFailureToWriteIsReported) {
  const auto source = make("source.vlk", "src");
  auto refused = carry_identity_meta(source, folder / "missing.vlk");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().in_target);
  // A target held by another writer past the busy timeout is reported, not skipped.
  const auto target = make("target.vlk", "own");
  auto holder = Connection::open(target.native(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(holder->exec("BEGIN IMMEDIATE"));
  auto busy = carry_identity_meta(source, target);
  ASSERT_FALSE(busy);
  EXPECT_TRUE(busy.error().in_target);
  EXPECT_NE(busy.error().text().find("busy with another change"), std::string::npos) << busy.error().text();
}

// A replaced file that cannot be read (damaged past its first page) is the source's failure, never
// the target's (a target that cannot take the carry is above).
TEST_F(CarryIdentity, AFailureSaysWhetherTheSourceOrTheTargetFailed) {
  const auto source = make("source.vlk", "src");
  const auto target = make("target.vlk", "own");
  {
    auto s = Connection::open(source.native(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(s->exec("INSERT INTO _sys_table_meta (table_ident, display_name, last_id) VALUES ('a', 'A', 80)"));
    ASSERT_TRUE(s->exec("PRAGMA journal_mode = DELETE"));
  }
  ASSERT_TRUE(carry_last_ids(source, target)) << "a sound pair carries";
  const auto size = std::filesystem::file_size(source);
  ASSERT_GT(size, 4096u);
  {
    std::fstream damage(source, std::ios::in | std::ios::out | std::ios::binary);
    damage.seekp(4096);
    const std::string garbage(size - 4096, '\xff');
    damage.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  auto ids = carry_last_ids(source, target);
  ASSERT_FALSE(ids);
  EXPECT_FALSE(ids.error().in_target) << ids.error().text();
  auto identity = carry_identity_meta(source, target);
  ASSERT_FALSE(identity);
  EXPECT_FALSE(identity.error().in_target) << identity.error().text();
}

TEST_F(CarryIdentity, LastIdsOnlyRise) {
  const auto source = make("source.vlk", "s");
  const auto target = make("target.vlk", "t");
  {
    auto s = Connection::open(source.native(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(
        s->exec("INSERT INTO _sys_table_meta (table_ident, display_name, last_id) VALUES "
                "('a', 'A', 80), ('b', 'B', 80), ('only_source', 'S', 5)"));
    auto t = Connection::open(target.native(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(
        t->exec("INSERT INTO _sys_table_meta (table_ident, display_name, last_id) VALUES "
                "('a', 'A', 95), ('b', 'B', 30), ('only_target', 'T', 7)"));
  }
  ASSERT_TRUE(carry_last_ids(source, target));
  auto t = Connection::open(target.native(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(**t->first_int64("SELECT last_id FROM _sys_table_meta WHERE table_ident = 'a'"), 95);
  EXPECT_EQ(**t->first_int64("SELECT last_id FROM _sys_table_meta WHERE table_ident = 'b'"), 80);
  EXPECT_EQ(**t->first_int64("SELECT last_id FROM _sys_table_meta WHERE table_ident = 'only_target'"), 7);
  EXPECT_EQ(**t->first_int64("SELECT count(*) FROM _sys_table_meta WHERE table_ident = 'only_source'"), 0);

  // A source of a format without last_id carries nothing and is no failure.
  const auto old = folder / "old.db";
  {
    auto o = Connection::open(old.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(o->exec("CREATE TABLE _sys_table_meta (table_ident TEXT, display_name TEXT)"));
  }
  EXPECT_TRUE(carry_last_ids(old, target));
  EXPECT_TRUE(carry_last_ids(folder / "missing.vlk", target));
}

}  // namespace file_identity_test
}  // namespace velk::core::db
