// Subtotal keys between the groups they close, key depths and key texts.
#include "core/report/crosstab/crosstab_keys.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/sqlite/row_readers.hpp"

namespace velk::core::report {
namespace crosstab_keys_test {

CrosstabKey key(std::initializer_list<const char*> parts) {
  CrosstabKey k;
  for (const char* p : parts) k.push_back(p == nullptr ? Value::null() : Value::text(p));
  return k;
}

TEST(SubtotalKeys, FollowTheGroupTheyCloseDeepestFirst) {
  const std::vector<CrosstabKey> two{key({"A", "x"}), key({"A", "y"}), key({"B", "x"})};
  EXPECT_EQ(with_subtotal_keys(two, true),
            (std::vector<CrosstabKey>{key({"A", "x"}), key({"A", "y"}), key({"A"}), key({"B", "x"}), key({"B"})}));
  EXPECT_EQ(with_subtotal_keys(two, false), two);
  const std::vector<CrosstabKey> three{key({"A", "x", "1"}), key({"A", "x", "2"}), key({"A", "y", "1"}),
                                       key({"B", "x", "1"})};
  EXPECT_EQ(with_subtotal_keys(three, true),
            (std::vector<CrosstabKey>{key({"A", "x", "1"}), key({"A", "x", "2"}), key({"A", "x"}), key({"A", "y", "1"}),
                                      key({"A", "y"}), key({"A"}), key({"B", "x", "1"}), key({"B", "x"}), key({"B"})}));
  const std::vector<CrosstabKey> one{key({"A"}), key({"B"})};
  EXPECT_EQ(with_subtotal_keys(one, true), one);
  // A null part and the text "null" are different groups.
  const std::vector<CrosstabKey> nulls{key({nullptr, "x"}), key({"null", "x"})};
  EXPECT_EQ(with_subtotal_keys(nulls, true).size(), 4U);
}

TEST(KeyDepths, ZeroFirstThenInOrderOfFirstAppearance) {
  EXPECT_EQ(key_depths(with_subtotal_keys(std::vector<CrosstabKey>{key({"A", "x"})}, true)),
            (std::vector<std::size_t>{0, 2, 1}));
  EXPECT_EQ(key_depths({}), (std::vector<std::size_t>{0}));
}

TEST(KeyText, JsonListOfTheValues) {
  EXPECT_EQ(key_text(CrosstabKey{}), "[]");
  EXPECT_EQ(key_text(CrosstabKey{Value::text("N"), Value::integer(2024), Value::null()}),
            R"([{"type":"text","value":"N"},{"type":"integer","value":2024},{"type":"null"}])");
}

FieldDef level(std::string ident, FieldType type) {
  FieldDef f;
  f.ident = std::move(ident);
  f.field_type = type;
  return f;
}

// Keys gathered from unordered groups come out as SQLite's own DISTINCT ... ORDER BY gives them:
// every storage class in one column, whole numbers beside nearly equal reals, and texts whose
// collation order is not their byte order.
TEST(CrosstabKeySet, SortsAsTheKeysQuery) {
  auto db = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db.has_value());
  ASSERT_TRUE(register_text_functions(*db));
  ASSERT_TRUE(db->exec(
      "CREATE TABLE t (n, w);"
      "INSERT INTO t VALUES ('b', 'eclair'), (X'01', 'Eclair'), (3, 'éclair'), (NULL, ''), (2.5, 'Zed'),"
      " (9007199254740993, ' a'), (9007199254740992.0, 'a'), (-1, '10'), ('', '9'), ('B', NULL), (X'0100', 'ä'),"
      " (3, 'Eclair'), (-1, 'eclair'), ('b', 'eclair');"));
  const std::vector<FieldDef> one{level("n", field_type::Number{})};
  const std::vector<FieldDef> two{level("w", field_type::Text{}), level("n", field_type::Number{})};
  for (const auto* levels : {&one, &two}) {
    CrosstabKeySet set(*levels);
    auto stmt = db->prepare(levels == &one ? "SELECT NULLIF(n, '') FROM t ORDER BY rowid DESC"
                                           : "SELECT NULLIF(w, ''), NULLIF(n, '') FROM t ORDER BY rowid DESC");
    ASSERT_TRUE(stmt.has_value());
    while (true) {
      auto row = stmt->step();
      ASSERT_TRUE(row.has_value());
      if (!*row) break;
      std::vector<SqlValue> parts;
      for (int i = 0; i < static_cast<int>(levels->size()); ++i) parts.push_back(*read_stored_value(*stmt, i));
      set.add(parts);
    }
    auto expected = read_crosstab_keys(*db, "t", Selection{}, *levels);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(set.size(), expected->size());
    EXPECT_EQ(set.sorted(), *expected) << levels->size() << " levels";
  }
}

}  // namespace crosstab_keys_test
}  // namespace velk::core::report
