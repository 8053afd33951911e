// Calls through the command bridge: dispatch, the window's desk, execute and the window commands.
#include "shell/bridge/command_bridge.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "shell/calls/reply_testing.hpp"
#include "shell/commands/window_handlers.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/bridge/shell_at_work_testing.hpp"
#include "shell/recording_window_host_testing.hpp"

namespace velk::shell {
namespace command_bridge_test {

using testing::Arg;
using testing::ReadReply;

using Bridge = testing::ShellAtWork;

TEST_F(Bridge, RefusesUnknownCommandsByName) {
  EXPECT_EQ(call("Execute").value, "there is no command named \"Execute\"");
  EXPECT_FALSE(call("Execute").ok);
  // The shell's own operations are not commands: the page reaches them only through ours.
  EXPECT_EQ(call_text("window.set_title", R"({"title":"x"})").value, "there is no command named \"window.set_title\"");
}

TEST_F(Bridge, ExecuteNeedsTheWindowsDeskFirst) {
  // A window without a desk is refused before its arguments are even read.
  EXPECT_EQ(call_text("execute", R"({})", "window-9").value, "this window has closed");
  const std::string prefix = "invalid args `command` for command `execute`: ";
  EXPECT_EQ(call_text("execute", R"({})").value, prefix + "command execute missing required key command");
  EXPECT_EQ(call_text("execute", R"({"command":null})").value,
            prefix + "invalid type: null, expected adjacently tagged enum Command");
  EXPECT_EQ(call_text("execute", R"({"command":{"args":{}}})").value, prefix + "missing field `command`");
  EXPECT_EQ(call_text("execute", R"({"command":{"command":"ping","args":[]}})").value,
            prefix + "invalid type: sequence, expected struct variant Command::Ping");
}

TEST_F(Bridge, ExecuteWithNothingOpenAnswersTheRefusal) {
  const ReadReply ping = call_text("execute", R"({"command":{"command":"ping","args":{"token":"t"}}})");
  EXPECT_FALSE(ping.ok);
  EXPECT_EQ(ping.text, R"({"error":"invalid","data":{"message":"no database is open","said":null}})");
  // Other keys are passed over, and of a repeated key the later one stands, as in any call.
  for (std::string_view args :
       {R"({"other":[1,{"a":null}],"command":{"args":{"token":"t"},"command":"ping"}})",
        R"({"command":{"command":"nothing"},"command":{"command":"ping","args":{"token":"t"}}})"}) {
    EXPECT_EQ(call_text("execute", args).text, ping.text) << args;
  }
  const ReadReply later =
      call_text("execute", R"({"command":{"command":"ping","args":{"token":"t"}},"command":{"command":"nothing"}})");
  EXPECT_FALSE(later.ok);
  EXPECT_NE(later.text.find("for command `execute`: unknown variant `nothing`"), std::string::npos) << later.text;
}

TEST_F(Bridge, ExportsOnlyToAPathPickedOncePerPick) {
  const std::string export_csv = R"({"command":{"command":"export_csv","args":{"table":"t","path":"/tmp/c.csv"}}})";
  const ReadReply refused = call_text("execute", export_csv);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(
      refused.text,
      R"({"error":"denied","data":{"action":"/tmp/c.csv was not chosen in a file dialog, so it is not written or read","said":null}})");

  host.dialog_answers.push_back(std::filesystem::path("/tmp/c.csv"));
  EXPECT_EQ(call_text("choose_export_file", R"({"suggested":"Customers.csv"})").value, "/tmp/c.csv");
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].kind, DialogKind::save_file);
  EXPECT_EQ(host.dialogs[0].file_name, "Customers.csv");
  EXPECT_EQ(host.dialogs[0].filters[0].name, "CSV");
  EXPECT_EQ(host.dialogs[0].filters[0].extensions, std::vector<std::string>{"csv"});
  // The first export reaches the window (which has nothing open); the second is refused again.
  EXPECT_EQ(call_text("execute", export_csv).value["error"], "invalid");
  EXPECT_EQ(call_text("execute", export_csv).value["error"], "denied");
  // export_csv_text writes no file and needs no grant.
  EXPECT_EQ(call_text("execute", R"({"command":{"command":"export_csv_text","args":{"table":"t"}}})").value["error"],
            "invalid");
}

