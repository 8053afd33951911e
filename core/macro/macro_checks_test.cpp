// The walks over a table's macros: keys, chains, runs over found records and leaving steps, with
// chains far deeper than any stack would hold when walked by recursion.
#include "core/macro/macro_checks.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::macro {
namespace macro_checks_test {

Step runs(std::string name) { return step::RunMacro{std::move(name)}; }

std::string key_of(const velk::Expected<void, CoreError>& result) {
  if (result) return "";
  const auto* s = result.error().as<errors::Said>();
  return s ? s->said.key : "(no said)";
}

TEST(MacroKey, OfferedKeysAndTheFirstHolder) {
  const std::vector<Macro> others{
      {"A", {}, std::string("F10")}, {"B", {}, std::string("F2")}, {"C", {}, std::string("F2")}};
  EXPECT_EQ(key_of(check_macro_key("M", std::nullopt, "T", others)), "");
  EXPECT_EQ(key_of(check_macro_key("M", std::string("F1"), "T", others)), "");
  EXPECT_EQ(key_of(check_macro_key("M", std::string("F12"), "T", others)), "");
  for (const std::string key : {"F11", "F13", "f5", "F0"}) {
    const auto refused = check_macro_key("M", key, "T", others);
    EXPECT_EQ(key_of(refused), "design.macroKeyNotOffered") << key;
  }
  const auto taken = check_macro_key("M", std::string("F2"), "T", others);
  EXPECT_EQ(taken.error().text(),
            "'B' already runs on F2 in 'T'. Choose another key for 'M', or take F2 off 'B' first.");
}

TEST(MacroChain, FindsTheCircleWhereItStarts) {
  const TableMacros map{
      {"S", {runs("A")}},   {"A", {runs("B")}},   {"B", {runs("A")}}, {"D1", {runs("D2"), runs("D3")}},
      {"D2", {runs("D4")}}, {"D3", {runs("D4")}}, {"D4", {}}};
  EXPECT_EQ(check_macro_chain("S", map), (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_FALSE(check_macro_chain("D1", map));  // a diamond is no circle
  EXPECT_FALSE(check_macro_chain("Missing", map));
  const std::vector<std::string> chain{"A", "B", "C", "A"};
  EXPECT_EQ(macro_chain_refusal(chain).text(), "'A' runs 'B', which runs 'C', which runs 'A', so it would never stop");
}

// 100,000 macros each running the next, walked to the end and back round.
TEST(MacroChain, DeepChainsNeedNoStack) {
  TableMacros map;
  const int n = 100000;
  for (int i = 0; i < n; ++i)
    map.emplace("m" + std::to_string(i), std::vector<Step>{runs("m" + std::to_string(i + 1))});
  EXPECT_FALSE(check_macro_chain("m0", map));
  map["m" + std::to_string(n - 1)] = {runs("m0")};
  const auto chain = check_macro_chain("m0", map);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->size(), static_cast<std::size_t>(n + 1));
  map["loop"] = {step::ForEachRecord{"m0"}};
  map["m" + std::to_string(n - 1)] = {step::ShowAll{}};
  const std::vector<StepList> lists{{"loop", map["loop"]}};
  EXPECT_EQ(key_of(check_loops(lists, map)), "design.loopFinds");
}

TEST(LeavingLast, OnlyTheLastStepMayLeave) {
  const TableMacros map{{"Away", {step::FindAgain{}}}, {"Related", {step::ShowRelated{"r", std::nullopt}}}};
  const std::vector<Step> related_then{step::ShowRelated{"r", std::nullopt}, step::SaveRecord{}};
  const std::vector<Step> via_related{runs("Related"), step::SaveRecord{}};
  const std::vector<Step> wrapped{step::OnlyIf{"1 = 1", Boxed<Step>(step::FindAgain{})}, step::SaveRecord{}};
  const std::vector<Step> last{step::SaveRecord{}, runs("Away")};
  EXPECT_EQ(key_of(check_leaving_last(std::vector<StepList>{{"b", related_then}}, map)), "design.relatedNotLast");
  EXPECT_EQ(key_of(check_leaving_last(std::vector<StepList>{{"b", via_related}}, map)), "design.relatedNotLastVia");
  EXPECT_EQ(key_of(check_leaving_last(std::vector<StepList>{{"b", wrapped}}, map)), "");
  EXPECT_EQ(key_of(check_leaving_last(std::vector<StepList>{{"b", last}}, map)), "");
}

// Steps carried inside steps are read only within the reader's nesting budget.
TEST(DeepSteps, ReadWithinTheBudget) {
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"step":"only_if","when":"x","variable_step":)";
    text += R"({"step":"save_record"})";
    for (int i = 0; i < depth; ++i) text += "}";
    return text;
  };
  EXPECT_TRUE(json::from_text<Step>(nested(126)));
  EXPECT_FALSE(json::from_text<Step>(nested(127)));
  EXPECT_FALSE(json::from_text<Step>(nested(100000)));
}

}  // namespace macro_checks_test
}  // namespace velk::core::macro
