// The oldest host of each command against the case file the page reads too, and the rewrite and
// refusal a desk applies before it sends anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <fstream>
#include <sstream>

#include "core/compat/command_since.hpp"
#include "core/compat/member_needs.hpp"
#include "core/compat/minimum_host_version.hpp"
#include "core/json/parsed_value.hpp"
#include "core/json/parsed_testing.hpp"
#include "core/protocol/command_catalogue.hpp"
#include "core/protocol/command_json.hpp"
#include "core/report/report_args.hpp"

namespace velk::core::compat {
namespace minimum_host_version_test {

using Json = json::road_checks::Read;

std::string source_file(const std::string& rel) {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/" + rel, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MinimumHostVersion, AnswersTheSharedCases) {
  const auto content = json::parsed_value_from_text(source_file("testdata/versions/host_versions.json"));
  ASSERT_TRUE(content) << content.error().message;
  const Json cases = Json(*content)["cases"];
  ASSERT_FALSE(cases.items().empty());
  for (const auto& c : cases.items()) {
    const std::string name = c[0].str();
    auto command = command_from_parsed_value(c[1].content());
    EXPECT_TRUE(command) << name << ": " << command.error().text();
    if (!command) continue;
    EXPECT_EQ(format_desk_version(minimum_host_version(*command)), c[2].str()) << name;
  }
}

// Each fact is shown holding by some shared case, and each place of a command by one of its facts,
// so a fact or a place whose path misses its member (a misspelt name) fails here rather than letting
// the command through to an older host.
TEST(MinimumHostVersion, EachMemberFactHoldsInASharedCase) {
  const auto content = json::parsed_value_from_text(source_file("testdata/versions/host_versions.json"));
  ASSERT_TRUE(content) << content.error().message;
  std::set<const MemberNeed*> facts;
  std::set<const NeedPlace*> places;
  for (const auto& c : Json(*content)["cases"].items()) {
    auto command = command_from_parsed_value(c[1].content());
    if (!command) continue;
    std::string text;
    ASSERT_TRUE(write_command(*command, text));
    const auto written = json::parsed_value_from_text(text);
    ASSERT_TRUE(written);
    const json::Content* args = json::member_of(*written, "args");
    for (const NeedPlace& place : need_places) {
      if (place.command != command->kind() || args == nullptr) continue;
      for (const MemberNeed& need : place.needs) {
        if (!need_holds(place, need, *args)) continue;
        facts.insert(&need);
        places.insert(&place);
      }
    }
  }
  for (const NeedPlace& place : need_places) {
    EXPECT_TRUE(places.contains(&place)) << command_name(place.command) << " at " << place.place;
    for (const MemberNeed& need : place.needs) EXPECT_TRUE(facts.contains(&need)) << need.path << " " << need.test;
  }
}

Command run_with_found(bool found_set) {
  RunReportArgs args;
  args.report.name = "R";
  args.report.table = "t";
  args.report.found_set = found_set;
  args.found = Find{};
  args.found->requests.push_back(FindRequest{});
  return Command::make<kinds::run_report>(std::move(args));
}

TEST(MinimumHostVersion, RewritesAFoundSetRunForAHostBefore170) {
  auto sent = command_for_host(run_with_found(true), versions::v1_6_0);
  ASSERT_TRUE(sent);
  const auto& args = sent->args<kinds::run_report>();
  EXPECT_FALSE(args.found);
  EXPECT_FALSE(args.report.found_set);
  ASSERT_TRUE(std::holds_alternative<records::Only>(args.report.records));
  EXPECT_EQ(std::get<records::Only>(args.report.records).find.requests.size(), 1u);

  auto plain = command_for_host(run_with_found(false), versions::v1_6_0);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->args<kinds::run_report>().found);
  EXPECT_TRUE(std::holds_alternative<records::All>(plain->args<kinds::run_report>().report.records));

  // A host that knows `found` gets the run as it was.
  auto kept = command_for_host(run_with_found(true), versions::v1_7_0);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->args<kinds::run_report>().found);
}

TEST(MinimumHostVersion, RefusesWhatTheHostCannotCarryOut) {
  auto list_choices = Command::make<kinds::list_choices>({"t", "f"});
  auto refused = command_for_host(list_choices, *parse_desk_version("1.6.9"));
  ASSERT_FALSE(refused);
  const auto* invalid = std::get_if<command_error::Invalid>(&refused.error().kind);
  ASSERT_NE(invalid, nullptr);
  ASSERT_TRUE(invalid->said);
  EXPECT_EQ(invalid->said->key, "net.olderHost");
  EXPECT_EQ(invalid->message,
            "The computer sharing this database runs an older Velkora, which can't do that yet. Update it first.");
  EXPECT_TRUE(command_for_host(list_choices, versions::v1_7_0));
}

// A command whose members ask nothing of their own goes to every host from the version its row
// names, and to none before it.
template <std::size_t... I>
void expect_each_row_since(std::index_sequence<I...>) {
  (
      [] {
        constexpr auto kind = static_cast<CommandKind>(I);
        const Command c = Command::make<kind>();
        const DeskVersion since = command_since(kind);
        EXPECT_EQ(minimum_host_version(c), since) << c.name();
        EXPECT_TRUE(command_for_host(c, since)) << c.name();
        // The named version just before it, which lacks the command.
        std::optional<DeskVersion> older;
        for (const DeskVersion v : {versions::v1_4_1, versions::v1_5_0, versions::v1_6_0, versions::v1_7_0,
                                    versions::v1_7_1, versions::v1_7_2, versions::v1_7_3, versions::v1_7_4}) {
          if (v < since) older = v;
        }
        if (older) EXPECT_FALSE(command_for_host(c, *older)) << c.name();
      }(),
      ...);
}

TEST(MinimumHostVersion, EachCommandGoesToHostsFromItsRowsVersion) {
  expect_each_row_since(std::make_index_sequence<command_kind_count>{});
}

}  // namespace minimum_host_version_test
}  // namespace velk::core::compat
