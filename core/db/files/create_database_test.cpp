// A new database file: its identity, its _sys_ tables and rows, and the schema questions.
#include "core/db/files/create_database.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>

#include "core/db/digest.hpp"
#include "core/db/formats/program_version.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/system_tables/schema_queries.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::core::db {
namespace create_database_test {

using testing::TestFolder;

std::int64_t scalar(const Connection& db, const std::string& sql) {
  auto value = db.first_int64(sql);
  EXPECT_TRUE(value) << sql << ": " << (value ? "" : value.error().message);
  return value && *value ? **value : -1;
}

TEST(CreateDatabase, WritesIdentityTablesRolesAndMeta) {
  TestFolder folder;
  auto db = create_database_file(folder / "Sales.vlk", "Sales");
  ASSERT_TRUE(db) << db.error().text();
  const Connection& c = db->connection;
  EXPECT_EQ(scalar(c, "PRAGMA application_id"), 1447840512);
  EXPECT_EQ(scalar(c, "PRAGMA user_version"), 19);
  EXPECT_EQ(*user_version(c), 19);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM _sys_roles"), 2);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM _sys_roles WHERE id = 1 AND name = 'Administrator' AND is_admin = 1"), 1);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM _sys_roles WHERE id = 2 AND name = 'User' AND is_admin = 0"), 1);
  auto keys = c.first_text("SELECT group_concat(key, ',') FROM (SELECT key FROM _sys_meta ORDER BY key)");
  ASSERT_TRUE(keys);
  EXPECT_EQ(**keys, "created_at,created_by,database_id,display_name");
  EXPECT_EQ(**meta_value(c, "display_name"), "Sales");
  EXPECT_EQ(**meta_value(c, "created_by"), program_version);
  const auto id = **read_database_id(c);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  auto mode = c.first_text("PRAGMA journal_mode");
  EXPECT_EQ(**mode, "wal");
  EXPECT_FALSE(*has_counts_column(c));
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name LIKE '\\_sys\\_%' ESCAPE '\\'"),
            20);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM sqlite_schema WHERE name IN ('idx_sys_history_row', 'idx_sys_signins_at')"),
            2);
  // No hidden work files are left beside the new one.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
  EXPECT_LE(entries, 3);  // the file, and its -wal and -shm while it is open
}

TEST(CreateDatabase, ConstraintsOfTheLayoutHold) {
  TestFolder folder;
  auto db = create_database_file(folder / "c.vlk", "C");
  ASSERT_TRUE(db);
  const Connection& c = db->connection;
  ASSERT_TRUE(c.exec("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t', 'Go', '{}')"));
  EXPECT_FALSE(c.exec("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('t', 'GO', '{}')"));
  EXPECT_TRUE(c.exec("INSERT INTO _sys_macros (table_ident, name, definition) VALUES ('u', 'GO', '{}')"));
  ASSERT_TRUE(c.exec("INSERT INTO _sys_apps (name, position) VALUES ('Shop', 1)"));
  EXPECT_FALSE(c.exec("INSERT INTO _sys_apps (name, position) VALUES ('SHOP', 2)"));
  for (const std::string_view kind : {"added", "changed", "deleted", "restored"}) {
    EXPECT_TRUE(
        c.run("INSERT INTO _sys_history (table_ident, row_id, at, \"by\", kind) VALUES ('t', 1, 'x', 'y', ?1)", kind))
        << kind;
  }
  for (const std::string_view kind : {"moved", "Added", "added ", ""}) {
    EXPECT_FALSE(
        c.run("INSERT INTO _sys_history (table_ident, row_id, at, \"by\", kind) VALUES ('t', 1, 'x', 'y', ?1)", kind))
        << kind;
  }
  EXPECT_FALSE(c.exec("INSERT INTO _sys_roles (name, is_admin) VALUES ('X', 2)"));
  // STRICT tables refuse a text in an integer column.
  EXPECT_FALSE(c.exec("INSERT INTO _sys_table_meta (table_ident, display_name, last_id) VALUES ('t', 'T', 'many')"));
  // Foreign keys are enforced.
  EXPECT_FALSE(c.exec(
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json) VALUES ('nowhere', 'f', 'F', 'text', '{}')"));
}

TEST(CreateDatabase, RefusesATakenPathAndABadPlaceAndLeavesNothing) {
  TestFolder folder;
  const auto taken = folder / "taken.vlk";
  std::ofstream(taken) << "mine";
  auto refused = create_database_file(taken, "X");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().as<errors::Conflict>(), nullptr);
  std::ifstream in(taken);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "mine");

  std::filesystem::create_directory(folder / "Dropbox");
  auto synced = create_database_file(folder / "Dropbox" / "a.vlk", "A");
  ASSERT_FALSE(synced);
  ASSERT_NE(synced.error().as<errors::BadPlace>(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder / "Dropbox" / "a.vlk"));

  auto nowhere = create_database_file(folder / "missing" / "a.vlk", "A");
  ASSERT_FALSE(nowhere);
  EXPECT_NE(nowhere.error().as<errors::CannotOpen>(), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(folder / "Dropbox"));

  // A name that is not UTF-8 is no refusal: the file is made at those very bytes, and no other.
  auto odd = create_database_file(folder / "odd\xFFname.vlk", "A");
  ASSERT_TRUE(odd) << odd.error().text();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "odd\xFFname.vlk"));
  EXPECT_FALSE(std::filesystem::exists(folder / "odd\xEF\xBF\xBDname.vlk"));
}

