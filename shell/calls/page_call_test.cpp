// The envelope of a page's call read without a tree: its name and the text of its arguments.
#include "shell/calls/page_call.hpp"

#include <gtest/gtest.h>

namespace velk::shell {
namespace page_call_test {

TEST(PageCall, TakesTheNameAndTheArgumentsTextAsWritten) {
  struct Case {
    std::string_view text, name, args;
  };
  const Case cases[] = {
      {R"({"name":"execute","args":{"command":{"command":"ping","args":{"token":"t"}}}})", "execute",
       R"({"command":{"command":"ping","args":{"token":"t"}}})"},
      {R"( { "args" : [1, 2] , "name" : "set_zoom" } )", "set_zoom", "[1, 2]"},
      {R"({"name":"toggle_full_screen"})", "toggle_full_screen", "{}"},
      {R"({"name":"a","name":"b","args":1,"args":{"x":"y"},"other":[{}]})", "b", R"({"x":"y"})"},
      {R"({"name":"caf\u00e9"})", "café", "{}"},
  };
  for (const Case& c : cases) {
    auto call = read_page_call(c.text);
    ASSERT_TRUE(call.has_value()) << c.text;
    EXPECT_EQ(call->name, c.name) << c.text;
    EXPECT_EQ(call->args, c.args) << c.text;
  }
}

TEST(PageCall, RefusesWhatIsNotACallDocument) {
  for (std::string_view text :
       {"", "[]", R"("execute")", R"({"args":{}})", R"({"name":7})", R"({"name":"a","name":null})",
        R"({"name":"a","args":{})", R"({"name":"a"} x)", R"({"name":"a",})", R"({"name":"a","args":{"x":tru}})"}) {
    EXPECT_FALSE(read_page_call(text).has_value()) << text;
  }
}

}  // namespace page_call_test
}  // namespace velk::shell
