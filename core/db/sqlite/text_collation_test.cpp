// velk_text, velk_fold and velk_key: the order of texts, the fold and the sort keys.
#include "core/db/sqlite/text_collation.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "core/db/sqlite/connection_setup.hpp"

namespace velk::core::db {
namespace text_collation_test {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(Collation, OrdersTextsByLetterThenAccentThenCase) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"a", "a", 0},
      {"a", "A", -1},
      {"A", "b", -1},
      {"e", "\xC3\xA9", -1},         // e < é
      {"\xC3\xA9", "f", -1},         // é < f
      {"\xC3\xA9", "e\xCC\x81", 0},  // precomposed é = e + combining acute
      {"10", "9", -1},               // digits are not numeric
      {"\xC3\x89"
       "cole",
       "ecole", 1},  // École after ecole (accent, then case)
      {"\xC3\xA9"
       "cole",
       "ecolf", -1},  // accents weigh less than letters
      {"stra\xC3\x9F"
       "e",
       "strasse", 1},  // ß after ss at the third level
      {"stra\xC3\x9F"
       "e",
       "strasze", -1},
      {"STRA\xE1\xBA\x9E"
       "E",
       "stra\xC3\x9F"
       "e",
       1},                                                                          // capital ẞ after ß
      {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", 1},  // οδος, οδοσ
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", 1},  // ΟΔΟΣ after οδος
      {"a b", "ab", -1},                                                            // spaces are not ignored
      {"a\xFF", "a\xEF\xBF\xBD", 0},                                                // an invalid byte reads as U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compare_text(c.a, c.b)), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(compare_text(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
    // Keys sort the same way byte by byte, and equal texts have equal keys.
    const auto ka = collation_key(c.a);
    const auto kb = collation_key(c.b);
    EXPECT_EQ(sign(ka < kb ? -1 : (kb < ka ? 1 : 0)), c.order) << "keys of " << c.a << ", " << c.b;
  }
}

TEST(Fold, LowerCasesWithoutFoldingSharpSAndEvensOutSigma) {
  struct Case {
    const char* text;
    const char* folded;
  };
  const Case cases[] = {
      {"Hello World", "hello world"},
      {"\xC3\x89"
       "COLE",
       "\xC3\xA9"
       "cole"},                                                                  // ÉCOLE
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},  // ΟΔΟΣ
      {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},  // οδος
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                                  // ΣΑ: sigma mid-word
      {"STRASSE", "strasse"},
      {"STRA\xE1\xBA\x9E"
       "E",
       "stra\xC3\x9F"
       "e"},                      // STRAẞE gives straße
      {"\xC4\xB0", "i\xCC\x87"},  // İ: full mapping, root locale
      {"A\xFF", "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(fold_text(c.text), c.folded) << c.text;
}

class SqlFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(opened);
    db = std::move(*opened);
    ASSERT_TRUE(set_up_connection(db));
  }
  std::string text(const std::string& sql) {
    auto value = db.first_text(sql);
    if (!value) return "error: " + value.error().message;
    return value->value_or("NULL");
  }
  Connection db;
};

TEST_F(SqlFunctions, FoldReadsEveryKindOfArgument) {
  EXPECT_EQ(text("SELECT velk_fold(NULL)"), "NULL");
  EXPECT_EQ(text("SELECT velk_fold(42)"), "42");
  EXPECT_EQ(text("SELECT velk_fold(-7)"), "-7");
  EXPECT_EQ(text("SELECT velk_fold(2.5)"), "2.5");
  EXPECT_EQ(text("SELECT velk_fold(2.0)"), "2");
  EXPECT_EQ(text("SELECT velk_fold(1e21)"), "1000000000000000000000");
  EXPECT_EQ(text("SELECT velk_fold('\xC3\x89"
                 "COLE')"),
            "\xC3\xA9"
            "cole");
  EXPECT_EQ(text("SELECT velk_fold(x'414243')"), "abc");
  EXPECT_EQ(text("SELECT typeof(velk_fold('A'))"), "text");
}

TEST_F(SqlFunctions, WrongNumbersOfArgumentsAreRefused) {
  EXPECT_EQ(text("SELECT velk_fold()"), "error: wrong number of arguments to function velk_fold()");
  EXPECT_EQ(text("SELECT velk_fold('a', 'b')"), "error: wrong number of arguments to function velk_fold()");
  EXPECT_EQ(text("SELECT velk_key()"), "error: wrong number of arguments to function velk_key()");
}

TEST_F(SqlFunctions, KeysAreBlobsThatSortLikeTheCollation) {
  EXPECT_EQ(text("SELECT velk_key(NULL)"), "NULL");
  EXPECT_EQ(text("SELECT typeof(velk_key('a'))"), "blob");
  EXPECT_EQ(text("SELECT velk_key('a') < velk_key('A')"), "1");
  EXPECT_EQ(text("SELECT velk_key('a') <> velk_key('A')"), "1");
  EXPECT_EQ(text("SELECT velk_key(10) < velk_key(9)"), "1");
  EXPECT_EQ(text("SELECT 'a' < 'A' COLLATE velk_text"), "1");
  EXPECT_EQ(text("SELECT 'A' < 'b' COLLATE velk_text"), "1");
  ASSERT_TRUE(
      db.exec("CREATE TABLE w (x TEXT); INSERT INTO w VALUES ('b'), ('A'), ('a'), "
              "('\xC3\xA9'), ('e'), ('f')"));
  auto stmt = db.prepare("SELECT group_concat(x, ',') FROM (SELECT x FROM w ORDER BY x COLLATE velk_text)");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(stmt->step());
  EXPECT_EQ(stmt->column_text(0), "a,A,b,e,\xC3\xA9,f");
  auto keyed = db.first_text("SELECT group_concat(x, ',') FROM (SELECT x FROM w ORDER BY velk_key(x))");
  ASSERT_TRUE(keyed);
  EXPECT_EQ(**keyed, "a,A,b,e,\xC3\xA9,f");
}

TEST_F(SqlFunctions, FunctionsStayOutOfTheSchemaButTheCollationServesThere) {
  auto refused = db.exec("CREATE TABLE c (x TEXT CHECK (velk_fold(x) <> 'no'))");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("unsafe use of velk_fold"), std::string::npos) << refused.error().message;
  ASSERT_TRUE(db.exec("CREATE VIEW v AS SELECT velk_fold('A') AS f"));
  EXPECT_FALSE(db.first_text("SELECT f FROM v"));
  ASSERT_TRUE(db.exec("CREATE TABLE d (x TEXT CHECK (x <> 'no' COLLATE velk_text))"));
  EXPECT_TRUE(db.exec("INSERT INTO d VALUES ('yes')"));
}

TEST_F(SqlFunctions, DoubleQuotesNameIdentifiersOnly) {
  ASSERT_TRUE(db.exec("CREATE TABLE q (name TEXT); INSERT INTO q VALUES ('x')"));
  EXPECT_FALSE(db.first_text("SELECT \"no such\" FROM q"));
  EXPECT_EQ(text("SELECT \"name\" FROM q"), "x");
  auto fk = db.first_int64("PRAGMA foreign_keys");
  ASSERT_TRUE(fk);
  EXPECT_EQ(**fk, 1);
}

}  // namespace text_collation_test
}  // namespace velk::core::db
