// The integrity check's findings, and the fingerprint of a database's contents.
#include "core/db/integrity/integrity.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "core/db/files/create_database.hpp"
#include "core/db/integrity/fingerprint.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::core::db {
namespace integrity_test {

using testing::TestFolder;

constexpr const char* system_columns =
    "_id INTEGER PRIMARY KEY, _version INTEGER, _created_at TEXT, _created_by TEXT, "
    "_updated_at TEXT, _updated_by TEXT";

// A sound file with one table and its catalog rows.
class Integrity : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = create_database_file(folder / "i.vlk", "I");
    ASSERT_TRUE(made);
    db = std::move(made->connection);
    ASSERT_TRUE(db.exec(std::string("CREATE TABLE orders (") + system_columns +
                        ", qty INTEGER, note TEXT);"
                        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('orders', 'Orders');"
                        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json) "
                        "VALUES ('orders', 'qty', 'Qty', 'integer', '{}'), ('orders', 'note', 'Note', 'text', '{}');"));
  }
  std::vector<IntegrityFinding> findings() {
    auto found = check_integrity(db);
    EXPECT_TRUE(found) << found.error().text();
    return found ? *found : std::vector<IntegrityFinding>{};
  }
  TestFolder folder;
  Connection db;
};

TEST_F(Integrity, ASoundFileHasNoFindings) { EXPECT_TRUE(findings().empty()); }

TEST_F(Integrity, CatalogDisagreements) {
  ASSERT_TRUE(db.exec(
      "ALTER TABLE orders ADD COLUMN extra TEXT; ALTER TABLE orders ADD COLUMN _version2 TEXT;"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json) "
      "VALUES ('orders', 'gone', 'Gone', 'text', '{}');"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('dropped', 'Dropped');"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json) "
      "VALUES ('dropped', 'a', 'A', 'text', '{}'), ('dropped', 'b', 'B', 'text', '{}');"
      "CREATE TABLE bare (_id INTEGER PRIMARY KEY, _updated_at TEXT, _updated_by TEXT, _created_at TEXT, x TEXT);"
      "INSERT INTO _sys_permissions (role_id, table_ident) VALUES (1, 'deleted'), (2, 'deleted');"));
  const std::vector<IntegrityFinding> expected = {
      {"catalog",
       "the catalog describes a table 'dropped' that does not exist, so anything "
       "referring to it will fail when it is used"},
      {"catalog",
       "the catalog lists a field 'gone' on 'orders' that has no column, so the grid "
       "will show it and every read of it will fail"},
      {"catalog",
       "'bare' has a column 'x' the catalog does not describe, so it is invisible in "
       "the app and its name and type are unrecorded"},
      {"system-columns", "'bare' has no '_version' column, so detecting concurrent edits cannot work on it"},
      {"system-columns", "'bare' has no '_created_by' column, so detecting concurrent edits cannot work on it"},
      {"catalog",
       "'orders' has a column '_version2' the catalog does not describe, so it is "
       "invisible in the app and its name and type are unrecorded"},
      {"catalog",
       "'orders' has a column 'extra' the catalog does not describe, so it is invisible "
       "in the app and its name and type are unrecorded"},
      {"catalog",
       "permissions still exist for 'deleted', which has been deleted; recreating a "
       "table with that name will collide"},
  };
  EXPECT_EQ(findings(), expected);
}

TEST_F(Integrity, MissingRowIdentityAndBrokenReferences) {
  ASSERT_TRUE(
      db.exec("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
              "CREATE TABLE kids (k TEXT PRIMARY KEY, p INTEGER REFERENCES parent(id)) WITHOUT ROWID;"
              "CREATE TABLE pets (p INTEGER REFERENCES parent(id));"
              "PRAGMA foreign_keys = OFF;"
              "INSERT INTO kids VALUES ('a', 9); INSERT INTO pets VALUES (9);"));
  const auto found = findings();
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0], (IntegrityFinding{"references", "a row in 'kids' points at something that no longer exists"}));
  EXPECT_EQ(found[1],
            (IntegrityFinding{"references", "a row in 'pets' (rowid 1) points at something that no longer exists"}));
  EXPECT_NE(
      std::find(found.begin(), found.end(),
                IntegrityFinding{"system-columns", "'kids' has no '_id' column, so row identity cannot work on it"}),
      found.end());
}

