// Requests written as older desks write them, through the host's older-desk steps and the engine,
// against a real database file: what the desk left out is kept from the stored design, or the
// save is refused and nothing stored changes.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/compat/answer_for_desk.hpp"
#include "core/engine/desks/desk_request_checks.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/json/parsed_testing.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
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
    if (!write_command(*command, written))
      return std::unexpected(CommandError::invalid("not written: " + request_text));
    return from_desk(format_desk_version(own_desk_version()), written);
  }

  std::string stored(const std::string& sql) { return engine->database.connection.first_text(sql)->value_or(""); }

  // What a case must leave as it was beside the design it saves; nothing on a new file.
  virtual std::vector<std::string> untouched_by_cases() { return {}; }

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
      const std::vector<std::string> untouched = untouched_by_cases();
      const Answer a =
          written_here ? from_this_desk(c["request"].text()) : from_desk(c["desk"].str(), c["request"].text());
      if (c.contains("refused")) {
        EXPECT_EQ(said_key(a), c["refused"].str()) << name;
        EXPECT_EQ(stored(sql), before) << name << ": a refused save changes nothing";
      } else {
        EXPECT_TRUE(a) << name << ": " << (a ? "" : command_error_text(a.error()));
      }
      const std::string after = stored(sql);
      for (const auto& text : c["has"].items())
        EXPECT_NE(after.find(text.str()), std::string::npos) << name << "\n" << after;
      for (const auto& text : c["lacks"].items())
        EXPECT_EQ(after.find(text.str()), std::string::npos) << name << "\n" << after;
      for (const auto& [part, n] : c["times"].members())
        EXPECT_EQ(occurrences(after, part), n.whole()) << name << ": " << part << "\n" << after;
      EXPECT_EQ(untouched_by_cases(), untouched) << name;
    }
  }
};

TEST_F(OlderDeskRequests, KeepWhatTheyLeaveOutOrAreRefused) { run_cases("cases.json"); }

// A desk before 1.7.4 was shown texts in place of variables; they are taken back from them.
TEST_F(OlderDeskRequests, GetTheirVariablesBackOrAreRefused) { run_cases("variables.json"); }

TEST_F(OlderDeskRequests, ARequestWhoseKeysCannotBeReadAgainGoesOnAsDecodedAndIsNoted) {
  set_up_designs(older_desk_cases()["setup"]);
  const std::string sql = "SELECT definition FROM _sys_forms WHERE name = 'Card'";
  const std::string before = stored(sql);
  // The Command reader takes the form; the probe refuses a step whose kind is no text.
  const std::string request =
      R"({"command":"save_form","args":{"table":"t_people","rename_from":null,"form":{"name":"Card","items":[]}}})";
  auto command = command_from_text(request);
  ASSERT_TRUE(command);
  const std::string frame =
      R"({"id":1,"command":{"command":"save_form","args":{"table":"t_people","rename_from":null,)"
      R"("form":{"name":"Card","items":[{"item":"button","label":"B","at":{"x":0,"y":0,"w":1,"h":1},)"
      R"("steps":[{"step":"show_all","step":"show_all"}]}]}}}})";
  auto checked = desk_request_checks(*engine, t::admin_caller, versions::v1_6_0, *command, frame,
                                     [this](std::string_view line) { notes.emplace_back(line); });
  ASSERT_TRUE(checked) << command_error_text(checked.error());
  EXPECT_EQ(*checked, *command) << "nothing is filled in from the stored form";
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("save_form"), std::string::npos);
  EXPECT_EQ(stored(sql), before) << "only checked, not yet run";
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

