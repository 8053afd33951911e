// Desk versions against the case file the page reads too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/compat/desk_version.hpp"
#include "core/db/formats/program_version.hpp"
#include "core/json/parsed_testing.hpp"

namespace velk::core::compat {
namespace desk_version_test {

using Json = json::road_checks::Read;

Json version_cases() {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/testdata/versions/desk_versions.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto content = json::parsed_value_from_text(text.str());
  if (!content) ADD_FAILURE() << "desk_versions.json: " << content.error().message;
  return content ? Json(*content) : Json();
}

std::optional<std::string> maybe_text(const Json& j) {
  if (j.is_null()) return std::nullopt;
  return j.str();
}

TEST(DeskVersion, ReadsTheSharedCases) {
  const Json cases = version_cases();
  ASSERT_FALSE(cases["parse"].items().empty());
  for (const auto& c : cases["parse"].items()) {
    const std::string text = c[0].str();
    const auto parsed = parse_desk_version(text);
    if (c[1].is_null()) {
      EXPECT_FALSE(parsed) << text;
      continue;
    }
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->major, c[1][0].as<std::uint32_t>()) << text;
    EXPECT_EQ(parsed->minor, c[1][1].as<std::uint32_t>()) << text;
    EXPECT_EQ(parsed->patch, c[1][2].as<std::uint32_t>()) << text;
  }
  for (const auto& c : cases["order"].items()) {
    const auto a = parse_desk_version(c[0].str());
    const auto b = parse_desk_version(c[1].str());
    ASSERT_TRUE(a && b);
    const int want = c[2].as<int>();
    const auto got = *a <=> *b;
    EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, want) << c[0].str() << " vs " << c[1].str();
  }
  for (const auto& c : cases["host"].items()) {
    EXPECT_EQ(format_desk_version(settle_host_version(maybe_text(c[0]))), c[1].str());
  }
  for (const auto& c : cases["desk"].items()) {
    EXPECT_EQ(format_desk_version(settle_desk_version(maybe_text(c[0]))), c[1].str());
  }
}

TEST(DeskVersion, WritesWithoutLeadingZerosAndKnowsItsOwn) {
  EXPECT_EQ(format_desk_version(*parse_desk_version("01.07.05")), "1.7.5");
  EXPECT_EQ(format_desk_version(own_desk_version()), db::program_version);
  // The release said 1.7.5, and so did the builds before it that knew less: a build that adds to
  // what desks and hosts send each other must say more.
  EXPECT_GT(own_desk_version(), versions::v1_7_5);
}

}  // namespace desk_version_test
}  // namespace velk::core::compat