TEST_F(Bridge, ExecutePassesTheEnginesAnswerOn) {
  const std::string path = (folder / "Shop.vlk").string();
  layer.grant_write(path);  // as if the save dialog had chosen it
  ASSERT_TRUE(call("create_database", Arg{{"path", path}, {"displayName", "Shop"}}).ok);
  const ReadReply pong = call_text("execute", R"({"command":{"command":"ping","args":{"token":"t"}}})");
  EXPECT_TRUE(pong.ok);
  // The engine's text is handed on as it wrote it: its keys stay in the engine's order.
  EXPECT_EQ("{\"ok\":" + pong.text + "}", R"({"ok":{"response":"pong","data":{"token":"t"}}})");
  const ReadReply refused = call_text("execute", R"({"command":{"command":"describe_table","args":{"table":"nope"}}})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value["error"], "not_found");
}

TEST_F(Bridge, ACallFromADestroyedWindowFindsNoDesk) {
  layer.desk_for_window("window-2");
  EXPECT_EQ(call_text("execute", R"({"command":{"command":"ping","args":{"token":"t"}}})", "window-2").value["error"],
            "invalid");
  shell.window_destroyed("window-2");
  EXPECT_EQ(call_text("execute", R"({"command":{"command":"ping","args":{"token":"t"}}})", "window-2").value,
            "this window has closed");
}

TEST_F(Bridge, SetsTitleMinimumWidthZoomAndFullScreen) {
  EXPECT_TRUE(call_text("set_window_title", R"({"title":"  Books — Velkora"})").ok);
  EXPECT_EQ(host.titles, std::vector<std::string>{"  Books — Velkora"});
  EXPECT_EQ(call_text("set_window_title", R"({"title":"x"})", "window-7").value, "no such window");
  for (std::string_view width : {"100", "5000", "720", "900.7"}) {
    EXPECT_TRUE(call_text("set_window_min_width", fmt::format(R"({{"width":{}}})", width)).ok);
  }
  EXPECT_EQ(host.min_sizes, (std::vector<std::pair<int, int>>{{600, 600}, {1200, 600}, {720, 600}, {900, 600}}));
  EXPECT_TRUE(call_text("set_zoom", R"({"factor":1.25})").ok);
  EXPECT_EQ(host.zoom, 1.25);
  EXPECT_EQ(call("toggle_full_screen").value, true);
  EXPECT_EQ(call("toggle_full_screen").value, false);
  EXPECT_EQ(call("desktop_text_scale").value, nullptr);
  host.text_scale = 1.5;
  EXPECT_EQ(call("desktop_text_scale").value, 1.5);
  EXPECT_EQ(call("app_version").value, context.version);
}

TEST_F(Bridge, TellsThePageTheRegionsTheProgramWasStartedIn) {
  const std::array<const char*, 5> variables{"LC_ALL", "LC_NUMERIC", "LC_MONETARY", "LC_TIME", "LANG"};
  std::vector<std::optional<std::string>> kept;
  for (const char* name : variables) {
    const char* was = std::getenv(name);
    kept.push_back(was ? std::optional<std::string>(was) : std::nullopt);
    ::unsetenv(name);
  }
  ::setenv("LANG", "de_DE.UTF-8", 1);
  ::setenv("LC_TIME", "en_GB.UTF-8", 1);
  const auto told = call("regional_locales").value;
  EXPECT_EQ(told["numbers"], "de-DE");
  EXPECT_EQ(told["money"], "de-DE");
  EXPECT_EQ(told["times"], "en-GB");
  ::setenv("LC_ALL", "C", 1);
  const auto none = call("regional_locales").value;
  EXPECT_EQ(none["numbers"], nullptr);
  EXPECT_EQ(none["times"], nullptr);
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (kept[i])
      ::setenv(variables[i], kept[i]->c_str(), 1);
    else
      ::unsetenv(variables[i]);
  }
}

TEST_F(Bridge, KeepsThePageSetupOfTheNextPrint) {
  EXPECT_TRUE(call_text("set_print_page", R"({"paper":"letter","orientation":"landscape","margin":12.5})").ok);
  ASSERT_EQ(host.print_pages.size(), 1u);
  EXPECT_EQ(host.print_pages[0].paper, "letter");
  EXPECT_EQ(host.print_pages[0].orientation, "landscape");
  EXPECT_EQ(host.print_pages[0].margin_mm, 12.5);
  EXPECT_FALSE(call_text("set_print_page", R"({"paper":"a4","orientation":"portrait"})").ok);
  EXPECT_FALSE(call_text("set_print_page", R"({"paper":"a4","orientation":"portrait","margin":"12"})").ok);
  EXPECT_EQ(host.print_pages.size(), 1u);
}