TEST_F(OlderDeskRequests, ADeskBefore170ReadsPlaceholderSteps) {
  set_up_designs(older_desk_cases()["setup"]);
  const Command list = Command::make<kinds::list_macros>({"t_people"});
  auto answer = run(t::admin_caller, list);
  ASSERT_TRUE(answer);
  prepare_answer_for_desk(*engine, t::admin_caller, list, versions::v1_6_0, *answer);
  const std::string sent = response_to_json_text(*answer).value_or("");
  EXPECT_NE(
      sent.find(R"({"step":"show_message","formula":"\"The step \"\"Find again\"\" needs Velkora 1.7.0 or later.\""})"),
      std::string::npos)
      << sent;
  EXPECT_EQ(sent.find("find_again"), std::string::npos) << sent;

  // The same answer for a desk that knows the step is left as it was.
  auto current = run(t::admin_caller, list);
  ASSERT_TRUE(current);
  prepare_answer_for_desk(*engine, t::admin_caller, list, versions::v1_7_0, *current);
  EXPECT_NE(response_to_json_text(*current).value_or("").find("find_again"), std::string::npos);
}

// What each desk version is sent of designs it cannot show as they are: counters as notes, choices
// read from another table filled into the rule, fields through relationships as notes, reports with
// their found set and at most three more crosstab figures.
struct OlderDeskAnswers : OlderDeskRequests {
  void SetUp() override {
    OlderDeskRequests::SetUp();
    for (
        const char* text : {
            R"({"command":"add_field","args":{"table":"t_people","field":{"display_name":"No","field_type":{"kind":"text"}}}})",
            R"({"command":"set_field_default","args":{"table":"t_people","field":"no_",)"
            R"("counts":{"letters":"INV","start":1,"step":1,"digits":4}}})",
            R"({"command":"create_table","args":{"display_name":"Pets","fields":[{"display_name":"Owner","field_type":{"kind":"text"}},)"
            R"({"display_name":"Name","field_type":{"kind":"text"}}]}})",
            R"({"command":"set_field_rules","args":{"table":"t_people","field":"code","rules":[{"rule":"one_of","values":[],)"
            R"("from":{"table":"pets","field":"name"}}]}})",
            R"({"command":"save_relationship","args":{"relationship":{"name":"Pets","from":{"table":"t_people","fields":["code"]},)"
            R"("to":{"table":"pets","fields":["owner"]}}}})",
            R"({"command":"save_relationship","args":{"relationship":{"name":"Favourite","from":{"table":"t_people","fields":["salary"]},)"
            R"("to":{"table":"pets","fields":["_id"]}}}})",
        }) {
      auto command = command_from_text(text);
      ASSERT_TRUE(command) << text;
      const Answer a = run(t::full_caller, *command);
      ASSERT_TRUE(a) << text << ": " << command_error_text(a.error());
    }
    ASSERT_TRUE(engine->database.connection.exec("INSERT INTO pets (owner, name) VALUES ('a', 'Rex'), ('b', 'Tom')"));
  }

  std::string described_for(DeskVersion version) {
    const Command describe = Command::make<kinds::describe_table>({"t_people"});
    auto answer = run(t::admin_caller, describe);
    EXPECT_TRUE(answer);
    if (!answer) return "";
    prepare_answer_for_desk(*engine, t::admin_caller, describe, version, *answer);
    return response_to_json_text(*answer).value_or("");
  }
};

TEST_F(OlderDeskAnswers, CountersAsNotesAndChoicesFromAnotherTableInTheRule) {
  const std::string note =
      R"x({"default":"expression","sql":"numbered from INV0001, counting up by 1 (set in Velkora 1.7.4)"})x";
  const std::string filled = R"("values":[{"type":"text","value":"Rex"},{"type":"text","value":"Tom"}])";
  struct Case {
    DeskVersion desk;
    bool counter_note;
    bool choices_filled;
  };
  for (const Case& c : {Case{versions::v1_6_0, true, true}, Case{*parse_desk_version("1.6.9"), true, true},
                        Case{versions::v1_7_0, true, false}, Case{*parse_desk_version("1.7.3"), true, false},
                        Case{versions::v1_7_4, false, false}}) {
    const std::string text = described_for(c.desk);
    SCOPED_TRACE(format_desk_version(c.desk));
    EXPECT_EQ(text.find(note) != std::string::npos, c.counter_note) << text;
    EXPECT_EQ(text.find(R"("counts":)") == std::string::npos, c.counter_note) << text;
    EXPECT_EQ(text.find(filled) != std::string::npos, c.choices_filled) << text;
    EXPECT_NE(text.find(R"("from":{"table":"pets","field":"name")"), std::string::npos)
        << "the rule still names its table";
  }
}

