// Two offices that differ only in what a clerk may not see answer him alike, command by command, at
// the engine; net/host/sight_twins_host_test.cpp sends the same requests from a desk.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/engine/sight_twins_testing.hpp"
#include "core/protocol/command_catalogue.hpp"

namespace velk::core::engine {
namespace sight_twins_test {

using namespace sight_twins;

TEST(SightTwins, EveryCommandOfTheTableIsSentByTheClerk) {
  std::set<std::string_view> sent;
  for (const Road& road : clerks_roads()) sent.insert(road.command);
  for (const std::string_view name : protocol::command_names)
    EXPECT_TRUE(sent.contains(name)) << name << " is sent by no road of the clerk";
}

TEST(SightTwins, OfficesThatDifferOnlyInWhatTheClerkMayNotSeeAnswerHimAlike) {
  const std::vector<Road> roads = clerks_roads();
  auto twins = make_twins();
  const auto at_engine = [](Office& office) {
    return clerks_answers(office, clerks_roads(), [&office](const std::string& request) {
      return handle_request_text(*office.engine, office.dora, request);
    });
  };
  const auto plain_answers = at_engine(twins->plain);
  const std::vector<std::string> by_value = apart(plain_answers, at_engine(twins->other_values), roads);
  const std::vector<std::string> by_record = apart(plain_answers, at_engine(twins->more_hidden), roads);
  std::string told;
  for (const std::string& road : by_value) told += "hidden value: " + road + "\n";
  for (const std::string& road : by_record) told += "hidden record: " + road + "\n";
  EXPECT_TRUE(by_value.empty() && by_record.empty())
      << by_value.size() << " roads apart by a hidden value, " << by_record.size() << " by a hidden record, of "
      << roads.size() << ":\n"
      << told;
}

// A hidden field named in a change, a formula or a column is answered as a field that is not there.
// A find, a report or a saved find that reads one is told as reading a field the role does not show,
// as the owner's saved designs that read one are, so that the page can say why they cannot run.
TEST(SightTwins, AHiddenFieldIsAnsweredAsAFieldThatIsNotThere) {
  Office office;
  const std::string& t = office.lived.orders;
  const std::string& price = office.lived.fields[4];
  // The hidden field held to a rule of its own, which reads only it.
  office.owner(fmt::format(R"({{"command":"set_field_rules","args":{{"table":"{}","field":"{}","rules":[)"
                           R"({{"rule":"must_be_true","formula":"Price >= 0"}}]}}}})",
                           t, price));
  const std::vector<std::string> roads = {
      R"({"command":"commit_edit","args":{"table":"{t}","rehearse":true,"edits":[{"edit":"update","id":1,)"
      R"("version":{v1},"values":{"{name}":{"type":"decimal","value":"1.00"}}}]}})",
      R"({"command":"commit_edit","args":{"table":"{t}","edits":[{"edit":"update","id":1,)"
      R"("version":{v1},"values":{"{name}":{"type":"decimal","value":"1.00"}}}]}})",
      R"({"command":"commit_edit","args":{"table":"{t}","rehearse":true,"edits":[{"edit":"insert",)"
      R"("values":{"{name}":{"type":"decimal","value":"1.00"}}}]}})",
      R"({"command":"check_formula","args":{"table":"{t}","formula":"{name} * 2"}})",
      R"({"command":"list_choices","args":{"table":"{t}","field":"{name}"}})",
      R"({"command":"field_usage","args":{"table":"{t}","field":"{name}"}})",
      R"({"command":"query_rows","args":{"table":"{t}","sort":[{"field":"{name}"}],"offset":0,"limit":5}})",
      R"({"command":"export_csv_text","args":{"table":"{t}","columns":["{name}"]}})",
      R"({"command":"run_query","args":{"query":{"table":"{t}","group_by":["{name}"]}}})",
      R"({"command":"fill_field","args":{"table":"{t}","find":null,"field":"{name}","formula":"1","expect":2}})",
      R"({"command":"fill_field","args":{"table":"{t}","find":null,"field":"{f1}","formula":"{name}","expect":2}})",
  };
  for (const std::string& road : roads) {
    const auto answer = [&](const std::string& name) {
      std::string request =
          spelt_out(road, {{"{t}", t}, {"{f1}", office.lived.fields[1]}, {"{v1}", version_of(office, 1)}});
      request = spelt_out(request, {{"{name}", name}});
      std::string said = handle_request_text(*office.engine, office.dora, request);
      for (std::size_t at = said.find(name); at != std::string::npos; at = said.find(name, at))
        said.replace(at, name.size(), "<name>");
      return said;
    };
    EXPECT_EQ(answer(price), answer("nothing")) << road;
  }
}

}  // namespace sight_twins_test
}  // namespace velk::core::engine