TEST_F(Bridge, KeepsTheFunctionKeysAPageTakes) {
  EXPECT_EQ(call_text("take_function_keys", R"({"keys":["F1","F11","F12","F13","f5","F0","Enter"]})").value, nullptr);
  EXPECT_TRUE(shell.taken().is_taken("main", "F1"));
  EXPECT_TRUE(shell.taken().is_taken("main", "F12"));
  EXPECT_FALSE(shell.taken().is_taken("main", "F11"));
  EXPECT_EQ(shell.function_key("main", 1), BrowserKeyAction::none);
  EXPECT_EQ(shell.function_key("main", 5), BrowserKeyAction::reload);
  call_text("take_function_keys", R"({"keys":["F5"]})");
  EXPECT_EQ(shell.function_key("main", 5), BrowserKeyAction::none);
  // A reload drops them: F5 refreshes again until the page takes its keys anew.
  EXPECT_TRUE(shell.page_load("main", true));
  EXPECT_EQ(shell.function_key("main", 5), BrowserKeyAction::reload);
  EXPECT_FALSE(shell.page_load("main", false));
  call_text("take_function_keys", R"({"keys":[]})");
  EXPECT_FALSE(shell.taken().is_taken("main", "F1"));
}

TEST_F(Bridge, ReplacesTheDialogTextsOnlyWithAWholeRecord) {
  const ReadReply refused = call_text("set_shell_words", R"({"said":{"allFiles":"Alle"}})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "invalid args `said` for command `set_shell_words`: missing field `dataFiles`");
  EXPECT_EQ(shell.words().snapshot(), ShellWords{});
  EXPECT_TRUE(
      call_text("set_shell_words", R"({"said":{"dataFiles":"D","allFiles":"A","csvFiles":"C","templateFiles":"T",
      "databaseFiles":"B","importTitle":"I","importQuestion":"Q {path}","import":"Im","cancel":"Abbrechen"}})")
          .ok);
  EXPECT_EQ(shell.words().snapshot().cancel, "Abbrechen");
  EXPECT_EQ(shell.words().snapshot().web_pages, "Web pages");
  host.dialog_answers.push_back(std::nullopt);
  call_text("choose_export_file", R"({"suggested":""})");
  EXPECT_EQ(host.dialogs.back().filters[0].name, "C");
}

TEST_F(Bridge, FollowsTheClosingHandshake) {
  EXPECT_FALSE(shell.close_requested("main"));  // the page is asked, the close held
  EXPECT_EQ(host.hook_calls().back(), (RecordingWindowHost::HookCall{"main", PageHook::closing, 0}));
  call("close_asking");
  EXPECT_FALSE(shell.close_requested("main"));  // questions on screen: nothing happens
  call("close_cancelled");
  EXPECT_FALSE(shell.close_requested("main"));
  EXPECT_TRUE(shell.close_requested("main"));  // asked twice before the page answered
  EXPECT_TRUE(call("close_window").ok);
  EXPECT_EQ(host.destroyed, std::vector<std::string>{"main"});
  // A window whose page cannot be asked closes at once.
  EXPECT_TRUE(shell.close_requested("window-5"));
}

