// Requests written as older desks write them, through the host's older-desk steps and the engine,
// against a real database file: what the desk left out is kept from the stored design, or the
// save is refused and nothing stored changes.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/engine/desk_request_checks.hpp"
#include "core/engine/engine_fixture.hpp"
#include "core/json/parsed_for_tests.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response_json.hpp"

namespace velk::core::engine {
namespace desk_request_checks_test {

using testing::EngineFixture;
using testing::said_key;
namespace t = velk::core::testing;
using Json = json::road_checks::Read;

Json older_desk_cases(const std::string& file = "cases.json") {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/testdata/older-desks/" + file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto content = json::parsed_value_from_text(text.str());
  if (!content) ADD_FAILURE() << file << ": " << content.error().message;
  return content ? Json(*content) : Json();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

struct OlderDeskRequests : EngineFixture {
  std::vector<std::string> notes;

  void set_up_designs(const Json& setup) {
    for (const auto& c : setup.items()) {
      auto command = command_from_text(c.text());
      ASSERT_TRUE(command) << c.text();
      const Answer a = run(t::full_caller, *command);
      ASSERT_TRUE(a) << c.text() << ": " << command_error_text(a.error());
    }
  }

  // As the host's connection thread does: decode, the older-desk steps on the frame, the engine.
  Answer from_desk(std::string_view version, const std::string& request_text) {
    auto command = command_from_text(request_text);
    if (!command) return std::unexpected(CommandError::invalid(command.error().text()));
    const std::string frame = R"({"id":7,"command":)" + request_text + "}";
    auto checked = desk_request_checks(*engine, t::admin_caller, *parse_desk_version(version), std::move(*command),
                                       frame, [this](std::string_view line) { notes.emplace_back(line); });
    if (!checked) return std::unexpected(std::move(checked.error()));
    return run(t::admin_caller, *checked);
  }

  // As a desk of this version sends it: through this program's reader and writer.
  Answer from_this_desk(const std::string& request_text) {
    auto command = command_from_text(request_text);
    if (!command) return std::unexpected(CommandError::invalid(command.error().text()));
    std::string written;
    if (!write_command(*command, written)) return std::unexpected(CommandError::invalid("not written: " + request_text));
    return from_desk(format_desk_version(own_desk_version()), written);
  }

  std::string stored(const std::string& sql) { return engine->database.connection.first_text(sql)->value_or(""); }

  // Every case of one file of testdata/older-desks, each on a new database file. Written here: each
  // request is sent as a desk of this version sends it, read and written again by this program.
  void run_cases(const std::string& file, bool written_here = false) {
    const Json all = older_desk_cases(file);
    ASSERT_FALSE(all["cases"].items().empty());
    for (const auto& c : all["cases"].items()) {
      SetUp();  // each case starts from the designs as the window saved them
      set_up_designs(all["setup"]);
      const std::string name = c["name"].str();
      const std::string sql = c["sql"].str();
      const std::string before = stored(sql);
      const Answer a = written_here ? from_this_desk(c["request"].text()) : from_desk(c["desk"].str(), c["request"].text());
      if (c.contains("refused")) {
        EXPECT_EQ(said_key(a), c["refused"].str()) << name;
        EXPECT_EQ(stored(sql), before) << name << ": a refused save changes nothing";
      } else {
        EXPECT_TRUE(a) << name << ": " << (a ? "" : command_error_text(a.error()));
      }
      const std::string after = stored(sql);
      for (const auto& text : c["has"].items()) EXPECT_NE(after.find(text.str()), std::string::npos) << name << "\n" << after;
      for (const auto& text : c["lacks"].items()) EXPECT_EQ(after.find(text.str()), std::string::npos) << name << "\n" << after;
      for (const auto& [part, n] : c["times"].members()) EXPECT_EQ(occurrences(after, part), n.whole()) << name << ": " << part << "\n" << after;
    }
  }
};

TEST_F(OlderDeskRequests, KeepWhatTheyLeaveOutOrAreRefused) { run_cases("cases.json"); }

// A desk before 1.7.4 was shown texts in place of variables; they are taken back from them.
TEST_F(OlderDeskRequests, GetTheirVariablesBackOrAreRefused) { run_cases("variables.json"); }

TEST_F(OlderDeskRequests, ARequestWhoseKeysCannotBeReadAgainIsRefusedAndNoted) {
  set_up_designs(older_desk_cases()["setup"]);
  const std::string sql = "SELECT definition FROM _sys_forms WHERE name = 'Card'";
  const std::string before = stored(sql);
  // The Command reader takes the form; the probe refuses a step whose kind is no text.
  const std::string request =
      R"({"command":"save_form","args":{"table":"t_people","rename_from":null,"form":{"name":"Card","items":[]}}})";
  auto command = command_from_text(request);
  ASSERT_TRUE(command);
  const std::string frame = R"({"id":1,"command":{"command":"save_form","args":{"table":"t_people","rename_from":null,)"
                            R"("form":{"name":"Card","items":[{"item":"button","label":"B","at":{"x":0,"y":0,"w":1,"h":1},)"
                            R"("steps":[{"step":"show_all","step":"show_all"}]}]}}}})";
  auto checked = desk_request_checks(*engine, t::admin_caller, versions::v1_6_0, *command, frame,
                                     [this](std::string_view line) { notes.emplace_back(line); });
  ASSERT_FALSE(checked);
  EXPECT_EQ(said_key(std::unexpected(checked.error())), "net.unknownCommand");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("save_form"), std::string::npos);
  EXPECT_EQ(stored(sql), before);
}

// Cleared on a desk of this version (a grid, an app, a shade, a crosstab's settings, every record,
// several, a list's table, a currency, a counter), and sent by this program's writer: it stays cleared.
TEST_F(OlderDeskRequests, WhatADeskOfThisVersionTakesOffGoes) { run_cases("this-version.json", true); }

TEST_F(OlderDeskRequests, AKeyGoesByTheKeysSentNotByTheDesksVersion) {
  set_up_designs(older_desk_cases()["setup"]);
  const std::string sql = "SELECT definition FROM _sys_macros WHERE name = 'Publish'";
  const std::string without =
      R"({"command":"save_macro","args":{"table":"t_people","rename_from":"Publish","macro":{"name":"Publish","steps":[)"
      R"({"step":"export_records","web_page":{"report":"List","path":"/tmp/one.html"}}]}}})";
  ASSERT_TRUE(from_desk("1.7.5", without));
  EXPECT_NE(stored(sql).find("F2"), std::string::npos) << "a request without the key keeps the stored key";
  std::string with_null = without;
  with_null.insert(with_null.find(R"("steps")"), R"("key":null,)");
  ASSERT_TRUE(from_desk("1.7.5", with_null));
  EXPECT_EQ(stored(sql).find("F2"), std::string::npos) << "a key sent null takes the stored key off";
}

TEST_F(OlderDeskRequests, OtherCommandsAreNeverLookedAt) {
  const std::string request = R"({"command":"describe_table","args":{"table":"t_people"}})";
  EXPECT_TRUE(from_desk("1.4.1", request));
  EXPECT_TRUE(notes.empty());
}

}  // namespace desk_request_checks_test
}  // namespace velk::core::engine

namespace velk::core::engine {
namespace desk_request_checks_test {

TEST_F(OlderDeskRequests, ADeskBefore170ReadsPlaceholderStepsAndCounterNotes) {
  set_up_designs(older_desk_cases()["setup"]);
  const Command list = Command::make<CommandKind::list_macros>({"t_people"});
  auto answer = run(t::admin_caller, list);
  ASSERT_TRUE(answer);
  prepare_answer_for_desk(*engine, list, versions::v1_6_0, *answer);
  const std::string sent = response_to_json_text(*answer).value_or("");
  EXPECT_NE(sent.find(R"({"step":"show_message","formula":"\"The step \"\"Find again\"\" needs Velkora 1.7.0 or later.\""})"),
            std::string::npos)
      << sent;
  EXPECT_EQ(sent.find("find_again"), std::string::npos) << sent;

  // The same answer for a desk that knows the step is left as it was.
  auto current = run(t::admin_caller, list);
  ASSERT_TRUE(current);
  prepare_answer_for_desk(*engine, list, versions::v1_7_0, *current);
  EXPECT_NE(response_to_json_text(*current).value_or("").find("find_again"), std::string::npos);
}

}  // namespace desk_request_checks_test
}  // namespace velk::core::engine