TEST_F(OlderDeskAnswers, FieldsThroughARelationshipAsNotesByWhatTheRelationshipGives) {
  auto through = [](std::string via, std::string field, bool several, std::uint16_t y) {
    return item::Field{.field = std::move(field), .at = {0, y, 10, 2}, .via = std::move(via), .several = several};
  };
  Form form{"Card", 96, {}, std::nullopt, std::nullopt};
  // Pets gives several pets for a person, whatever the item says; Favourite reaches one pet by its
  // record id; a relationship that is gone leaves the item's own word.
  form.items = {item::Field{.field = "name", .at = {}}, through("Pets", "name", false, 2),
                through("Favourite", "owner", true, 4), through("Gone", "x", true, 6), through("Gone", "y", false, 8)};
  const Response answer = Response::make<ResponseKind::form>(form);
  struct Case {
    DeskVersion desk;
    std::vector<std::string> notes;
  };
  for (const Case& c : {
           Case{versions::v1_7_2, {}},
           Case{versions::v1_7_1, {"Pets \u203a Name (needs Velkora 1.7.2)", "Gone \u203a x (needs Velkora 1.7.2)"}},
           Case{versions::v1_6_0,
                {"Pets \u203a Name (needs Velkora 1.7.2)", "Favourite \u203a Owner (needs Velkora 1.7.0)",
                 "Gone \u203a x (needs Velkora 1.7.2)", "Gone \u203a y (needs Velkora 1.7.0)"}},
       }) {
    SCOPED_TRACE(format_desk_version(c.desk));
    Response adapted = answer;
    compat::adapt_answer_for_desk(adapted, c.desk, engine->database.connection, std::string("t_people"));
    std::vector<std::string> notes;
    for (const Item& item : adapted.data<ResponseKind::form>().items) {
      if (const auto* text = std::get_if<item::Text>(&item)) notes.push_back(text->text);
    }
    EXPECT_EQ(notes, c.notes);
  }
  const Connection& db = engine->database.connection;
  EXPECT_EQ(compat::relationship_gives_several(db, "t_people", "Favourite"), false);
  EXPECT_EQ(compat::relationship_gives_several(db, "pets", "Favourite"), true) << "salaries are not unique";
  EXPECT_EQ(compat::relationship_gives_several(db, "t_orders", "Pets"), std::nullopt) << "on neither side";
  EXPECT_EQ(compat::relationship_gives_several(db, "t_people", "Gone"), std::nullopt);
}

TEST_F(OlderDeskAnswers, ReportsWithTheirFoundSetAndThreeMoreFigures) {
  layout::Crosstab crosstab;
  crosstab.down = "name";
  crosstab.across = "code";
  for (const char* field : {"a", "b", "c", "d", "e"})
    crosstab.more.push_back(Total{field, Summary::count, std::nullopt, std::nullopt});
  Report report;
  report.name = "Cross";
  report.table = "t_people";
  report.layout = crosstab;
  CrosstabFigures figure;
  CrosstabRun run;
  run.more.assign(5, figure);
  run.levels = CrosstabLevels{};
  run.levels->more.assign(4, figure);
  struct Case {
    DeskVersion desk;
    bool every_record;
    bool found_set;
    std::size_t more;
    std::size_t run_more;
    std::size_t level_more;
  };
  for (const Case& c : {Case{versions::v1_7_2, false, false, 5, 5, 4}, Case{versions::v1_7_1, false, true, 5, 5, 4},
                        Case{versions::v1_7_1, true, false, 5, 5, 4}, Case{versions::v1_7_0, false, true, 3, 3, 3}}) {
    SCOPED_TRACE(format_desk_version(c.desk) + (c.every_record ? " every record" : ""));
    report.every_record = c.every_record;
    Response saved = Response::make<ResponseKind::report>(report);
    compat::adapt_answer_for_desk(saved, c.desk, engine->database.connection, std::nullopt);
    EXPECT_EQ(saved.data<ResponseKind::report>().found_set, c.found_set);
    EXPECT_EQ(std::get<layout::Crosstab>(saved.data<ResponseKind::report>().layout).more.size(), c.more);

    RunReport ran;
    ran.report = report;
    ran.crosstab = run;
    Response answer = Response::make<ResponseKind::ran>(ran);
    compat::adapt_answer_for_desk(answer, c.desk, engine->database.connection, std::nullopt);
    const RunReport& got = answer.data<ResponseKind::ran>();
    EXPECT_EQ(got.report.found_set, c.found_set);
    EXPECT_EQ(std::get<layout::Crosstab>(got.report.layout).more.size(), c.more);
    EXPECT_EQ(got.crosstab->more.size(), c.run_more);
    EXPECT_EQ(got.crosstab->levels->more.size(), c.level_more);
  }
}

}  // namespace desk_request_checks_test
}  // namespace velk::core::engine

