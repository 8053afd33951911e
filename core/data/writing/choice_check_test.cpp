// Choice lists kept in a table: the hashed set built from a list, and the check each written
// value passes.
#include "core/data/writing/choice_check.hpp"

#include <gtest/gtest.h>

#include "core/data/writing/edit_support.hpp"

namespace velk::core::data {
namespace choice_check_test {

FieldDef field_of(FieldType type, std::string name = "Fruit") {
  FieldDef f;
  f.ident = "fruit";
  f.display_name = std::move(name);
  f.field_type = std::move(type);
  return f;
}

ListCheck check_of(std::vector<Value> list, bool only, bool several, FieldType type = field_type::Text{}) {
  const FieldDef f = field_of(std::move(type));
  return ListCheck{f, build_choice_set(list, f), only, several, "Fruits"};
}

std::vector<Value> texts(std::initializer_list<const char*> words) {
  std::vector<Value> out;
  for (const char* w : words) out.push_back(Value::text(w));
  return out;
}

// The value written, or "refused: <text>".
std::string written(const ListCheck& check, SqlValue value, std::optional<SqlValue> stored = std::nullopt) {
  auto r = check_choice_value(check, std::move(value), stored);
  if (!r) return "refused: " + r.error().text();
  if (std::holds_alternative<SqlNull>(*r)) return "(null)";
  if (const auto* t = std::get_if<std::string>(&*r)) return *t;
  if (const auto* i = std::get_if<std::int64_t>(&*r)) return std::to_string(*i);
  return "(other)";
}

TEST(ChoiceSet, FirstSpellingAndFirstPositionCount) {
  const ChoiceSet set = build_choice_set(texts({"Apple", "apple", "Pear", "Apple"}), field_of(field_type::Text{}));
  EXPECT_EQ(set.entries.size(), 3u) << "Apple and apple stay two entries; the repeat is ignored";
  EXPECT_EQ(set.spellings.size(), 2u) << "one spelling per fold key";
  EXPECT_TRUE(on_choice_list(set, SqlValue(std::string("APPLE"))));
  EXPECT_FALSE(on_choice_list(set, SqlValue(std::string("Plum"))));
  EXPECT_FALSE(on_choice_list(set, SqlNull{}));
  const ListCheck only = check_of(texts({"Apple", "apple", "Pear"}), true, false);
  EXPECT_EQ(written(only, std::string("APPLE")), "Apple") << "the first spelling is kept";
}

TEST(ChoiceSet, ValuesAreTakenInTheFieldsStoredForm) {
  const FieldDef number = field_of(field_type::Number{});
  const ChoiceSet set =
      build_choice_set({Value::text("pear"), Value::number(-0.0), Value::number(2.5), Value::null()}, number);
  EXPECT_EQ(set.entries.size(), 2u) << "a word does not convert to a number; a null never is an entry";
  EXPECT_TRUE(on_choice_list(set, SqlValue(0.0))) << "negative zero on the list matches a written zero";
  EXPECT_TRUE(on_choice_list(set, SqlValue(2.5)));
  EXPECT_FALSE(on_choice_list(set, SqlValue(std::string("pear"))));
}

TEST(CheckChoiceValue, OneValue) {
  const ListCheck only = check_of(texts({"Apple", "Pear"}), true, false);
  const ListCheck open = check_of(texts({"Apple", "Pear"}), false, false);
  struct Case {
    const char* what;
    const ListCheck* check;
    SqlValue value;
    std::optional<SqlValue> stored;
    std::string expected;
  };
  const std::string refusal =
      "refused: 'Plum' is not on the list for 'Fruit', which is kept in 'Fruits'. Choose a value from the list, or add it "
      "to 'Fruits' first.";
  for (const Case& c : {
           Case{"a null passes a closed list", &only, SqlNull{}, std::nullopt, "(null)"},
           Case{"on the list", &only, std::string("Pear"), std::nullopt, "Pear"},
           Case{"spelled as the list spells it", &only, std::string("pEAR"), std::nullopt, "Pear"},
           Case{"off the list on an insert", &only, std::string("Plum"), std::nullopt, refusal},
           Case{"kept from before though it left the list", &only, std::string("Plum"), SqlValue(std::string("Plum")),
                "Plum"},
           Case{"another value from before does not help", &only, std::string("Plum"), SqlValue(std::string("Fig")),
                refusal},
           Case{"an open list takes anything", &open, std::string("Plum"), std::nullopt, "Plum"},
           Case{"an open list keeps the person's spelling", &open, std::string("pEAR"), std::nullopt, "pEAR"},
       }) {
    EXPECT_EQ(written(*c.check, c.value, c.stored), c.expected) << c.what;
  }
  auto refused = check_choice_value(only, std::string("Plum"), std::nullopt);
  ASSERT_FALSE(refused);
  const std::optional<Said> key = said_of(refused.error());
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, "rule.notOnTableList");
}

TEST(CheckChoiceValue, SeveralValuesAreStoredInListOrder) {
  const ListCheck only = check_of(texts({"Apple", "Pear"}), true, true);
  const ListCheck open = check_of(texts({"Apple", "Pear"}), false, true);
  struct Case {
    const char* what;
    const ListCheck* check;
    std::string value;
    std::optional<SqlValue> stored;
    std::string expected;
  };
  for (const Case& c : {
           Case{"list order", &only, "Pear\nApple", std::nullopt, "Apple\nPear"},
           Case{"each once", &only, "Apple\nPear\nApple", std::nullopt, "Apple\nPear"},
           Case{"a line off the list", &only, "Apple\nPlum", std::nullopt,
                "refused: 'Plum' is not on the list for 'Fruit', which is kept in 'Fruits'. Choose a value from the "
                "list, or add it to 'Fruits' first."},
           Case{"a line held before stays, after the list's lines", &only, "Plum\nPear",
                SqlValue(std::string("Plum\nApple")), "Pear\nPlum"},
           Case{"an open list keeps other lines after the list's", &open, "Fig\nPear\nFig", std::nullopt, "Pear\nFig"},
       }) {
    EXPECT_EQ(written(*c.check, c.value, c.stored), c.expected) << c.what;
  }
  EXPECT_EQ(written(only, std::int64_t{4}), "4") << "a value that is not a text passes";
}

}  // namespace choice_check_test
}  // namespace velk::core::data
