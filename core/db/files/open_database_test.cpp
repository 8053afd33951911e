// Opening files for use and read-only: the refusals, the format rules and the repairs.
#include "core/db/files/open_database.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>

#include "core/db/files/create_database.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/formats/old_formats_testing.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::db {
namespace open_database_test {

using testing::TestFolder;

void make_file(const std::filesystem::path& path) { ASSERT_TRUE(create_database_file(path, "T")); }

void set_format(const std::filesystem::path& path, int format) {
  auto c = Connection::open(path.native(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->exec("PRAGMA user_version = " + std::to_string(format)));
}

// The error of the kind expected, by value: the result is often a temporary.
template <class E>
E error_as(const velk::Expected<Database, CoreError>& result) {
  EXPECT_FALSE(result.has_value());
  if (result) return E{};
  const E* e = result.error().as<E>();
  EXPECT_NE(e, nullptr) << result.error().text();
  return e != nullptr ? *e : E{};
}

TEST(OpenDatabase, RefusesFoldersMissingFilesAndOtherFiles) {
  TestFolder folder;
  EXPECT_EQ(error_as<errors::CannotOpen>(check_database_file(folder.path())).why, "it is a folder, not a file");
  EXPECT_EQ(error_as<errors::CannotOpen>(open_read_only(folder.path())).why, "it is a folder, not a file");

  const auto missing = folder / "missing.vlk";
  EXPECT_EQ(error_as<errors::CannotOpen>(open_read_only(missing)).why, "there is no such file");
  EXPECT_EQ(error_as<errors::CannotOpen>(check_database_file(missing)).why, "unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(missing));

  const auto empty = folder / "empty.vlk";
  {
    std::ofstream touch(empty);
  }
  error_as<errors::NotOurFile>(check_database_file(empty));
  error_as<errors::NotOurFile>(open_read_only(empty));
  const auto text = folder / "notes.vlk";
  {
    std::ofstream(text) << "These are my notes and not a database at all, however long.\n";
  }
  error_as<errors::NotOurFile>(check_database_file(text));
  error_as<errors::NotOurFile>(open_read_only(text));
  auto refused = check_database_file(text);
  EXPECT_EQ(refused.error().text(), text.string() + " is not a Velkora file");

  const auto plain = folder / "plain.sqlite";
  {
    auto c = Connection::open(plain.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(c->exec("CREATE TABLE t (a)"));
  }
  error_as<errors::NotOurFile>(check_database_file(plain));
}

TEST(OpenDatabase, FormatsAboveAndBelowAreRefused) {
  TestFolder folder;
  const auto path = folder / "f.vlk";
  make_file(path);
  set_format(path, 20);
  const auto newer = error_as<errors::TooNew>(check_database_file(path));
  EXPECT_EQ(newer.found, 20);
  EXPECT_EQ(newer.supported, 19);
  EXPECT_EQ(error_as<errors::TooNew>(open_read_only(path)).found, 20);
  EXPECT_EQ(check_database_file(path).error().text(),
            path.string() +
                " was created by a newer version of Velkora (format 20, this build "
                "understands 19). Upgrade to open it.");
  for (int old : {0, -1}) {
    set_format(path, old);
    EXPECT_EQ(error_as<errors::TooOld>(check_database_file(path)).format, old);
    EXPECT_EQ(error_as<errors::TooOld>(open_read_only(path)).format, old);
  }
}

TEST(OpenDatabase, ReadOnlyRefusesOldFormatsItCannotReadAndNeverMigrates) {
  TestFolder folder;
  const auto p12 = folder / "twelve.vlk";
  ASSERT_TRUE(testing::write_old_format_file(p12, 12));
  const auto needs = error_as<errors::NeedsMigration>(open_read_only(p12));
  EXPECT_EQ(needs.from, 12);
  EXPECT_EQ(needs.to, 19);
  EXPECT_FALSE(std::filesystem::exists(folder / "twelve.v12.backup.vlk"));

  const auto p17 = folder / "seventeen.vlk";
  ASSERT_TRUE(testing::write_old_format_file(p17, 17));
  auto ro = open_read_only(p17);
  ASSERT_TRUE(ro) << ro.error().text();
  EXPECT_EQ(*user_version(ro->connection), 17);
  EXPECT_TRUE(*ro->connection.main_is_read_only());
  EXPECT_FALSE(ro->connection.exec("INSERT INTO _sys_meta VALUES ('x', 'y')"));
  // The collation and functions are there on a read-only connection too.
  EXPECT_TRUE(ro->connection.first_text("SELECT velk_fold('A')"));

  auto rw = check_database_file(p12);
  ASSERT_TRUE(rw) << rw.error().text();
  EXPECT_EQ(*user_version(rw->connection), 19);
  // The fixture was written with a rollback journal; a connection that may write switches it.
  EXPECT_EQ(**rw->connection.first_text("PRAGMA journal_mode"), "wal");
}

TEST(OpenDatabase, ReadOnlyUrisArePercentEncoded) {
  EXPECT_EQ(read_only_uri("C:\\a b\\x.vlk", true), "file:/C%3A/a%20b/x.vlk?immutable=1");
  EXPECT_EQ(read_only_uri("/data/50% \xC3\xA9t\xC3\xA9.vlk", true), "file:/data/50%25%20%C3%A9t%C3%A9.vlk?immutable=1");
  EXPECT_EQ(read_only_uri("/a/b.vlk", false), "file:/a/b.vlk");
  EXPECT_EQ(read_only_uri("/B\xFCro/caf\xE9.vlk", false), "file:/B%FCro/caf%E9.vlk");

  TestFolder folder;
  const auto path = folder / "50% \xC3\xA9t\xC3\xA9?#.vlk";
  make_file(path);
  auto ro = open_read_only(path);
  ASSERT_TRUE(ro) << ro.error().text();
  EXPECT_EQ(**meta_value(ro->connection, "display_name"), "T");
}

TEST(OpenDatabase, ReadOnlySeesWhatALiveWriteAheadLogHolds) {
  TestFolder folder;
  const auto path = folder / "live.vlk";
  auto writer = create_database_file(path, "Before");
  ASSERT_TRUE(writer);
  // Keep the log from being folded into the file, then write into it.
  ASSERT_TRUE(writer->connection.exec("PRAGMA wal_autocheckpoint = 0"));
  ASSERT_TRUE(set_meta_value(writer->connection, "display_name", "After"));
  ASSERT_GT(std::filesystem::file_size(path.native() + "-wal"), 0u);
  auto ro = open_read_only(path);
  ASSERT_TRUE(ro) << ro.error().text();
  EXPECT_EQ(**meta_value(ro->connection, "display_name"), "After");
}

TEST(OpenDatabase, OpenForUseGivesAnIdAndRefusesBadPlaces) {
  TestFolder folder;
  const auto path = folder / "use.vlk";
  {
    auto db = create_database_file(path, "Use");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->connection.exec("DELETE FROM _sys_meta WHERE key = 'database_id'"));
  }
  auto db = open_database_file(path, schema::rebuild_view_at_opening);
  ASSERT_TRUE(db) << db.error().text();
  EXPECT_TRUE(read_database_id(db->connection)->has_value());
  EXPECT_EQ(db->path, path);

  std::filesystem::create_directories(folder / "OneDrive - Example Ltd");
  const auto synced = folder / "OneDrive - Example Ltd" / "s.vlk";
  std::filesystem::copy_file(path, synced);
  const auto bad = error_as<errors::BadPlace>(open_database_file(synced, schema::rebuild_view_at_opening));
  EXPECT_EQ(bad.place, FilePlace(SyncFolder{"OneDrive"}));
}

// A name another program made in Latin-1 (caf\xE9 is "café") names that file and no other, both
// for use and for reading only, in a folder of such a name too; a twin whose bytes differ only
// where they are not UTF-8 stays apart.
TEST(OpenDatabase, NamesThatAreNotUtf8NameTheirOwnFile) {
  TestFolder folder;
  std::filesystem::create_directories(folder / "B\xFCro");
  const auto path = folder / "B\xFCro" / "caf\xE9.vlk", twin = folder / "B\xFCro" / "caf\xE8.vlk";
  ASSERT_TRUE(create_database_file(path, "Caf\xC3\xA9"));
  ASSERT_TRUE(create_database_file(twin, "Twin"));
  {
    auto used = open_database_file(path, schema::rebuild_view_at_opening);
    ASSERT_TRUE(used) << used.error().text();
    EXPECT_EQ(used->path.native(), path.native());
    EXPECT_EQ(meta_value(used->connection, "display_name").value(), "Caf\xC3\xA9");
    ASSERT_TRUE(used->connection.exec("CREATE TABLE note (_id INTEGER PRIMARY KEY); INSERT INTO note VALUES (1)"));
  }

  auto read = open_read_only(path);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->connection.first_int64("SELECT count(*) FROM note").value(), 1);
  auto other = open_read_only(twin);
  ASSERT_TRUE(other) << other.error().text();
  EXPECT_EQ(meta_value(other->connection, "display_name").value(), "Twin");
  EXPECT_FALSE(other->connection.first_int64("SELECT count(*) FROM note"));
}

TEST(OpenDatabase, BrokenViewsAreRebuiltOnlyWhereBrokenAndWritable) {
  TestFolder folder;
  const auto path = folder / "views.vlk";
  {
    auto db = create_database_file(path, "V");
    ASSERT_TRUE(db);
    ASSERT_TRUE(
        db->connection.exec("CREATE TABLE good (_id INTEGER PRIMARY KEY, a TEXT);"
                            "CREATE VIEW _view_good AS SELECT _id, a FROM good;"
                            "CREATE TABLE bad (_id INTEGER PRIMARY KEY, a TEXT, b TEXT);"
                            "CREATE VIEW _view_bad AS SELECT _id, b FROM bad;"
                            // Made again without b, as a rebuild by hand would: the view now names nothing.
                            "DROP TABLE bad; CREATE TABLE bad (_id INTEGER PRIMARY KEY, a TEXT);"));
  }
  std::vector<std::string> rebuilt;
  const ViewRebuilder record = [&](const Database&, std::string_view table) {
    rebuilt.emplace_back(table);
    return velk::Expected<void, CoreError>();
  };
  {
    auto ro = open_read_only(path);
    ASSERT_TRUE(ro);
    repair_table_views(*ro, record);
    EXPECT_TRUE(rebuilt.empty());
  }
  auto db = check_database_file(path);
  ASSERT_TRUE(db);
  repair_table_views(*db, record);
  EXPECT_EQ(rebuilt, std::vector<std::string>{"bad"});
}

}  // namespace open_database_test
}  // namespace velk::core::db
