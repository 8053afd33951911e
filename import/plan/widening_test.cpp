// Which fields a file's values need widened, and to what.
#include "import/plan/widening.hpp"

#include <gtest/gtest.h>

#include "core/schema/fields/type_words.hpp"

namespace velk::import {
namespace widening_test {

using core::value::Value;
namespace ft = core::value::field_type;

TEST(DecimalTextPlaces, CountsOneToNineDigitsAfterThePoint) {
  const std::vector<std::pair<std::string, std::optional<std::uint8_t>>> cases = {
      {"12.5", 1},
      {" -0.25 ", 2},
      {"+.5", 1},
      {"1.123456789", 9},
      {"1.1234567891", std::nullopt},
      {"12", std::nullopt},
      {"12.", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1e5", std::nullopt},
      {"1.5x", std::nullopt},
      {"١.٥", std::nullopt},
  };
  for (const auto& [text, places] : cases) EXPECT_EQ(decimal_text_places(text), places) << text;
}

struct Column {
  core::value::FieldType type;
  std::vector<std::optional<std::string>> cells;
};

std::vector<Widening> widenings_of(const std::vector<Column>& columns, bool aimed = true) {
  TablePlan plan;
  SourceRows texts;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    core::schema::FieldDef f;
    f.ident = "f" + std::to_string(c);
    f.display_name = "Field " + std::to_string(c);
    f.field_type = columns[c].type;
    plan.table.fields.push_back(f);
    plan.types.push_back(columns[c].type);
    plan.targets.push_back(aimed ? std::optional<std::string>(f.ident) : std::nullopt);
    for (std::size_t r = 0; r < columns[c].cells.size(); ++r) {
      if (texts.rows.size() <= r) texts.rows.resize(r + 1, std::vector<Value>(columns.size()));
      if (columns[c].cells[r]) texts.rows[r][c] = Value::text(*columns[c].cells[r]);
    }
  }
  return widenings_for_file(plan, texts);
}

TEST(WideningsForFile, WidensToWhatTheLongestOrMostExactValueNeeds) {
  struct Case {
    std::string name;
    Column column;
    std::optional<core::value::FieldType> to;
    std::uint64_t saves;
  };
  const std::vector<Case> cases = {
      {"21 of 20 characters", {ft::Text{20}, {std::string(21, 'x'), "short"}}, ft::Text{32}, 1},
      {"512 stays 512", {ft::Text{20}, {std::string(512, 'y')}}, ft::Text{512}, 1},
      {"counted in characters", {ft::Text{4}, {"åäöü", "ÅÄÖÜé"}}, ft::Text{8}, 1},
      {"past 4,096 a memo", {ft::Text{20}, {std::string(5000, 'z')}}, ft::Memo{}, 1},
      {"text without a limit", {ft::Text{}, {std::string(5000, 'z')}}, std::nullopt, 0},
      {"integer with a fraction", {ft::Integer{}, {"12", "12.5", "abc", std::nullopt}}, ft::Decimal{2, {}}, 1},
      {"integer with many places", {ft::Integer{}, {"1.2345"}}, ft::Decimal{4, {}}, 1},
      {"one past the 64-bit range", {ft::Integer{}, {"9223372036854775808"}}, std::nullopt, 0},
      {"ten places do not count", {ft::Decimal{2, {}}, {"0.1234567891"}}, std::nullopt, 0},
      {"currency dropped", {ft::Decimal{2, core::value::Currency{}}, {"1.2345", "1.5"}}, ft::Decimal{4, {}}, 1},
      {"a boolean never", {ft::Boolean{}, {"maybe"}}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const auto found = widenings_of({c.column});
    if (!c.to) {
      EXPECT_TRUE(found.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(found[0].to, *c.to) << c.name;
    EXPECT_EQ(found[0].saves, c.saves) << c.name;
    EXPECT_EQ(found[0].said.key, "import.widen") << c.name;
  }
  EXPECT_TRUE(widenings_of({{ft::Text{2}, {"long"}}}, false).empty());
}

TEST(WideningsForFile, NamesTheFieldAndWhatItWillHold) {
  const auto found = widenings_of({{ft::Integer{}, {"1.5", "2.25"}}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].message, "'Field 0' will be widened to hold " + core::schema::type_plural(ft::Decimal{2, {}}) +
                                  ", so that 2 values fit.");
  EXPECT_EQ(found[0].said.params.at("holdsKey"), "holds.decimal");
}

TEST(ApplyWidenings, GivesColumnsAndFieldsTheWiderType) {
  TablePlan plan;
  core::schema::FieldDef f;
  f.ident = "f_qty";
  f.field_type = ft::Integer{};
  plan.table.fields = {f};
  plan.types = {ft::Integer{}, ft::Memo{}};
  plan.targets = {"f_qty", std::nullopt};
  const Widening w{"f_qty", "Qty", ft::Integer{}, ft::Decimal{2, {}}, 1, "", {}};
  const TablePlan wider = apply_widenings(plan, {w});
  const core::value::FieldType decimal = ft::Decimal{2, {}};
  EXPECT_EQ(wider.types[0], decimal);
  EXPECT_EQ(wider.types[1], core::value::FieldType{ft::Memo{}});
  EXPECT_EQ(wider.table.fields[0].field_type, decimal);
  EXPECT_EQ(plan.types[0], core::value::FieldType{ft::Integer{}});
}

}  // namespace widening_test
}  // namespace velk::import