TEST(SchemaQueries, UserTablesIndexesAndAutoincrement) {
  TestFolder folder;
  auto db = create_database_file(folder / "q.vlk", "Q");
  ASSERT_TRUE(db);
  const Connection& c = db->connection;
  ASSERT_TRUE(
      c.exec("CREATE TABLE zeta (_id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT UNIQUE);"
             "INSERT INTO zeta (a) VALUES ('x');"
             "CREATE TABLE _under (_id INTEGER PRIMARY KEY);"
             "CREATE TABLE sys_meta (_id INTEGER PRIMARY KEY);"
             "CREATE TABLE Alpha (_id integer primary key autoincrement);"
             "CREATE INDEX zeta_a ON zeta (a);"));
  auto names = user_table_names(c);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"Alpha", "_under", "sys_meta", "zeta"}));
  auto indexes = table_indexes(c, "zeta");
  ASSERT_TRUE(indexes);
  ASSERT_EQ(indexes->size(), 2u);
  EXPECT_EQ((*indexes)[0], (IndexInfo{"zeta_a", false}));
  EXPECT_TRUE((*indexes)[1].unique);
  EXPECT_TRUE(*uses_autoincrement(c, "zeta"));
  EXPECT_TRUE(*uses_autoincrement(c, "Alpha"));  // spelt in lower case
  EXPECT_FALSE(*uses_autoincrement(c, "_under"));
  EXPECT_FALSE(*uses_autoincrement(c, "missing"));
}

TEST(Meta, RetiredTablesReadLeniently) {
  TestFolder folder;
  auto db = create_database_file(folder / "r.vlk", "R");
  ASSERT_TRUE(db);
  const Connection& c = db->connection;
  EXPECT_TRUE(read_retired_tables(c)->empty());
  struct Case {
    const char* stored;
    std::vector<std::string> read;
  };
  const Case cases[] = {
      {"[\"orders\",\"a\\\"b\"]", {"orders", "a\"b"}}, {"[1,2]", {}}, {"not json", {}}, {"{\"a\":1}", {}}, {"[]", {}},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(set_meta_value(c, "retired_tables", k.stored));
    EXPECT_EQ(*read_retired_tables(c), k.read) << k.stored;
  }
}

TEST(Meta, EnsureDatabaseIdGivesOneOnceAndNeverOnAReadOnlyFile) {
  TestFolder folder;
  const auto path = folder / "id.vlk";
  {
    auto db = create_database_file(path, "Id");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->connection.exec("DELETE FROM _sys_meta WHERE key = 'database_id'"));
  }
  {
    auto ro = open_read_only(path);
    ASSERT_TRUE(ro) << ro.error().text();
    ensure_database_id(ro->connection);
    EXPECT_FALSE(*read_database_id(ro->connection));
  }
  auto db = check_database_file(path);
  ASSERT_TRUE(db);
  ensure_database_id(db->connection);
  const auto id = **read_database_id(db->connection);
  EXPECT_EQ(id.size(), 32u);
  const auto given = **meta_value(db->connection, "database_id_given_at");
  EXPECT_EQ(given.size(), 19u);
  ensure_database_id(db->connection);
  EXPECT_EQ(**read_database_id(db->connection), id);
  EXPECT_EQ(**meta_value(db->connection, "database_id_given_at"), given);
}

TEST(Digest, Sha256OfKnownTexts) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace create_database_test
}  // namespace velk::core::db
