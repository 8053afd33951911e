// Deep pages of a text sort read the collation's order only where it gives exactly what the sort
// key gives: pages read with and without a collation index match the key-ordered ids record for
// record, over ties, empty texts, empty values, case, accents, composed and decomposed letters.
#include "core/data/found_orders/collation_order.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/data/reading/row_reading.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/schema/tables/load_table_def.hpp"

namespace velk::core::data {
namespace collation_order_test {

namespace t = velk::core::testing;

constexpr std::int64_t word_count = 5000;

// Every word comes back many times, so ties are everywhere and go by id.
constexpr const char* words_setup =
    "CREATE TABLE t_words (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, word TEXT, "
    "n INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_words', 'Words');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_words', 'word', 'Word', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_words', 'n', 'N', 'integer', '{\"kind\":\"integer\"}', 2);"
    "CREATE TABLE kinds (k INTEGER PRIMARY KEY, w TEXT);"
    "INSERT INTO kinds (w) VALUES (NULL), (''), (' '), ('a'), ('A'), ('á'), ('Á'), ('ä'), ('a '), (' a'), ('ab'),"
    " ('Ab'), ('aB'), ('b'), ('B'), ('résumé'), ('resume'), ('Resume'), ('RÉSUMÉ'), ('re' || char(769) || 'sume'),"
    " ('ß'), ('ss'), ('SS'), ('Straße'), ('strasse'), ('œ'), ('oe'), ('ﬁ'), ('fi'), ('ñ'), ('n'), ('Ö'), ('o'),"
    " ('z'), ('Z'), ('10'), ('9'), ('-'), ('-a'), ('😀'), ('日本'), (CAST(X'FF61' AS TEXT)), ('ǅ'), ('İ'), ('ı');"
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) "
    "INSERT INTO t_words (word, n) SELECT (SELECT w FROM kinds WHERE k = 1 + (x * 7919) % (SELECT count(*) FROM kinds)),"
    " x % 7 FROM c;"
    "DROP TABLE kinds;";

struct RowReadingDeepOrder : t::EngineFixture {
  ReadMemo memo;
  const Connection& db() { return engine->database.connection; }
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_TRUE(db().exec(words_setup));
  }
  bool serves(const std::vector<SortKey>& sort) {
    auto def = load_table_def(db(), "t_words");
    EXPECT_TRUE(def);
    auto out = collation_order_serves(db(), "t_words", *def, sort, nullptr);
    EXPECT_TRUE(out) << (out ? "" : out.error().text());
    return out && *out;
  }
  // Pages of 50 through the middle of the order must give the key-ordered ids one for one. The
  // pages from 2,000 to 2,950 reach past the first 2,000 records from either end; the ones around
  // them do not and read the collation's order, which only texts make the same as the key's, so
  // `deep_only` leaves them out for a column holding other values.
  void expect_pages_follow_the_key(const std::vector<SortKey>& sort, bool deep_only = false) {
    auto keyed = list_found_ids(db(), "t_words", {}, sort, {});
    ASSERT_TRUE(keyed);
    ASSERT_EQ(keyed->size(), static_cast<std::size_t>(word_count));
    for (std::uint64_t offset = 1900; offset < 3200; offset += 50) {
      if (deep_only && (offset < 2000 || offset > 2950)) continue;
      SCOPED_TRACE(offset);
      auto p = read_row_page(db(), "t_words", {}, sort, offset, 50, {}, &memo);
      ASSERT_TRUE(p) << p.error().text();
      std::vector<std::int64_t> ids;
      for (const Row& r : p->rows) ids.push_back(r.id);
      const auto from = keyed->begin() + static_cast<std::ptrdiff_t>(offset);
      ASSERT_EQ(ids, std::vector<std::int64_t>(from, from + 50));
    }
  }
};

const std::vector<SortKey> sorts[] = {
    {{"word", false}}, {{"word", true}}, {{"word", false}, {"n", true}}, {{"n", false}, {"word", true}}};

TEST_F(RowReadingDeepOrder, WithoutAnIndexTheKeyOrderStays) {
  for (const auto& sort : sorts) {
    EXPECT_FALSE(serves(sort));
    expect_pages_follow_the_key(sort);
  }
}

TEST_F(RowReadingDeepOrder, ACollationIndexGivesTheSamePagesOverTrickyTexts) {
  ASSERT_TRUE(db().exec("CREATE INDEX idx_words_word ON t_words (word COLLATE velk_text)"));
  for (const auto& sort : sorts) {
    EXPECT_TRUE(serves(sort));
    expect_pages_follow_the_key(sort);
  }
  EXPECT_FALSE(serves({{"n", false}})) << "no text key, nothing to keep";
}

TEST_F(RowReadingDeepOrder, IndexesThatCannotServeAreNotTaken) {
  const char* indexes[] = {
      "CREATE INDEX idx_words_word ON t_words (word)",                                // binary order
      "CREATE INDEX idx_words_word ON t_words (n, word COLLATE velk_text)",           // not led by the word
      "CREATE INDEX idx_words_word ON t_words (word COLLATE velk_text) WHERE n > 0",  // not every record
  };
  for (const char* index : indexes) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(db().exec(index));
    EXPECT_FALSE(serves({{"word", false}}));
    ASSERT_TRUE(db().exec("DROP INDEX idx_words_word"));
  }
}

TEST_F(RowReadingDeepOrder, AValueThatIsNoTextKeepsTheKeyOrder) {
  ASSERT_TRUE(db().exec("CREATE INDEX idx_words_word ON t_words (word COLLATE velk_text)"));
  EXPECT_TRUE(serves({{"word", false}}));
  expect_pages_follow_the_key({{"word", false}});
  // SQLite sorts a blob after every text whatever the collation; the sort key reads it as text.
  ASSERT_TRUE(db().exec("UPDATE t_words SET word = X'6162' WHERE _id IN (3, 4000)"));
  EXPECT_FALSE(serves({{"word", false}}));
  expect_pages_follow_the_key({{"word", false}}, true);
  expect_pages_follow_the_key({{"word", true}}, true);
  ASSERT_TRUE(db().exec("UPDATE t_words SET word = 'ab' WHERE _id IN (3, 4000)"));
  EXPECT_TRUE(serves({{"word", false}}));
  expect_pages_follow_the_key({{"word", false}});
}

TEST_F(RowReadingDeepOrder, ANumberInAColumnWithoutTypeKeepsTheKeyOrder) {
  // A column declared without a type keeps numbers as numbers, which SQLite sorts before every text.
  ASSERT_TRUE(db().exec(
      "ALTER TABLE t_words ADD COLUMN tag;"
      "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) "
      "VALUES ('t_words', 'tag', 'Tag', 'text', '{\"kind\":\"text\"}', 3);"
      "UPDATE t_words SET tag = word;"
      "CREATE INDEX idx_words_tag ON t_words (tag COLLATE velk_text)"));
  EXPECT_TRUE(serves({{"tag", false}}));
  ASSERT_TRUE(db().exec("UPDATE t_words SET tag = 42 WHERE _id = 2500"));
  EXPECT_FALSE(serves({{"tag", false}}));
  EXPECT_FALSE(serves({{"word", false}, {"tag", false}}));
  expect_pages_follow_the_key({{"tag", false}}, true);
}

}  // namespace collation_order_test
}  // namespace velk::core::data
