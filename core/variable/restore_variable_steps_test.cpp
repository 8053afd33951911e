// Variable steps that an older desk sent back bare are put back from the stored design.
#include "core/variable/restore_variable_steps.hpp"

#include <gtest/gtest.h>

namespace velk::core::variable {
namespace restore_variable_steps_test {

Step wrapper(std::string note, Step inner) { return step::OnlyIf{std::move(note), std::move(inner)}; }
Step bare(std::string note) { return step::OnlyIf{std::move(note), {}}; }
const Step kSet = step::SetField{"_var_total", "1"};
const Step kWrapped = wrapper("\"note A\" = \"\"", kSet);

Macro macro(std::vector<Step> steps) { return Macro{"Monthly", std::move(steps), std::nullopt}; }

item::Button button(std::string label, std::vector<Step> steps) {
  return item::Button{std::move(label), Rect{}, std::move(steps)};
}

TEST(RestoreVariableSteps, StoredMacroWithoutWrappersChangesNothing) {
  Macro stored = macro({step::ShowAll{}, bare("\"x\" = \"\"")});
  Macro arrived = macro({bare("\"x\" = \"\""), step::SaveRecord{}});
  const Macro before = arrived;
  EXPECT_EQ(restore_macro_variable_steps(stored, arrived), std::nullopt);
  EXPECT_EQ(arrived, before);
}

TEST(RestoreVariableSteps, MovedBareStepIsReplacedInPlace) {
  Macro stored = macro({kWrapped, step::ShowAll{}});
  Macro arrived = macro({step::ShowAll{}, step::SaveRecord{}, bare("\"note A\" = \"\"")});
  EXPECT_EQ(restore_macro_variable_steps(stored, arrived), std::nullopt);
  EXPECT_EQ(arrived.steps[2], kWrapped);
  EXPECT_EQ(arrived.steps[0], Step(step::ShowAll{}));
}

TEST(RestoreVariableSteps, LostOrEditedWrapperNamesTheMacro) {
  Macro stored = macro({kWrapped});
  Macro deleted = macro({step::ShowAll{}});
  EXPECT_EQ(restore_macro_variable_steps(stored, deleted), "Monthly");

  Macro edited = macro({bare("\"note B\" = \"\"")});
  EXPECT_EQ(restore_macro_variable_steps(stored, edited), "Monthly");
  EXPECT_EQ(edited.steps[0], bare("\"note B\" = \"\""));  // left as sent
}

TEST(RestoreVariableSteps, CountsPerNote) {
  // Two stored with the same note, one back: the group is short by one.
  Macro stored = macro({kWrapped, kWrapped});
  Macro one = macro({bare("\"note A\" = \"\"")});
  EXPECT_EQ(restore_macro_variable_steps(stored, one), "Monthly");
  EXPECT_EQ(one.steps[0], kWrapped);

  // One stored, three back: all restored, nothing lost.
  Macro single = macro({kWrapped});
  Macro three = macro({bare("\"note A\" = \"\""), bare("\"note A\" = \"\""), bare("\"note A\" = \"\"")});
  EXPECT_EQ(restore_macro_variable_steps(single, three), std::nullopt);
  for (const Step& s : three.steps) EXPECT_EQ(s, kWrapped);
}

TEST(RestoreVariableSteps, WrappersThatArriveWholeAreNotCounted) {
  Macro stored = macro({kWrapped});
  Macro arrived = macro({kWrapped});
  EXPECT_EQ(restore_macro_variable_steps(stored, arrived), "Monthly");
}

TEST(RestoreVariableSteps, FormStepsMatchAcrossButtons) {
  Form stored{"Card", 96, {button("Ship", {kWrapped}), button("Bill", {step::ShowAll{}})}, {}, {}};
  Form moved{"Card", 96, {button("Ship", {}), button("Bill", {bare("\"note A\" = \"\"")})}, {}, {}};
  EXPECT_EQ(restore_form_variable_steps(stored, moved), std::nullopt);
  EXPECT_EQ(std::get<item::Button>(moved.items[1]).steps[0], kWrapped);

  Form both{"Card", 96, {button("Ship", {kWrapped}), button("Bill", {kWrapped})}, {}, {}};
  Form one_back{"Card", 96, {button("Ship", {}), button("Bill", {bare("\"note A\" = \"\"")})}, {}, {}};
  EXPECT_EQ(restore_form_variable_steps(both, one_back), "Ship");
}

}  // namespace restore_variable_steps_test
}  // namespace velk::core::variable
