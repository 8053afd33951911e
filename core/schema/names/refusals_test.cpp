// The refusal that names the tests reading a field: its wording for one and for several, and its list.
#include "core/schema/names/refusals.hpp"

#include <gtest/gtest.h>

namespace velk::core::schema {
namespace refusals_test {

std::string param(const Said& said, const std::string& name) {
  auto it = said.params.find(name);
  return it == said.params.end() ? std::string("(none)") : it->second;
}

TEST(ReadByTestRefusal, NamesEachPlaceAndSaysTestOrTests) {
  struct Case {
    const char* what;
    std::vector<TestUse> tests;
    std::string text;
    std::string count;
  };
  const std::string text = "'Pay' is read by the {test} in {uses} on 'People' — change the {test} first";
  const std::vector<Case> cases = {
      {"one macro",
       {{std::nullopt, "Gate"}},
       "'Pay' is read by the test in the macro 'Gate' on 'People' — change the test first",
       "1"},
      {"a button and a macro",
       {{"Main", "Check"}, {std::nullopt, "Gate"}},
       "'Pay' is read by the tests in the button 'Check' on the form 'Main', the macro 'Gate' on 'People' — change "
       "the tests first",
       "2"},
      {"a label holding a mark keeps it",
       {{"Main", "{test} {uses}"}},
       "'Pay' is read by the test in the button '{test} {uses}' on the form 'Main' on 'People' — change the test first",
       "1"},
  };
  for (const Case& c : cases) {
    const auto [made, message] = read_by_test_refusal(text, said("drop.readByTest", {{"field", "Pay"}}), c.tests);
    EXPECT_EQ(made, c.text) << c.what;
    EXPECT_EQ(message.key, "drop.readByTest") << c.what;
    EXPECT_EQ(param(message, "count"), c.count) << c.what;
    EXPECT_EQ(param(message, "field"), "Pay") << c.what;
  }
  const auto [made, message] = read_by_test_refusal(text, said("drop.readByTest"), {{"Main", "Check"}});
  EXPECT_EQ(param(message, "uses.1Key"), "drop.testOnButton");
  EXPECT_EQ(param(message, "uses.1.form"), "Main");
  EXPECT_EQ(param(message, "uses.1.label"), "Check");
}

}  // namespace refusals_test
}  // namespace velk::core::schema
