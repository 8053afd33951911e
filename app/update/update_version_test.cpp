// Which feed versions count as newer than the program's own.
#include "app/update/update_version.hpp"

#include <gtest/gtest.h>

namespace velk::app {
namespace update_version_test {

TEST(ReleaseVersion, ReadsTheCoreAndLabel) {
  auto v = read_release_version("  v1.8.0-beta.1+build.7 ");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->major, 1U);
  EXPECT_EQ(v->minor, 8U);
  EXPECT_EQ(v->patch, 0U);
  EXPECT_EQ(v->label, "beta.1");
  EXPECT_FALSE(read_release_version("1.8.0+meta-x")->label.has_value());  // "-" after the first "+"
  EXPECT_FALSE(read_release_version("1.8.0-")->label.has_value());        // an empty label is none
  for (const char* bad : {"1.8", "1.8.0.1", "1.8.x", "", "1..8", "1.8.-1", "18446744073709551616.0.0", "\xc2\xa0"}) {
    EXPECT_FALSE(read_release_version(bad).has_value()) << bad;
  }
  EXPECT_TRUE(read_release_version("\xe3\x80\x80V1.2.3\xc2\xa0").has_value());  // Unicode spaces trimmed
}

TEST(ReleaseVersion, TellsWhatIsNewer) {
  struct Case {
    const char* offered;
    const char* own;
    bool newer;
  } cases[] = {
      {"1.8.0", "1.7.5", true},
      {"1.7.5", "1.7.5", false},
      {"1.7.10", "1.7.9", true},
      {"1.7.4", "1.7.5", false},
      {" v1.8.0 ", "1.7.5", true},
      {"1.8", "1.7.5", false},
      {"1.8.0-beta.1", "1.7.5", false},  // a labelled build is never offered to a copy without one
      {"1.7.5", "1.7.5-rc.1", true},     // the final build follows the labelled ones
      {"1.7.4", "1.7.5-rc.1", false},
      {"1.7.5-rc.2", "1.7.5-rc.1", true},
      {"1.7.5-rc.1", "1.7.5-rc.1", false},
      {"1.7.5-rc.1.1", "1.7.5-rc.1", true},  // the longer of two labels sharing a start is greater
      {"1.7.6-a", "1.7.5-z", true},
      {"garbage", "1.7.5", false},
      {"1.8.0", "garbage", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_newer_release(c.offered, c.own), c.newer) << c.offered << " vs " << c.own;
}

TEST(ReleaseVersion, LabelsFollowSemanticVersioningPrecedence) {
  struct Case {
    const char* offered;
    const char* own;
    bool newer;
  } cases[] = {
      {"1.8.0-beta.10", "1.8.0-beta.9", true},  // numbers compare as numbers, not bytes
      {"1.8.0-beta.9", "1.8.0-beta.10", false},
      {"1.8.0-beta.2", "1.8.0-beta.1", true},
      {"1.8.0-alpha.beta", "1.8.0-alpha.1", true},  // a word follows a number
      {"1.8.0-alpha.1", "1.8.0-alpha.beta", false},
      {"1.8.0-rc.1", "1.8.0-beta.11", true},
      {"1.8.0-alpha", "1.8.0-alpha.1", false},  // fewer identifiers come first
      {"1.8.0-alpha.1", "1.8.0-alpha", true},
      {"1.8.0-Beta", "1.8.0-beta", false},  // ASCII order: capitals first
      {"1.8.0-11", "1.8.0-9", true},
      {"1.8.0-18446744073709551617", "1.8.0-18446744073709551616", true},  // beyond 64 bits
      {"1.8.0-rc.1+build.9", "1.8.0-rc.1+build.1", false},                 // build information is ignored
      {"1.8.0", "1.8.0-rc.1", true},
      {"1.8.0+build.7", "1.8.0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_newer_release(c.offered, c.own), c.newer) << c.offered << " vs " << c.own;
}

}  // namespace update_version_test
}  // namespace velk::app
