// The items naming a variable's users: buttons, then macros, then saved finds.
#include "core/variable/variable_usage_items.hpp"

#include <gtest/gtest.h>

namespace velk::core::variable {
namespace variable_usage_items_test {

std::vector<std::string> texts(const std::vector<SaidItem>& items) {
  std::vector<std::string> out;
  for (const SaidItem& i : items) out.push_back(i.text);
  return out;
}

TEST(VariableUsageItems, FormsThatOnlyShowItGiveNoItem) {
  EXPECT_TRUE(variable_usage_items(VariableUsage{{"Clients", "Orders"}, {}, {}, {}}).empty());
}

TEST(VariableUsageItems, ButtonsThenMacrosThenFinds) {
  const VariableUsage usage{{"Clients"}, {{"Clients", "Go"}}, {"M1", "M2"}, {"Open ones"}};
  const std::vector<SaidItem> items = variable_usage_items(usage);
  EXPECT_EQ(texts(items), (std::vector<std::string>{"the button 'Go' on the form 'Clients'", "the macro 'M1'",
                                                    "the macro 'M2'", "the saved find 'Open ones'"}));
  EXPECT_EQ(items[0].message, said("variable.usedByButton", {{"label", "Go"}, {"form", "Clients"}}));
  EXPECT_EQ(items[2].message, said("variable.usedByMacro", {{"name", "M2"}}));
  EXPECT_EQ(items[3].message, said("variable.usedByFind", {{"name", "Open ones"}}));
}

TEST(VariableUsageItems, SameLabelOnTwoFormsAndApostrophesKept) {
  const VariableUsage usage{{}, {{"A", "Bob's"}, {"B", "Bob's"}}, {}, {}};
  EXPECT_EQ(texts(variable_usage_items(usage)),
            (std::vector<std::string>{"the button 'Bob's' on the form 'A'", "the button 'Bob's' on the form 'B'"}));
}

}  // namespace variable_usage_items_test
}  // namespace velk::core::variable
