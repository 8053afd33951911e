// Files of every older format come up to the current one with their data, and a copy is kept.
#include "core/db/formats/migrations.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <tuple>

#include "core/db/files/create_database.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/formats/old_formats_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/formats/schema_layout_testing.hpp"
#include "core/db/system_tables/schema_queries.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::core::db {
namespace migrations_test {

using testing::layout;
using testing::rows;
using testing::TestFolder;
using testing::write_old_format_file;

std::int64_t scalar(const Connection& db, const std::string& sql) {
  auto value = db.first_int64(sql);
  EXPECT_TRUE(value) << sql << ": " << (value ? "" : value.error().message);
  return value && *value ? **value : -1;
}

std::set<std::string> created_layout() {
  TestFolder folder;
  auto db = create_database_file(folder / "fresh.vlk", "Fresh");
  EXPECT_TRUE(db);
  return layout(db->connection);
}

class EveryOldFormat : public ::testing::TestWithParam<int> {};

TEST_P(EveryOldFormat, MigratesToTheCurrentLayoutKeepingDataAndACopy) {
  const int format = GetParam();
  TestFolder folder;
  const auto path = folder / "Sales.vlk";
  ASSERT_TRUE(write_old_format_file(path, format));

  auto db = check_database_file(path);
  ASSERT_TRUE(db) << db.error().text();
  const Connection& c = db->connection;
  EXPECT_EQ(*user_version(c), 19);

  // The layout is the one a new file gets, whatever the file's history.
  EXPECT_EQ(layout(c), created_layout());
  EXPECT_TRUE(*uses_autoincrement(c, "_sys_users"));
  EXPECT_TRUE(*uses_autoincrement(c, "_sys_devices"));

  // The data survived every rebuild.
  EXPECT_EQ(rows(c, "SELECT id, login, display_name FROM _sys_users"), std::vector<std::string>{"7|ann|Ann Example"});
  EXPECT_EQ(rows(c, "SELECT user_id, role_id FROM _sys_user_roles"), std::vector<std::string>{"7|2"});
  EXPECT_EQ(rows(c, "SELECT role_id, table_ident, can_read, row_filter, field_access FROM _sys_permissions"),
            std::vector<std::string>{format >= 10 ? "2|orders|1|qty > 1|NULL" : "2|orders|1|NULL|NULL"});
  EXPECT_EQ(rows(c, "SELECT field_ident, display_name, formula, rules, formatting FROM _sys_field_meta"),
            (std::vector<std::string>{format >= 5 ? "qty|Quantity|qty * 2|NULL|NULL" : "qty|Quantity|NULL|NULL|NULL",
                                      "note|Note|NULL|NULL|NULL"}));
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM orders"), 4);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM _sys_finds"), 1);
  EXPECT_EQ(scalar(c, "SELECT count(*) FROM _sys_reports"), 1);
  if (format >= 2) {
    EXPECT_EQ(rows(c, "SELECT id, name FROM _sys_devices"), std::vector<std::string>{"3|Front desk"});
  }

  // Audit columns on every user table, the odd name included.
  for (const char* table : {"orders", "it's \"odd\""}) {
    auto stmt = c.prepare(
        "SELECT count(*) FROM pragma_table_info(?1) WHERE name LIKE '\\_created\\_%' "
        "ESCAPE '\\' OR name LIKE '\\_updated\\_%' ESCAPE '\\'");
    ASSERT_TRUE(stmt);
    stmt->bind(1, table);
    ASSERT_TRUE(stmt->step());
    EXPECT_EQ(stmt->column_int64(0), 4) << table;
  }
  // Record ids are never given out again: the largest id, or the history's largest row id.
  EXPECT_EQ(scalar(c, "SELECT last_id FROM _sys_table_meta WHERE table_ident = 'orders'"), format >= 17 ? 55 : 40);
  EXPECT_EQ(scalar(c, "SELECT last_id FROM _sys_table_meta WHERE table_ident = 'it''s \"odd\"'"), 2);
  EXPECT_TRUE(meta_value(c, "history_since")->has_value());

  // The copy is the file as it was.
  const auto copy = migration_copy_path(path, format);
  ASSERT_TRUE(std::filesystem::exists(copy));
  auto kept = Connection::open(copy.native(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(kept);
  EXPECT_EQ(scalar(*kept, "PRAGMA user_version"), format);
  EXPECT_EQ(scalar(*kept, "SELECT count(*) FROM orders"), 4);
  EXPECT_EQ(rows(*kept, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryOldFormat, ::testing::Range(1, 19));

TEST(Migrations, ACurrentFileIsNotTouchedAndNoCopyIsMade) {
  TestFolder folder;
  const auto path = folder / "Sales.vlk";
  {
    ASSERT_TRUE(create_database_file(path, "Sales"));
  }
  ASSERT_TRUE(check_database_file(path));
  for (int f = 1; f <= 19; ++f) EXPECT_FALSE(std::filesystem::exists(migration_copy_path(path, f)));
}

TEST(Migrations, AnExistingCopyIsNeverOverwritten) {
  TestFolder folder;
  const auto path = folder / "Sales.vlk";
  ASSERT_TRUE(write_old_format_file(path, 12));
  const auto copy = migration_copy_path(path, 12);
  EXPECT_EQ(copy, folder / "Sales.v12.backup.vlk");
  {
    std::ofstream(copy) << "earlier copy";
  }
  ASSERT_TRUE(check_database_file(path));
  std::ifstream in(copy);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "earlier copy");
}

TEST(Migrations, StepsThatFindNothingToDoAreEmpty) {
  TestFolder folder;
  const auto path = folder / "s.vlk";
  ASSERT_TRUE(write_old_format_file(path, 15));
  auto c = Connection::open(path.native(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(c);
  // Format 15 already has folder, so step 14 holds nothing; step 13 never does.
  EXPECT_EQ(**migration_step_sql(*c, 14), "");
  EXPECT_EQ(**migration_step_sql(*c, 13), "");
  EXPECT_FALSE(*migration_step_sql(*c, 20));
  EXPECT_FALSE(*migration_step_sql(*c, 1));
}

TEST(Migrations, Step16RebuildsOnlyWhatLacksAutoincrement) {
  TestFolder folder;
  const auto path = folder / "s.vlk";
  ASSERT_TRUE(write_old_format_file(path, 15));
  auto c = Connection::open(path.native(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(c);
  ASSERT_TRUE(
      c->exec("DROP TABLE _sys_user_roles; DROP TABLE _sys_users;"
              "CREATE TABLE _sys_users (id INTEGER PRIMARY KEY AUTOINCREMENT, login TEXT NOT NULL UNIQUE, "
              "display_name TEXT NOT NULL, password_hash TEXT, is_active INTEGER NOT NULL DEFAULT 1, "
              "created_at TEXT NOT NULL DEFAULT (datetime('now'))) STRICT;"
              "CREATE TABLE _sys_user_roles (user_id INTEGER NOT NULL, role_id INTEGER NOT NULL, "
              "PRIMARY KEY (user_id, role_id)) STRICT;"
              "INSERT INTO _sys_users (id, login, display_name) VALUES (7, 'ann', 'Ann');"
              "INSERT INTO _sys_user_roles VALUES (7, 2);"));
  const auto sql = **migration_step_sql(*c, 16);
  EXPECT_EQ(sql.find("_sys_users_v16"), std::string::npos);
  EXPECT_NE(sql.find("_sys_devices_v16"), std::string::npos);
}

// A file of format 11, open, with `setup` run on it, and the SQL of step 12 over it.
std::string step_12_after(const std::string& setup) {
  TestFolder folder;
  const auto path = folder / "s.vlk";
  EXPECT_TRUE(write_old_format_file(path, 11));
  auto c = Connection::open(path.native(), SQLITE_OPEN_READWRITE);
  if (!c) {
    ADD_FAILURE() << c.error().message;
    return {};
  }
  EXPECT_TRUE(c->exec(setup));
  auto sql = migration_step_sql(*c, 12);
  EXPECT_TRUE(sql && *sql);
  return sql && *sql ? **sql : std::string();
}

TEST(Migrations, Step12AddsOnlyMissingAuditColumns) {
  // The person's tables by name.
  EXPECT_EQ(step_12_after("ALTER TABLE orders ADD COLUMN _created_at TEXT"),
            "ALTER TABLE \"it's \"\"odd\"\"\" ADD COLUMN \"_created_at\" TEXT;\n"
            "ALTER TABLE \"it's \"\"odd\"\"\" ADD COLUMN \"_created_by\" TEXT;\n"
            "ALTER TABLE \"it's \"\"odd\"\"\" ADD COLUMN \"_updated_at\" TEXT;\n"
            "ALTER TABLE \"it's \"\"odd\"\"\" ADD COLUMN \"_updated_by\" TEXT;\n"
            "ALTER TABLE \"orders\" ADD COLUMN \"_created_by\" TEXT;\n"
            "ALTER TABLE \"orders\" ADD COLUMN \"_updated_at\" TEXT;\n"
            "ALTER TABLE \"orders\" ADD COLUMN \"_updated_by\" TEXT;\n");
}

TEST(Migrations, Step12TakesThePersonsTablesByTheOneRule) {
  // A name that starts with an underscore, or with "sqlite" in another case, is still one of the
  // person's tables: it gets the audit columns the integrity check later looks for. SQLite's own
  // and the _sys_ tables do not.
  const std::string sql = step_12_after(
      "CREATE TABLE \"_notes\" (_id INTEGER PRIMARY KEY, _created_at TEXT, _created_by TEXT, _updated_at TEXT);"
      "CREATE TABLE \"SQLiteTips\" (_id INTEGER PRIMARY KEY, _created_at TEXT, _created_by TEXT, _updated_at TEXT);"
      "CREATE TABLE _sys_extra (_id INTEGER PRIMARY KEY)");
  EXPECT_NE(sql.find("ALTER TABLE \"SQLiteTips\" ADD COLUMN \"_updated_by\" TEXT;\n"), std::string::npos) << sql;
  EXPECT_NE(sql.find("ALTER TABLE \"_notes\" ADD COLUMN \"_updated_by\" TEXT;\n"), std::string::npos) << sql;
  EXPECT_EQ(sql.find("_sys_"), std::string::npos) << sql;
  EXPECT_EQ(sql.find("sqlite_"), std::string::npos) << sql;
}

TEST(Migrations, Step18RaisesLastIdButNeverLowersIt) {
  TestFolder folder;
  const auto path = folder / "s.vlk";
  ASSERT_TRUE(write_old_format_file(path, 17));
  {
    auto c = Connection::open(path.native(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(c);
    ASSERT_TRUE(
        c->exec("CREATE TABLE empty (_id INTEGER PRIMARY KEY);"
                "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('empty', 'E');"));
  }
  auto db = check_database_file(path);
  ASSERT_TRUE(db) << db.error().text();
  EXPECT_EQ(scalar(db->connection, "SELECT last_id FROM _sys_table_meta WHERE table_ident = 'orders'"), 55);
  EXPECT_EQ(scalar(db->connection, "SELECT last_id FROM _sys_table_meta WHERE table_ident = 'empty'"), 0);
}

TEST(Migrations, AFailedStepSaysWhereTheFileWasLeft) {
  TestFolder folder;
  const auto path = folder / "Sales.vlk";
  ASSERT_TRUE(write_old_format_file(path, 12));
  {
    // An index of the name step 15 needs for a table makes that step fail.
    auto c = Connection::open(path.native(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->exec("CREATE INDEX _sys_apps ON orders (qty)"));
  }
  auto db = check_database_file(path);
  ASSERT_FALSE(db);
  const std::string text = db.error().text();
  EXPECT_EQ(text.find("migrating " + path.string() + " to format 15 failed: "), 0u) << text;
  EXPECT_NE(text.find(". The database was left at format 14 and a backup is at " +
                      (folder / "Sales.v12.backup.vlk").string()),
            std::string::npos)
      << text;
  auto c = Connection::open(path.native(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(c);
  EXPECT_EQ(scalar(*c, "PRAGMA user_version"), 14);
  EXPECT_EQ(scalar(*c, "SELECT count(*) FROM sqlite_schema WHERE name = '_sys_app_tables'"), 0);
}

TEST(Migrations, AFirstStepThatFailsLeavesTheFileUnchanged) {
  TestFolder folder;
  const auto path = folder / "Sales.vlk";
  ASSERT_TRUE(write_old_format_file(path, 14));
  {
    auto c = Connection::open(path.native(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->exec("CREATE INDEX _sys_apps ON orders (qty)"));
  }
  auto db = check_database_file(path);
  ASSERT_FALSE(db);
  EXPECT_NE(db.error().text().find(". The database is unchanged and a backup is at "), std::string::npos)
      << db.error().text();
}

TEST(Migrations, ACopyThatCannotBeTakenStopsBeforeAnyChange) {
  TestFolder folder;
  const auto path = folder / "Sales.vlk";
  ASSERT_TRUE(write_old_format_file(path, 12));
  auto c = Connection::open(path.native(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(c);
  // A copy path inside a folder that does not exist cannot be written.
  auto done = migrate_schema(*c, folder / "missing" / "Sales.vlk", 12);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text().find("could not back up " + (folder / "missing" / "Sales.vlk").string() +
                                     " before migrating: "),
            0u)
      << done.error().text();
  EXPECT_EQ(scalar(*c, "PRAGMA user_version"), 12);
}

TEST(Migrations, RecognisesCopyNames) {
  struct Case {
    const char* name;
    bool copy;
  };
  const Case cases[] = {
      {"Sales.v12.backup.vlk", true},
      {"My.data.v3.backup.vlk", true},
      {"Sales.v012.backup.vlk", false},
      {"Sales.v+12.backup.vlk", false},
      {"Sales.v.backup.vlk", false},
      {".v3.backup.vlk", false},
      {"Sales.V12.backup.vlk", false},
      {"Sales.v12.backup.VLK", false},
      {"Sales.v99999999999.backup.vlk", false},
      {"Sales.vlk", false},
      {"Sales.v12.backup.vlk.tmp", false},
      {".backup.vlk", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_migration_copy_name(std::filesystem::path("/data") / c.name), c.copy) << c.name;
  }
  EXPECT_FALSE(parse_migration_copy_name("/data/"));
  EXPECT_EQ(migration_copy_path("/data/Sales", 3), std::filesystem::path("/data/Sales.v3.backup.vlk"));
}

}  // namespace migrations_test
}  // namespace velk::core::db
