// What this program writes, a sharing host takes as sent in full: a request read with every
// newer key left out, then written by this program's writer (as a desk sends it), lacks none of
// the keys the host's older-desk probes look for, and its counted size is its written size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/compat/unsent.hpp"
#include "core/json/parsed_testing.hpp"
#include "core/protocol/command_facts.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/command_shape.hpp"

namespace velk::core::compat {
namespace written_keys_test {

using Json = json::road_checks::Read;

// The requests of a desk of this version's cases, every newer key they can leave out left out.
std::vector<std::string> requests_of_this_version() {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/testdata/older-desks/this-version.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto content = json::parsed_value_from_text(text.str());
  if (!content) ADD_FAILURE() << "this-version.json: " << content.error().message;
  std::vector<std::string> out;
  if (!content) return out;
  const Json all(*content);
  for (const auto& c : all["cases"].items()) out.push_back(c["request"].text());
  return out;
}

// Keys of the forms, certificates and run reports that the fixture's cases do not send.
const char* const more_requests[] = {
    R"({"command":"save_form","args":{"table":"t","form":{"name":"F","items":[
        {"item":"field","field":"a","at":{"x":0,"y":0,"w":1,"h":1}},
        {"item":"text","text":"T","at":{"x":0,"y":0,"w":1,"h":1}},
        {"item":"related","relationship":"r","at":{"x":0,"y":0,"w":1,"h":1}},
        {"item":"button","label":"B","at":{"x":0,"y":0,"w":1,"h":1},"steps":[
          {"step":"export_records"},{"step":"show_related","relationship":"r"},{"step":"show_form"},
          {"step":"open_table","table":"t"}]}]}}})",
    R"({"command":"save_macro","args":{"table":"t","macro":{"name":"M","steps":[
        {"step":"export_records"},{"step":"show_related","relationship":"r"},{"step":"show_form"},
        {"step":"open_table","table":"t"}]}}})",
    R"({"command":"save_report","args":{"report":{"name":"C","table":"t","layout":{"layout":"certificate",
        "form":{"name":"F","items":[{"item":"field","field":"a","at":{"x":0,"y":0,"w":1,"h":1}},
        {"item":"button","label":"B","at":{"x":0,"y":0,"w":1,"h":1},"steps":[{"step":"show_form"}]}]}}}}})",
    R"({"command":"run_report","args":{"report":{"name":"X","table":"t","layout":{"layout":"crosstab",
        "down":"a","across":"b","cell":{"field":"c","summary":"sum"}}}}})",
    R"({"command":"check_field_type","args":{"table":"t","field":"a","field_type":{"kind":"decimal","scale":2}}})",
    R"({"command":"set_field_default","args":{"table":"t","field":"a"}})",
};

TEST(WrittenKeys, ARequestThisProgramWritesLacksNoKeyTheHostLooksFor) {
  std::vector<std::string> requests = requests_of_this_version();
  ASSERT_FALSE(requests.empty());
  for (const char* r : more_requests) requests.emplace_back(r);
  for (const std::string& sent : requests) {
    auto command = command_from_text(sent);
    ASSERT_TRUE(command) << sent << "\n" << command.error().text();
    std::string written;
    ASSERT_TRUE(write_command(*command, written)) << sent;
    std::uint64_t counted = 0;
    command_json_size(*command, counted);
    EXPECT_EQ(counted, written.size()) << written;

    auto shape = request_shape_from_text(R"({"id":1,"command":)" + written + "}");
    ASSERT_TRUE(shape) << written;
    ASSERT_NE(command_facts(command->kind()).desk, DeskReading::none) << written;
    EXPECT_EQ(request_features(command->kind(), shape->command.args), Unsent{}) << written;
    // And the same request as loosely sent does lack some: the case shows what it means to.
    auto loose = request_shape_from_text(R"({"id":1,"command":)" + sent + "}");
    ASSERT_TRUE(loose) << sent;
    EXPECT_NE(request_features(command->kind(), loose->command.args), Unsent{}) << sent;
  }
}

}  // namespace written_keys_test
}  // namespace velk::core::compat
