// Compare forms of values, keys of rows and records, and whether a cell changes a record.
#include "import/update/match_keys.hpp"

#include <gtest/gtest.h>

#include "core/value/convert/value_text.hpp"

namespace velk::import {
namespace match_keys_test {

using core::value::Value;
namespace ft = core::value::field_type;

core::schema::FieldDef field(std::string ident, core::value::FieldType type = ft::Text{}) {
  core::schema::FieldDef f;
  f.ident = std::move(ident);
  f.display_name = f.ident;
  f.field_type = std::move(type);
  return f;
}

TEST(CanonicalDecimal, WritesEachAmountOneWay) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"007.50", "7.5"}, {"+12.", "12"},    {".25", "0.25"}, {"-.5", "-0.5"}, {"1.000", "1"}, {"-0", "0"},
      {"-0.00", "0"},    {"-0.50", "-0.5"}, {" 42 ", "42"},  {"", "0"},       {"abc", "0"},
  };
  for (const auto& [text, canonical] : cases) EXPECT_EQ(canonical_decimal(text), canonical) << text;
}

TEST(MatchKeyPart, MatchesAsTheFieldComparesValues) {
  const auto text = field("name");
  const auto number = field("n", ft::Number{});
  core::schema::FieldDef colours = field("colours");
  colours.rules.push_back(core::schema::OneOf{{}, true, std::nullopt});
  struct Case {
    Value file;
    Value record;
    const core::schema::FieldDef* field;
    bool same;
  };
  const std::vector<Case> cases = {
      {Value::text("  Smith "), Value::text("Smith"), &text, true},
      {Value::text("SMITH"), Value::text("Smith"), &text, false},
      {Value::integer(5), Value::integer(5), &text, true},
      {Value::decimal("5"), Value::decimal("5.00"), &text, true},
      {Value::integer(5), Value::decimal("5.000"), &text, true},
      {Value::decimal("0"), Value::decimal("-0.0"), &text, true},
      {Value::text("5"), Value::integer(5), &text, false},
      {Value::number(-0.0), Value::number(0.0), &number, true},
      {Value::number(1.5), Value::number(1.25), &number, false},
      {Value::text("blue\nred\nblue"), Value::text("red\nblue"), &colours, true},
      {Value::text("blue\nred"), Value::text("red\nblue"), &text, false},
      {Value::boolean(true), Value::boolean(true), &text, true},
  };
  for (const auto& c : cases) {
    const auto a = match_key_part(c.file, *c.field);
    const auto b = match_key_part(c.record, *c.field);
    ASSERT_TRUE(a && b) << core::value::value_text(c.file);
    EXPECT_EQ(*a == *b, c.same) << core::value::value_text(c.file) << " against " << core::value::value_text(c.record);
  }
  for (const auto& empty : {Value::null(), Value::text(""), Value::text(" \t\u3000")})
    EXPECT_FALSE(match_key_part(empty, text));
}

TEST(MatchKey, NeedsAPartForEveryFieldMatchedOn) {
  const std::vector<core::schema::FieldDef> fields = {field("code"), field("name")};
  const std::vector<Value> row = {Value::text("A1"), Value::text(" ")};
  EXPECT_FALSE(match_key(row, {0, 1}, fields));
  EXPECT_FALSE(match_key(row, {0, 2}, fields));
  const auto key = match_key({Value::text("A1"), Value::text("Ann")}, {0, 1}, fields);
  ASSERT_TRUE(key);
  EXPECT_EQ(MatchKeyHash{}(*key), MatchKeyHash{}(*match_key({Value::text("A1 "), Value::text("Ann")}, {0, 1}, fields)));
}

TEST(CellChanges, EmptyCellsClearOnlyWhenAskedAndNeverWhenUnreadable) {
  SourceRows rows;
  rows.rows = {{Value::text("Smith "), Value::null()}, {Value::text("Smith"), Value::null()}};
  rows.emptied_cells = {{1, 1}};
  const UpdateCell name{field("name"), 0, true, 0};
  const UpdateCell city{field("city"), 1, true, 1};
  const core::data::Row holds{1, 1, {Value::text("Smith"), Value::text("Oslo")}, {}};
  const core::data::Row empty{2, 1, {Value::text("Smith"), Value::null()}, {}};
  EXPECT_TRUE(cell_changes(rows, 0, holds, name, false));  // a trailing space is a change
  EXPECT_FALSE(cell_changes(rows, 1, holds, name, false));
  EXPECT_FALSE(cell_changes(rows, 0, holds, city, false));
  EXPECT_TRUE(cell_changes(rows, 0, holds, city, true));
  EXPECT_FALSE(cell_changes(rows, 0, empty, city, true));
  EXPECT_FALSE(cell_changes(rows, 1, holds, city, true));
  const UpdateCell unseen{field("city"), 1, false, 0};
  EXPECT_FALSE(cell_changes(rows, 0, holds, unseen, true));
}

}  // namespace match_keys_test
}  // namespace velk::import