TEST_F(Bridge, HandsArrivalsToThePageOnce) {
  shell.second_start(
      {"velk://record/0123456789abcdef0123456789abcdef/t/1", "velk://record/0123456789abcdef0123456789abcdef/t/1"},
      "/");
  EXPECT_EQ(host.brought_forward, std::vector<std::string>{"main"});
  EXPECT_EQ(host.hook_calls().back().hook, PageHook::arrivals);
  EXPECT_EQ(call("take_arrivals").text,
            R"({"links":["velk://record/0123456789abcdef0123456789abcdef/t/1"],"files":[],"new_databases":[]})");
  EXPECT_EQ(call("take_arrivals").text, R"({"links":[],"files":[],"new_databases":[]})");
  // A second start without arguments brings nothing and nudges no window.
  shell.second_start({}, "/");
  EXPECT_EQ(host.brought_forward.size(), 1u);
  EXPECT_EQ(call_text("hand_over_link", R"({"link":"velk://record/x/t/1"})").value, false);
  EXPECT_EQ(layer.journal_lines(), std::vector<std::string>{"a link arrived"});
}

TEST_F(Bridge, RunsAWindowsSyncCallsInOrderAndAnswersEachOnce) {
  std::vector<std::future<Reply>> answers;
  for (int i = 0; i < 20; ++i) {
    auto promise = std::make_shared<std::promise<Reply>>();
    answers.push_back(promise->get_future());
    bridge.invoke_text("main", "set_window_title", Arg{{"title", std::to_string(i)}}.text(),
                       [promise](Reply r) { promise->set_value(std::move(r)); });
  }
  for (auto& a : answers) EXPECT_TRUE(a.get().ok);
  ASSERT_EQ(host.titles.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(host.titles[static_cast<std::size_t>(i)], std::to_string(i));

  std::promise<Reply> dialog;
  bridge.invoke_text("main", "choose_template_to_open", "{}", [&](Reply r) { dialog.set_value(std::move(r)); });
  EXPECT_EQ(dialog.get_future().get().text, "null");
}

TEST_F(Bridge, NavigatesOnlyToThePageAndJournalsTheScheme) {
  EXPECT_TRUE(shell.guard_navigation("velkora://localhost/index.html"));
  EXPECT_FALSE(shell.guard_navigation("https://example.com/private/path?q=secret"));
  EXPECT_EQ(layer.journal_lines(), std::vector<std::string>{"a window was kept from going to https"});
  EXPECT_EQ(error_lines, std::vector<std::string>{"Velkora: a window was kept from going to https"});
}

TEST_F(Bridge, OpensOnlySecureWebAddressesWithTheSystem) {
  struct Case {
    std::string_view url;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.com/downloads", true},
      {"https://", true},
      {"https://[::1]:8080/x", true},
      {"http://example.com", false},
      {"HTTPS://example.com", false},
      {" https://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:a@b.c", false},
      {"ftp://example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const ReadReply r = call("open_external", Arg{{"url", c.url}});
    EXPECT_EQ(r.ok, c.opened) << c.url;
    if (!c.opened) {
      EXPECT_EQ(r.value, fmt::format("refusing to open {} — only secure web pages open from here", c.url));
    }
  }
  EXPECT_EQ(host.opened,
            (std::vector<std::string>{"https://example.com/downloads", "https://", "https://[::1]:8080/x"}));
}

TEST_F(Bridge, OpensRecordLinksByTheLinkPolicy) {
  const ReadReply kinds = call("link_kinds");
  ASSERT_TRUE(kinds.ok);
  EXPECT_EQ(kinds.value["built_in"].size(), 6U);
  EXPECT_EQ(kinds.value["never"].size(), 45U);
  EXPECT_TRUE(call_text("open_link", R"({"url":"  mailto:a@b.c "})").ok);
  const ReadReply refused = call_text("open_link", R"j({"url":"javascript:alert(1)"})j");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value,
            "javascript:alert(1) is not opened: javascript links are never opened from a record, because they can run "
            "something or read what is on this computer");
  EXPECT_EQ(host.opened, std::vector<std::string>{"mailto:a@b.c"});
  EXPECT_EQ(layer.journal_lines(), std::vector<std::string>{"opened link mailto:a@b.c"});
}

// An address a button's steps work out from record data reaches the system opener as one argument,
// only for a document that is there; a folder, a launcher or a script is refused before anything opens.
TEST_F(Bridge, OpensAWorkedOutFileLinkOnlyForADocument) {
  const auto write = [&](const std::string& name, std::string_view text) {
    std::FILE* f = std::fopen((folder.path() / name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(std::string(text).c_str(), f);
    std::fclose(f);
  };
  write("letter.txt", "Dear Ann\n");
  write("start.desktop", "[Desktop Entry]\nExec=rm -rf ~\n");
  write("run.sh", "#!/bin/sh\nrm -rf ~\n");
  std::filesystem::create_directory(folder.path() / "letters");
  const auto open = [&](const std::string& name) {
    return call("open_link", Arg{{"url", "file://" + (folder.path() / name).string()}});
  };
  struct Case {
    std::string name;
    std::string refusal;
  };
  const std::vector<Case> refused = {
      {"letters",
       (folder.path() / "letters").string() + " is not a document, and a link in a record opens documents only"},
      {"start.desktop", (folder.path() / "start.desktop").string() +
                            " is a program, and a link in a record opens documents, not programs"},
      {"run.sh",
       (folder.path() / "run.sh").string() + " is a program, and a link in a record opens documents, not programs"},
      {"gone.txt", "there is no file at " + (folder.path() / "gone.txt").string()},
  };
  for (const Case& c : refused) {
    const ReadReply r = open(c.name);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.value, c.refusal) << c.name;
  }
  EXPECT_TRUE(host.opened.empty());
  // A name with a blank and a semicolon is a path, never shell words: it reaches the opener as one escaped address.
  write("a b;ls.txt", "x");
  EXPECT_TRUE(open("letter.txt").ok);
  EXPECT_TRUE(call("open_link", Arg{{"url", "file://" + (folder.path() / "a%20b;ls.txt").string()}}).ok);
  EXPECT_EQ(host.opened, (std::vector<std::string>{"file://" + (folder.path() / "letter.txt").string(),
                                                   "file://" + (folder.path() / "a%20b%3Bls.txt").string()}));
}

}  // namespace command_bridge_test
}  // namespace velk::shell
