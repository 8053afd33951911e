// The walks through chains of macros and the items of a macro loop.
#include "core/macro/macro_chain.hpp"

#include <gtest/gtest.h>

namespace velk::core::macro {
namespace macro_chain_test {

using Names = std::vector<std::string>;
using Steps = std::vector<Step>;

Step run(std::string name) { return step::RunMacro{std::move(name)}; }
Step show(std::string form) { return step::ShowForm{std::move(form), {}}; }
Step guarded(Step inner) { return step::OnlyIf{"[x] > 1", Boxed<Step>(std::move(inner))}; }

TEST(MacrosRunByStep, NamesInOrder) {
  struct Case {
    Step step;
    Names names;
  };
  const Case cases[] = {
      {run("M"), {"M"}},
      {step::ForEachRecord{"E"}, {"E"}},
      {step::RunMacroIf{"[x]", "T", "O"}, {"T", "O"}},
      {step::RunMacroIf{"[x]", "T", std::nullopt}, {"T"}},
      {guarded(guarded(run("Deep"))), {"Deep"}},  // only_if looked through however deep
      {step::OnlyIf{"[x]", {}}, {}},
      {show("F"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(macros_run_by_step(c.step), c.names) << c.step.name();
}

TEST(StepsCallMacro, DirectCallsOnlyWithExactNames) {
  const std::vector<Step> steps{show("F"), step::RunMacroIf{"[x]", "A", "B"}};
  EXPECT_TRUE(steps_call_macro(steps, "B"));
  EXPECT_FALSE(steps_call_macro(steps, "b"));
  EXPECT_FALSE(steps_call_macro({}, "A"));
}

TEST(StepsShowForm, GuardedStepIsNotTestedButItsMacroIsEntered) {
  const TableMacros macros{{"M", {show("Clients")}}};
  VisitedMacros visited;
  const std::vector<Step> guarded_show{guarded(show("Clients"))};
  EXPECT_FALSE(steps_show_form(guarded_show, "Clients", macros, visited));
  visited.clear();
  const std::vector<Step> guarded_run{guarded(run("M"))};
  EXPECT_TRUE(steps_show_form(guarded_run, "Clients", macros, visited));
  visited.clear();
  const std::vector<Step> other_form{show("Orders"), step::ShowForm{std::nullopt, {}}};
  EXPECT_FALSE(steps_show_form(other_form, "Clients", macros, visited));
}

TEST(StepsShowForm, CircleEndsAfterEnteringEachOnce) {
  const TableMacros macros{{"M1", {run("M2")}}, {"M2", {run("M1")}}};
  VisitedMacros visited;
  EXPECT_FALSE(steps_show_form(Steps{run("M1")}, "F", macros, visited));
  EXPECT_EQ(visited, (VisitedMacros{"M1", "M2"}));
}

TEST(StepsShowForm, StartMacroRunningItselfIsEnteredOnce) {
  // The start macro is not in the visited set, so its own run step enters it once more.
  const TableMacros macros{{"S", {run("S"), show("F")}}};
  VisitedMacros visited;
  const auto& start = macros.at("S");
  EXPECT_TRUE(steps_show_form(start, "F", macros, visited));
  EXPECT_EQ(visited, (VisitedMacros{"S"}));
}

TEST(StepsShowForm, MissingMacroIsSkippedAndLaterStepsSearched) {
  const TableMacros macros{{"Start", {run("Gone"), run("Here")}}, {"Here", {show("F")}}};
  VisitedMacros visited;
  EXPECT_TRUE(steps_show_form(Steps{run("Start")}, "F", macros, visited));
  EXPECT_TRUE(visited.contains("Gone"));  // a missing name still counts as visited
}

TEST(StepsShowForm, NamesAreComparedExactly) {
  const TableMacros macros{{"Open", {show("F")}}};
  VisitedMacros visited;
  EXPECT_FALSE(steps_show_form(Steps{run("open")}, "F", macros, visited));
}

TEST(FirstNewRecordStep, GoToNewOrDuplicateDeepInTheChain) {
  const TableMacros macros{{"A", {run("B")}},
                           {"B", {step::GoToRecord{GoTo::next}}},
                           {"C", {step::DuplicateRecord{}}},
                           {"D", {step::GoToRecord{GoTo::new_record}}}};
  struct Case {
    Names start;
    bool found;
  };
  const Case cases[] = {{{"A"}, false}, {{"A", "C"}, true}, {{"D"}, true}, {{}, false}};
  for (const Case& c : cases) {
    VisitedMacros visited;
    EXPECT_EQ(first_new_record_step(c.start, visited, macros), c.found);
  }
}

TEST(FirstLoopStep, ForEachRecordMatchesBeforeItsMacroIsEntered) {
  const TableMacros macros{{"A", {step::ForEachRecord{"B"}}}, {"B", {}}};
  VisitedMacros visited;
  EXPECT_TRUE(first_loop_step(Names{"A"}, visited, macros));
  EXPECT_FALSE(visited.contains("B"));
}

TEST(FirstLeavingStep, DepthFirstAndThenBeforeOtherwise) {
  const TableMacros macros{{"M1", {run("M2"), step::OpenTable{"t2", {}, {}, {}}}},
                           {"M2", {step::ShowRelated{"Orders", {}}}},
                           {"T", {step::FindAgain{}}},
                           {"O", {step::ShowRelated{"Other", {}}}},
                           {"If", {step::RunMacroIf{"[x]", "T", "O"}}}};
  VisitedMacros visited;
  EXPECT_EQ(first_leaving_step(Names{"M1"}, visited, macros), std::optional<Step>(step::ShowRelated{"Orders", {}}));
  visited.clear();
  EXPECT_EQ(first_leaving_step(Names{"If"}, visited, macros), std::optional<Step>(step::FindAgain{}));
  visited.clear();
  EXPECT_EQ(first_leaving_step(Names{"M2x"}, visited, macros), std::nullopt);
}

TEST(MacroLoopItems, FirstNamedThenWhichRuns) {
  const Names after_first{"B", "C", "A"};
  const std::vector<SaidItem> items = macro_loop_items(after_first);
  ASSERT_EQ(items.size(), 3U);
  EXPECT_EQ(items[0].text, "'B'");
  EXPECT_EQ(items[0].message, said("design.macroLoopNext", {{"name", "B"}}));
  EXPECT_EQ(items[1].text, "which runs 'C'");
  EXPECT_EQ(items[2].message, said("design.macroLoopThen", {{"name", "A"}}));
  EXPECT_TRUE(macro_loop_items({}).empty());
}

}  // namespace macro_chain_test
}  // namespace velk::core::macro
