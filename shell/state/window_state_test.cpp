// The closing handshake, the function-key rules and the dialog texts.
#include <gtest/gtest.h>

#include "shell/state/closing_states.hpp"
#include "shell/state/shell_words.hpp"
#include "shell/state/taken_keys.hpp"
#include "shell/calls/reply_testing.hpp"

namespace velk::shell {
namespace window_state_test {

TEST(ClosingStates, FollowsTheHandshake) {
  ClosingStates closing;
  // Nothing unsaved: the page asks, then closes.
  EXPECT_EQ(closing.close_requested("main"), CloseStep::run_script);
  EXPECT_EQ(closing.state("main"), CloseState::script_sent);
  closing.asking("main");
  EXPECT_EQ(closing.state("main"), CloseState::asking);
  // A close request while the page's questions are on screen changes nothing.
  EXPECT_EQ(closing.close_requested("main"), CloseStep::hold);
  EXPECT_EQ(closing.close_requested("main"), CloseStep::hold);
  // Stay, then close again: the handshake starts from idle.
  closing.cancelled("main");
  EXPECT_EQ(closing.state("main"), CloseState::idle);
  EXPECT_EQ(closing.close_requested("main"), CloseStep::run_script);
  // A second request before the page answered closes the window.
  EXPECT_EQ(closing.close_requested("main"), CloseStep::go_ahead);
  closing.forget("main");
  EXPECT_EQ(closing.state("main"), CloseState::idle);
}

TEST(ClosingStates, KeepsWindowsApart) {
  ClosingStates closing;
  EXPECT_EQ(closing.close_requested("main"), CloseStep::run_script);
  EXPECT_EQ(closing.close_requested("window-2"), CloseStep::run_script);
  closing.asking("window-2");
  EXPECT_EQ(closing.close_requested("main"), CloseStep::go_ahead);
  EXPECT_EQ(closing.close_requested("window-2"), CloseStep::hold);
  // close_asking and close_cancelled act from any state, even with no close under way.
  closing.asking("window-3");
  EXPECT_EQ(closing.close_requested("window-3"), CloseStep::hold);
}

TEST(FunctionKeys, KeepsOnlyAcceptedNames) {
  using V = std::vector<std::string>;
  EXPECT_EQ(accepted_function_keys(V{"F1", "F11", "F12", "F13", "f5", "F0", "Enter"}), (V{"F1", "F12"}));
  EXPECT_EQ(accepted_function_keys(V{}), V{});
  EXPECT_EQ(accepted_function_keys(V{"F+5", "F05", "F5", "F5", "F", "F+", "F-1", "F 5", "F256", "F5x", "F011"}),
            (V{"F+5", "F05", "F5", "F5", "F011"}));
  EXPECT_EQ(function_key_name(5), "F5");
  EXPECT_EQ(function_key_name(12), "F12");
  EXPECT_EQ(function_key_name(13), std::nullopt);
  EXPECT_EQ(browser_key_action("F5"), BrowserKeyAction::reload);
  EXPECT_EQ(browser_key_action("F1"), BrowserKeyAction::none);
}

TEST(FunctionKeys, ReplacesDropsAndForgetsPerWindow) {
  TakenKeys keys;
  keys.take("main", {"F5", "F1"});
  EXPECT_TRUE(keys.is_taken("main", "F5"));
  EXPECT_FALSE(keys.is_taken("window-2", "F5"));
  keys.take("main", {"F2"});
  EXPECT_FALSE(keys.is_taken("main", "F5"));
  EXPECT_TRUE(keys.is_taken("main", "F2"));
  // A page load drops the list; the handler mark stays.
  EXPECT_TRUE(keys.mark_hooked("main"));
  keys.drop_taken("main");
  EXPECT_FALSE(keys.is_taken("main", "F2"));
  EXPECT_FALSE(keys.mark_hooked("main"));
  // A destroyed window loses both, so a later window of that label is hooked afresh.
  keys.take("main", {"F3"});
  keys.forget("main");
  EXPECT_FALSE(keys.is_taken("main", "F3"));
  EXPECT_TRUE(keys.mark_hooked("main"));
}

using testing::Arg;

// The page's record as the parsed value the bridge hands on.
core::json::Content parsed(const Arg& said) { return testing::settled(said).content(); }

// The record without one member, or with one member changed.
Arg without(const Arg& record, std::string_view key) {
  core::json::Content changed = record.content();
  auto& members = std::get<core::json::Content::Map>(changed.node);
  std::erase_if(members, [&](const core::json::ContentMember& m) { return m.first == key; });
  return Arg(std::move(changed));
}
Arg with(const Arg& record, std::string_view key, const Arg& value) {
  core::json::Content changed = record.content();
  for (auto& m : std::get<core::json::Content::Map>(changed.node)) {
    if (m.first == key) m.second = value.content();
  }
  return Arg(std::move(changed));
}

TEST(ShellWords, ReadsThePagesRecord) {
  const Arg said = {{"dataFiles", "Datendateien"},
                    {"allFiles", "Alle Dateien"},
                    {"csvFiles", "CSV"},
                    {"templateFiles", "Vorlage"},
                    {"databaseFiles", "Velkora-Dateien"},
                    {"importTitle", "Import"},
                    {"importQuestion", "Aus dieser Datei importieren?\n\n{path}"},
                    {"import", "Importieren"},
                    {"cancel", "Abbrechen"}};
  auto words = read_shell_words(parsed(said));
  ASSERT_TRUE(words.has_value()) << words.error();
  EXPECT_EQ(words->data_files, "Datendateien");
  // The three optional members fall back to the built-in texts.
  EXPECT_EQ(words->web_pages, "Web pages");
  EXPECT_EQ(words->text_files, "Text files");
  EXPECT_EQ(words->import_folder_question, "Import the Approach files in this folder?\n\n{path}");

  EXPECT_EQ(read_shell_words(parsed(without(said, "dataFiles"))).error(), "missing field `dataFiles`");
  EXPECT_EQ(read_shell_words(parsed(with(said, "cancel", 3))).error(), "invalid type: integer `3`, expected a string");
  EXPECT_EQ(read_shell_words(parsed(Arg("words"))).error(),
            "invalid type: string \"words\", expected struct ShellWords");
}

TEST(ShellWords, StartsInEnglishAndTakesTheLastPagesWords) {
  Words words;
  EXPECT_EQ(words.snapshot(), ShellWords{});
  EXPECT_EQ(words.snapshot().import_question, "Import from this file?\n\n{path}");
  ShellWords german = ShellWords{};
  german.cancel = "Abbrechen";
  words.replace(german);
  EXPECT_EQ(words.snapshot().cancel, "Abbrechen");
}

}  // namespace window_state_test
}  // namespace velk::shell
