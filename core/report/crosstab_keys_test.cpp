// Subtotal keys between the groups they close, key depths and key texts.
#include "core/report/crosstab_keys.hpp"

#include <gtest/gtest.h>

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

}  // namespace crosstab_keys_test
}  // namespace velk::core::report