TEST_F(Integrity, DamageIsTheOneFinding) {
  ASSERT_TRUE(
      db.exec("CREATE TABLE t (a INTEGER, b INTEGER); CREATE INDEX t_a ON t (a);"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
              "INSERT INTO t SELECT i, -i FROM n;"
              "PRAGMA wal_checkpoint(TRUNCATE);"));
  db = Connection();
  {
    // Point the index at the other column behind SQLite's back: its entries no longer match.
    auto raw = Connection::open((folder / "i.vlk").native(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(
        raw->exec("PRAGMA writable_schema = ON;"
                  "UPDATE sqlite_schema SET sql = 'CREATE INDEX t_a ON t (b)' WHERE name = 't_a';"));
  }
  auto reopened = Connection::open((folder / "i.vlk").native(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(reopened);
  auto found = check_integrity(*reopened);
  ASSERT_TRUE(found) << found.error().text();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].kind, "storage");
  EXPECT_EQ((*found)[0].text.find("SQLite reports the file is damaged: "), 0u) << (*found)[0].text;
}

TEST_F(Integrity, ColumnsAndCatalogAreRead) {
  auto columns = table_columns(db, "orders");
  ASSERT_TRUE(columns);
  ASSERT_EQ(columns->size(), 8u);
  EXPECT_EQ((*columns)[0], (ColumnShape{"_created_at", "TEXT", false, std::nullopt, false}));
  EXPECT_EQ((*columns)[1].name, "_created_by");
  EXPECT_EQ((*columns)[2], (ColumnShape{"_id", "INTEGER", false, std::nullopt, true}));
  EXPECT_EQ(columns->back().name, "qty");
  auto catalog = load_field_catalog(db);
  ASSERT_TRUE(catalog);
  EXPECT_EQ(*catalog, (FieldCatalog{{"orders", {{"note", "text"}, {"qty", "integer"}}}}));
}

TEST(Fingerprint, SummarisesWhatTheFileHolds) {
  TestFolder folder;
  auto made = create_database_file(folder / "f.vlk", "F");
  ASSERT_TRUE(made);
  const Connection& db = made->connection;
  ASSERT_TRUE(
      db.exec("CREATE TABLE a (_id INTEGER PRIMARY KEY AUTOINCREMENT, big BIGINT, small int, "
              "r REAL, n NUMERIC, t TEXT, blank INTEGER);"
              "INSERT INTO a (big, small, r, n, t) VALUES (1, 2, 1.5, 3, 'x'), (10, 20, 2.5, 4, 'y');"
              "CREATE TABLE empty (_id INTEGER PRIMARY KEY, v INTEGER);"));
  auto fp = database_fingerprint(db);
  ASSERT_TRUE(fp) << fp.error().text();
  EXPECT_EQ(fp->row_counts.at("a"), 2);
  EXPECT_EQ(fp->row_counts.at("empty"), 0);
  EXPECT_EQ(fp->row_counts.at("_sys_roles"), 2);
  EXPECT_FALSE(fp->row_counts.contains("sqlite_sequence"));
  EXPECT_EQ(fp->numeric_sums.at("a.big"), 11);
  EXPECT_EQ(fp->numeric_sums.at("a.small"), 22);
  EXPECT_EQ(fp->numeric_sums.at("a._id"), 3);
  EXPECT_EQ(fp->numeric_sums.at("a.blank"), 0);
  EXPECT_EQ(fp->numeric_sums.at("empty.v"), 0);
  EXPECT_FALSE(fp->numeric_sums.contains("a.r"));
  EXPECT_FALSE(fp->numeric_sums.contains("a.n"));
  EXPECT_EQ(fp->schema.at("a").size(), 7u);
  EXPECT_TRUE(fp->schema.contains("_sys_meta"));
}

TEST(Fingerprint, OverflowsAndRealsInIntegerColumnsDoNotSinkIt) {
  TestFolder folder;
  const char* rows[] = {"(9223372036854775807)", "(1)", "(2.5)", "('text')"};
  Fingerprint prints[2];
  for (int copy = 0; copy < 2; ++copy) {
    auto made = create_database_file(folder / ("o" + std::to_string(copy) + ".vlk"), "O");
    ASSERT_TRUE(made);
    ASSERT_TRUE(
        made->connection.exec("CREATE TABLE o (v INTEGER); CREATE TABLE ok (v INTEGER);"
                              "INSERT INTO ok VALUES (5), (6);"));
    // The second copy holds the same rows in the other order.
    for (int i = 0; i < 4; ++i) {
      const int k = copy == 0 ? i : 3 - i;
      ASSERT_TRUE(made->connection.exec(std::string("INSERT INTO o VALUES ") + rows[k]));
    }
    auto fp = database_fingerprint(made->connection);
    ASSERT_TRUE(fp) << fp.error().text();
    EXPECT_EQ(fp->numeric_sums.at("ok.v"), 11);
    EXPECT_EQ(fp->row_counts.at("o"), 4);
    prints[copy] = *fp;
  }
  EXPECT_EQ(prints[0].numeric_sums, prints[1].numeric_sums);
  EXPECT_EQ(prints[0].row_counts, prints[1].row_counts);
}

// A table's columns are summed in one pass; a column that overflows or holds a real is summed again on
// its own, and its neighbours keep their exact sums.
TEST(Fingerprint, OneColumnThatOverflowsLeavesTheOthersExact) {
  TestFolder folder;
  auto made = create_database_file(folder / "m.vlk", "M");
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->connection.exec(
      "CREATE TABLE m (huge INTEGER, plain INTEGER, mixed INTEGER, numbers INTEGER);"
      "INSERT INTO m VALUES (9223372036854775807, 4, 1, '12'), (1, 5, 2.5, 3), (NULL, NULL, NULL, NULL);"));
  auto fp = database_fingerprint(made->connection);
  ASSERT_TRUE(fp) << fp.error().text();
  EXPECT_EQ(fp->row_counts.at("m"), 3);
  EXPECT_EQ(fp->numeric_sums.at("m.plain"), 9);
  EXPECT_EQ(fp->numeric_sums.at("m.numbers"), 15);
  EXPECT_EQ(fp->numeric_sums.at("m.huge"), std::numeric_limits<std::int64_t>::min());  // wrapped
  ASSERT_TRUE(made->connection.exec("UPDATE m SET huge = 1 WHERE huge > 1"));
  auto summed = database_fingerprint(made->connection);
  ASSERT_TRUE(summed) << summed.error().text();
  EXPECT_EQ(summed->numeric_sums.at("m.huge"), 2);
  EXPECT_EQ(summed->numeric_sums.at("m.numbers"), 15);
  EXPECT_EQ(summed->numeric_sums.at("m.mixed"), fp->numeric_sums.at("m.mixed"));
}

}  // namespace integrity_test
}  // namespace velk::core::db
