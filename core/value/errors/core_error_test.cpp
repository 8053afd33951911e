// Said builders, the core error's English texts, and attaching messages and positions.
#include "core/value/errors/core_error.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "core/value/said/said_build.hpp"

namespace velk::core::value {
namespace core_error_test {

using Params = std::map<std::string, std::string>;

TEST(SaidBuild, SortsParametersAndKeepsTheLastOfAName) {
  const Said s = said("x.y", {{"b", "1"}, {"a", "2"}, {"b", "3"}});
  EXPECT_EQ(s.key, "x.y");
  EXPECT_EQ(s.params, (Params{{"a", "2"}, {"b", "3"}}));
}

TEST(SaidBuild, PartsAndLists) {
  EXPECT_EQ(add_said_part(said("k"), "kind", "an NFS mount", said("fs.nfs")).params,
            (Params{{"kind", "an NFS mount"}, {"kindKey", "fs.nfs"}}));
  EXPECT_EQ(add_said_part(said("k"), "p", "text").params, (Params{{"p", "text"}}));

  const Said listed =
      add_said_list(said("k"), "tables", {{"Orders", std::nullopt}, {"Items", said("x.y", {{"n", "3"}})}});
  EXPECT_EQ(
      listed.params,
      (Params{
          {"count", "2"}, {"tables.1", "Orders"}, {"tables.2", "Items"}, {"tables.2.n", "3"}, {"tables.2Key", "x.y"}}));
  EXPECT_EQ(add_said_list(said("k"), "none", {}).params, (Params{{"count", "0"}}));
  // Two lists share the one count; the second one's stands.
  const Said two = add_said_list(add_said_list(said("k"), "a", {{"1", {}}, {"2", {}}}), "b", {{"x", {}}});
  EXPECT_EQ(two.params.at("count"), "1");
  EXPECT_EQ(two.params.at("a.2"), "2");
}

TEST(CoreErrorText, EachVariantHasItsEnglishText) {
  struct Case {
    CoreError error;
    std::string text;
  };
  const Case cases[] = {
      {SqliteError{1, "no such table: x"}, "sqlite: no such table: x"},
      {errors::Json{"expected value at line 1 column 2"}, "json: expected value at line 1 column 2"},
      {errors::NotOurFile{"/a/b.vlk"}, "/a/b.vlk is not a Velkora file"},
      {errors::CannotOpen{"/a/b.vlk", "it is a folder, not a file"},
       "/a/b.vlk cannot be opened as a database: it is a folder, not a file"},
      {errors::TooNew{"/a.vlk", 25, 19},
       "/a.vlk was created by a newer version of Velkora (format 25, this build understands 19). "
       "Upgrade to open it."},
      {errors::TooOld{"/a.vlk", 3}, "/a.vlk uses format 3, which this build no longer supports"},
      {errors::NeedsMigration{"/a.vlk", 12, 19}, "/a.vlk needs migrating from format 12 to 19"},
      {errors::NoSuchTable{"Orders"}, "no table named 'Orders'"},
      {errors::TableTaken{"Orders"}, "a table named 'Orders' already exists"},
      {CoreError::conflict("taken"), "taken"},
      {errors::Stale{"Orders", {4, 9}}, "2 row(s) in 'Orders' changed since you read them"},
      {CoreError::invalid("bad"), "bad"},
      {errors::NotOurFile{"/x/caf\xE9.vlk"}, "/x/caf\xEF\xBF\xBD.vlk is not a Velkora file"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

// The failures a person can act on reach them in the program's words, found by the primary code
// whatever extended code SQLite chose; the rest keep SQLite's text behind the prefix.
TEST(CoreErrorText, SqliteFailuresAPersonCanActOnAreSaidPlainly) {
  struct Case {
    int code;
    std::string_view says;
  };
  const Case cases[] = {
      {SQLITE_FULL, "disk that holds the database is full"},
      {SQLITE_BUSY, "busy with another change"},
      {SQLITE_BUSY_SNAPSHOT, "busy with another change"},
      {SQLITE_LOCKED, "busy with another change"},
      {SQLITE_READONLY, "is read-only"},
      {SQLITE_READONLY_DBMOVED, "is read-only"},
      {SQLITE_CORRUPT, "is damaged"},
      {SQLITE_NOTADB, "is damaged"},
  };
  for (const Case& c : cases) {
    const std::string text = CoreError(SqliteError{c.code, "SQLite's own words"}).text();
    EXPECT_NE(text.find(c.says), std::string::npos) << c.code << ": " << text;
    EXPECT_EQ(text.find("sqlite"), std::string::npos) << text;
    EXPECT_EQ(text.find("SQLite's own words"), std::string::npos) << text;
    EXPECT_EQ(sqlite_error_text(SqliteError{c.code, ""}), text);
  }
  EXPECT_EQ(CoreError(SqliteError{SQLITE_CONSTRAINT, "UNIQUE constraint failed: t.a"}).text(),
            "sqlite: UNIQUE constraint failed: t.a");
}

TEST(CoreErrorText, WrappersShowTheirSourceAndNest) {
  const Said s1 = said("one");
  const Said s2 = said("two");
  EXPECT_EQ(with_said(CoreError::invalid("x"), s1).text(), "x");
  EXPECT_EQ(with_position(with_said(CoreError::conflict("y"), s1), 3).text(), "y");

  // A second message replaces the first and keeps the source.
  const CoreError twice = with_said(with_said(CoreError::invalid("x"), s2), s1);
  ASSERT_NE(twice.as<errors::Said>(), nullptr);
  EXPECT_EQ(twice.as<errors::Said>()->said, s1);
  EXPECT_NE(twice.as<errors::Said>()->source->as<errors::Invalid>(), nullptr);

  // A message given to a positioned error goes inside; the position stays outside.
  const CoreError at = with_said(with_position(CoreError::invalid("x"), 2), s1);
  ASSERT_NE(at.as<errors::At>(), nullptr);
  EXPECT_EQ(at.as<errors::At>()->at, 2u);
  ASSERT_NE(at.as<errors::At>()->source->as<errors::Said>(), nullptr);
  EXPECT_EQ(at.as<errors::At>()->source->as<errors::Said>()->said, s1);
}

}  // namespace core_error_test
}  // namespace velk::core::value