namespace velk::core::engine {
namespace desk_request_checks_test {

// The older desks' saves on a database that has lived: each keeps or is refused as on a new file, and
// the orders' designs and records beside the people's answer as before.
struct OlderDesksOnALivedInFile : OlderDeskRequests {
  LivedIn lived;
  void SetUp() override {
    OlderDeskRequests::SetUp();
    lived = live_in(*engine);
    for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
  }
  std::vector<std::string> untouched_by_cases() override { return answers_to(*engine, orders_at_work_requests(lived)); }
};

TEST_F(OlderDesksOnALivedInFile, KeepWhatTheyLeaveOutOrAreRefused) { run_cases("cases.json"); }
TEST_F(OlderDesksOnALivedInFile, GetTheirVariablesBackOrAreRefused) { run_cases("variables.json"); }
TEST_F(OlderDesksOnALivedInFile, WhatADeskOfThisVersionTakesOffGoes) { run_cases("this-version.json", true); }

// What every desk version is sent of each lived-in design: an answer, never a refusal; a desk of this
// version is sent what the engine answers; and sending changes nothing stored.
TEST_F(OlderDesksOnALivedInFile, EveryDeskIsAnsweredAboutEveryDesignAndNothingStoredChanges) {
  const std::vector<std::string> before = designs_at_work(*engine, lived);
  std::vector<Command> commands;
  std::vector<std::string> requests = orders_at_work_requests(lived);
  for (std::string& r : file_at_work_requests()) requests.push_back(std::move(r));
  for (const std::string& request : requests) {
    auto command = command_from_text(request);
    ASSERT_TRUE(command) << request;
    commands.push_back(std::move(*command));
  }
  // Each report run as well as listed: an older desk is sent the run of every layout.
  auto reports = run(t::admin_caller, Command::make<kinds::list_reports>());
  ASSERT_TRUE(reports);
  ASSERT_EQ(reports->data<ResponseKind::reports>().size(), 6u);
  for (const SavedReport& saved : reports->data<ResponseKind::reports>())
    commands.push_back(Command::make<kinds::run_report>(RunReportArgs{saved.report, {}, std::nullopt}));
  for (const DeskVersion desk :
       {versions::v1_4_1, versions::v1_6_0, versions::v1_7_0, versions::v1_7_2, versions::v1_7_4, own_desk_version()}) {
    SCOPED_TRACE(format_desk_version(desk));
    for (const Command& command : commands) {
      std::string request;
      (void)write_command(command, request);
      auto answer = run(t::admin_caller, command);
      ASSERT_TRUE(answer) << request << ": " << command_error_text(answer.error());
      const std::string plain = response_to_json_text(*answer).value_or("");
      prepare_answer_for_desk(*engine, t::admin_caller, command, desk, *answer);
      const auto sent = response_to_json_text(*answer);
      ASSERT_TRUE(sent) << request;
      if (desk == own_desk_version()) EXPECT_EQ(*sent, plain) << request;
    }
  }
  EXPECT_EQ(designs_at_work(*engine, lived), before);
}

}  // namespace desk_request_checks_test
}  // namespace velk::core::engine
