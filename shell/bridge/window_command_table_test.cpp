// The command table and the reading of each call's arguments.
#include "shell/calls/call_arguments.hpp"
#include "shell/bridge/window_command_table.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velk::shell {
namespace command_table_test {

// Every row: a name of its own in snake case, short enough to show whole in a refusal, and a handler.
TEST(CommandTable, ListsEachCommandOnceWithItsHandler) {
  const auto table = command_table();
  EXPECT_FALSE(table.empty());
  std::set<std::string_view> names;
  for (const WindowCommand& listed : table) {
    EXPECT_TRUE(names.insert(listed.name).second) << listed.name;
    EXPECT_FALSE(listed.name.empty());
    EXPECT_LE(listed.name.size(), 64u) << listed.name;
    for (char c : listed.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << listed.name;
    EXPECT_NE(listed.handler, nullptr) << listed.name;
    EXPECT_EQ(find_command(listed.name), &listed) << listed.name;
  }
}

TEST(CommandTable, MatchesNamesExactly) {
  EXPECT_NE(find_command("execute"), nullptr);
  EXPECT_EQ(find_command("Execute"), nullptr);
  EXPECT_EQ(find_command(" execute"), nullptr);
  EXPECT_EQ(find_command("execute "), nullptr);
  EXPECT_EQ(find_command(""), nullptr);
  EXPECT_EQ(unknown_command_text("Execute"), "there is no command named \"Execute\"");
  EXPECT_EQ(unknown_command_text(std::string(100, 'x')), "there is no command named \"" + std::string(64, 'x') + "…\"");
}

TEST(CommandTable, SendsParametersUnderCamelCaseKeys) {
  EXPECT_EQ(camel_case_key("create_as"), "createAs");
  EXPECT_EQ(camel_case_key("display_name"), "displayName");
  EXPECT_EQ(camel_case_key("path"), "path");
  for (const WindowCommand& listed : command_table()) {
    for (const WindowParameter& arg : listed.args) {
      EXPECT_EQ(camel_case_key(arg.parameter).find('_'), std::string::npos) << listed.name;
    }
  }
}

core::json::Content args(std::string_view text) { return core::json::parsed_value_from_text(text).value(); }

TEST(CallArguments, ReadsRequiredAndOptionalArguments) {
  const WindowCommand& open = *find_command("open_database");
  auto read = read_call_args(open, args(R"({"path":"/a/b.vlk","createAs":null,"extra":1})"));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->text("path"), "/a/b.vlk");
  EXPECT_EQ(read->optional_text("create_as"), std::nullopt);

  auto named = read_call_args(open, args(R"({"path":"x","createAs":"Books"})"));
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->optional_text("create_as"), "Books");

  auto missing_optional = read_call_args(open, args(R"({"path":"x"})"));
  EXPECT_TRUE(missing_optional.has_value());

  const WindowCommand& none = *find_command("toggle_full_screen");
  EXPECT_TRUE(read_call_args(none, args("null")).has_value());
  EXPECT_TRUE(read_call_args(none, args("{}")).has_value());
}

TEST(CallArguments, RefusesMissingAndMistypedArguments) {
  struct Case {
    std::string_view command, arguments, error;
  };
  const Case cases[] = {
      {"open_database", R"({"createAs":null})", "the command open_database needs the argument path"},
      {"create_database", R"({"path":"x","display_name":"D"})",
       "the command create_database needs the argument displayName"},
      {"open_database", R"({"path":7})", "the command open_database was given an argument path that is not text"},
      {"set_zoom", R"({"factor":"2"})", "the command set_zoom was given an argument factor that is not a number"},
      {"take_function_keys", R"({"keys":["F1",5]})",
       "the command take_function_keys was given an argument keys that is not a list of texts"},
      {"message_folder_part", R"({"table":"t","folder":"f","names":[],"file":1})",
       "the command message_folder_part was given an argument file that is not true or false"},
      {"open_original", R"({"table":"t","id":1.5})",
       "the command open_original was given an argument id that is not a whole number"},
      {"open_original", R"({"table":"t","id":18446744073709551615})",
       "the command open_original was given an argument id that is not a whole number"},
      {"execute", R"({"comand":{}})",
       "invalid args `command` for command `execute`: command execute missing required key command"},
      {"execute", R"([1])", "the command execute was called with arguments that are not a JSON object"},
      {"set_window_title", R"({"title":null})", "the command set_window_title needs the argument title"},
  };
  for (const Case& c : cases) {
    auto read = read_call_args(*find_command(c.command), args(c.arguments));
    ASSERT_FALSE(read.has_value()) << c.command << " " << c.arguments;
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(CallArguments, TakesWholeDoublesAsWholeNumbers) {
  auto read = read_call_args(*find_command("open_original"), args(R"({"table":"t","id":42.0})"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->integer("id"), 42);
  auto width = read_call_args(*find_command("set_window_min_width"), args(R"({"width":720})"));
  ASSERT_TRUE(width.has_value());
  EXPECT_EQ(width->number("width"), 720.0);
}

}  // namespace command_table_test
}  // namespace velk::shell
