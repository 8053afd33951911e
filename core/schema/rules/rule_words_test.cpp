// A rule's words and message, and the checks a several-values list's own settings must pass.
#include "core/schema/rules/rule_words.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velk::core::schema {
namespace rule_words_test {

FieldDef field_of(FieldType type) {
  FieldDef f;
  f.ident = "qty";
  f.display_name = "Qty";
  f.field_type = std::move(type);
  return f;
}

std::vector<Value> texts(std::initializer_list<const char*> list) {
  std::vector<Value> out;
  for (const char* s : list) out.push_back(Value::text(s));
  return out;
}

TEST(RuleWords, EachKindOfRuleIsWordedWithItsKeyAndParameters) {
  const FieldDef qty = field_of(field_type::Text{});
  const struct {
    Rule rule;
    const char* words;
    const char* key;
    std::map<std::string, std::string> params;
  } cases[] = {
      {rule::Between{}, "'Qty' has no range", "rule.noRange", {{"field", "Qty"}}},
      {rule::Between{std::nullopt, Value::integer(10)},
       "'Qty' cannot be more than 10",
       "rule.atMost",
       {{"field", "Qty"}, {"high", "10"}}},
      {rule::Between{Value::integer(1), std::nullopt},
       "'Qty' cannot be less than 1",
       "rule.atLeast",
       {{"field", "Qty"}, {"low", "1"}}},
      {rule::Between{Value::integer(1), Value::integer(10)},
       "'Qty' has to be between 1 and 10",
       "rule.between",
       {{"field", "Qty"}, {"low", "1"}, {"high", "10"}}},
      {rule::MustBeTrue{"Qty > 0"},
       "'Qty' has to satisfy Qty > 0",
       "rule.mustBeTrue",
       {{"field", "Qty"}, {"formula", "Qty > 0"}}},
      {rule::OneOf{texts({"a", "b", "c"}), false, std::nullopt},
       "'Qty' has to be one of a, b or c",
       "rule.oneOf",
       {{"field", "Qty"}}},
      {rule::OneOf{texts({"a", "b"}), true, std::nullopt},
       "Each line of 'Qty' has to be one of a or b",
       "rule.severalOf",
       {{"field", "Qty"}}},
      {rule::OneOf{{}, true, ListFrom{"t_items", "name"}},
       "'Qty' takes its values from a list kept in a table",
       "rule.oneOf",
       {{"field", "Qty"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rule_wording(c.rule, qty), c.words);
    const Said said = rule_said(c.rule, qty);
    EXPECT_EQ(said.key, c.key) << c.words;
    for (const auto& [name, value] : c.params) {
      auto it = said.params.find(name);
      ASSERT_NE(it, said.params.end()) << c.words << ": " << name;
      EXPECT_EQ(it->second, value) << c.words << ": " << name;
    }
  }
}

TEST(RuleWords, ASeveralValuesListMustHoldFewNonEmptySingleLineValues) {
  std::vector<Value> two_hundred_one;
  for (int i = 0; i <= 200; ++i) two_hundred_one.push_back(Value::text("v" + std::to_string(i)));
  std::vector<Value> two_hundred(two_hundred_one.begin(), two_hundred_one.end() - 1);
  const struct {
    const char* what;
    FieldType type;
    rule::OneOf list;
    const char* key;  // "" when it passes
    std::string text;
    std::map<std::string, std::string> params;
  } cases[] = {
      {"two hundred values", field_type::Text{}, {two_hundred, true, std::nullopt}, "", "", {}},
      {"two hundred and one values",
       field_type::Memo{},
       {two_hundred_one, true, std::nullopt},
       "rules.severalTooMany",
       "a list that can hold several values can have up to 200 values, and this has 201",
       {{"max", "200"}, {"count", "201"}}},
      {"a value of white space only",
       field_type::Text{},
       {texts({"a", " \t"}), true, std::nullopt},
       "rules.severalEmptyValue",
       "a list that can hold several values cannot have an empty value on it",
       {}},
      {"an empty value found before a line break",
       field_type::Text{},
       {{Value::text("x\ny"), Value::null()}, true, std::nullopt},
       "rules.severalEmptyValue",
       "a list that can hold several values cannot have an empty value on it",
       {}},
      {"a value on two lines, shown by its first",
       field_type::Text{},
       {texts({"a", "Red\r\nBlue"}), true, std::nullopt},
       "rules.severalLineBreak",
       "'Red' runs onto another line, and a list that can hold several values keeps one value on each line",
       {{"value", "Red"}}},
      {"a carriage return alone shows the value whole",
       field_type::Text{},
       {texts({"Red\rBlue"}), true, std::nullopt},
       "rules.severalLineBreak",
       "'Red\rBlue' runs onto another line, and a list that can hold several values keeps one value on each line",
       {{"value", "Red\rBlue"}}},
      {"a list kept in a table is checked against its table",
       field_type::Text{},
       {{}, true, ListFrom{"t_items", "name"}},
       "",
       "",
       {}},
      {"a single-value list is not checked here",
       field_type::Integer{},
       {texts({"", "a\nb"}), false, std::nullopt},
       "",
       "",
       {}},
  };
  for (const auto& c : cases) {
    auto checked = check_rule(Rule{c.list}, field_of(c.type));
    if (*c.key == '\0') {
      EXPECT_TRUE(checked) << c.what;
      continue;
    }
    ASSERT_FALSE(checked) << c.what;
    const auto* said = checked.error().as<errors::Said>();
    ASSERT_NE(said, nullptr) << c.what;
    EXPECT_EQ(said->said.key, c.key) << c.what;
    EXPECT_EQ(said->said.params, c.params) << c.what;
    EXPECT_EQ(checked.error().text(), c.text) << c.what;
  }
}

}  // namespace rule_words_test
}  // namespace velk::core::schema
